#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Prepares the per-user installation at every start of the login window: the
// data folder, the default settings (unpacked once), the program copy in the
// data folder (kept current by version) and the desktop launcher to that copy.
// Failures are silent; nothing here stops the login.
void SetupDataFolder();
// SetupDataFolder in its two steps, in this order. The first (data folder and
// default settings) is quick and comes before anything reads the settings; the
// second (desktop launcher, then the program copy, written and synced whole)
// may run on a worker thread beside the login page.
void PrepareDataFolder();
void InstallProgramCopy();

// Unpacks the built-in default settings into `dataFolder`/res unless the
// settings already say it was done, then marks it done. `dataFolder` has no
// trailing separator.
void UnpackDefaultSettings(const QString& dataFolder);

// Copies `program` over `copy` when the copy's version number is 0 (missing,
// no version) or smaller than the program's. Nothing happens when both name
// the same file.
void RefreshProgramCopy(const QString& program, const QString& copy);

// Largest item, in inflated bytes, that the archive reader writes.
constexpr qint64 kMaxZipItemSize = 16 * 1024 * 1024;

// Extracts a ZIP archive held in memory into `folder`, item by item, in archive
// order. Names are cleaned of drive letters, leading separators and parent
// steps; items that would still land outside `folder`, symbolic links, items
// larger than kMaxZipItemSize and paths through an existing symbolic link are
// refused. A failing item ends that item only and leaves no partial file.
// `skipItem`, when given, is asked with each raw item name. Returns the number
// of items written, or -1 when the bytes are not a ZIP archive.
int ExtractZipArchive(const QByteArray& archive, const QString& folder,
                      const std::function<bool(const QString& itemName)>& skipItem = {});

// The item name as it may be used below the extraction folder; empty when
// nothing is left of it.
QString CleanZipItemName(const QString& name);
