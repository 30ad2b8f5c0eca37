#pragma once

#include <QDateTime>
#include <QString>

// File attributes that Qt has no call for.
namespace FileAttributes {
// Sets the permission bits (rwx for owner, group and others) as they stand in
// `mode`; false when that fails.
bool SetPermissionBits(const QString& path, unsigned mode);
// Sets the access and modification times of `path` itself, never of the file
// behind a symbolic link. Linux keeps no settable creation time.
bool SetFileTimes(const QString& path, const QDateTime& when);
} // namespace FileAttributes
