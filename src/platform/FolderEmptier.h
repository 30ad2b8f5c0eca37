#pragma once

#include <QByteArrayView>
#include <QString>

#include <functional>

// What a walk that empties a folder reports and asks, entry by entry.
struct FolderEmptierHooks
{
    // Whether an entry (file, link or folder) of this name, as the system
    // spells it, stays where it is.
    std::function<bool(QByteArrayView name)> keep;
    // A folder is about to be emptied (its name; the top folder's included).
    std::function<void(const QString& name)> folderStarted;
    // A file or link was removed, or could not be (errno).
    std::function<void(const QString& name)> fileRemoved;
    std::function<void(const QString& name, int error)> fileFailed;
};

// Removes everything inside `folder`, depth first, and leaves the folder
// itself. Every step is taken relative to an open folder and never through a
// symbolic link: a link is removed as a link and its target stays untouched,
// and the walk cannot be led outside `folder`. It stays on the mount that
// holds `folder`: a mount inside it (another file system, a bind mount) is not
// entered and nothing below it is removed. A write-protected folder is made
// writable for its owner so that its entries can go. A folder that is not
// empty afterwards (it holds a kept entry, or a removal failed) stays. Memory
// does not grow with the depth of the tree or the number of entries. Returns
// false when `folder` itself could not be opened as a folder (a link to one
// included).
bool EmptyFolderTree(const QString& folder, const FolderEmptierHooks& hooks);
