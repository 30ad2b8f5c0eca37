#include "platform/FolderEmptier.h"

#include <QFile>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr int kOpenFolder = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

void MakeWritable(int folderFd)
{
    struct stat info;
    if (fstat(folderFd, &info) == 0 && (info.st_mode & S_IRWXU) != S_IRWXU)
        fchmod(folderFd, (info.st_mode & 07777) | S_IRWXU);
}

bool IsFolderEntry(int parentFd, const dirent* entry)
{
    if (entry->d_type != DT_UNKNOWN)
        return entry->d_type == DT_DIR;
    struct stat info;
    return fstatat(parentFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
}

// Takes ownership of `folderFd`.
void EmptyOpenFolder(int folderFd, const QString& path, const FolderEmptierHooks& hooks)
{
    if (hooks.folderStarted)
        hooks.folderStarted(path);
    MakeWritable(folderFd);
    DIR* listing = fdopendir(folderFd);
    if (!listing) {
        close(folderFd);
        return;
    }
    while (const dirent* entry = readdir(listing)) {
        const char* rawName = entry->d_name;
        if (rawName[0] == '.' && (rawName[1] == '\0' || (rawName[1] == '.' && rawName[2] == '\0')))
            continue;
        const QString name = QFile::decodeName(rawName);
        if (hooks.keep && hooks.keep(name))
            continue;
        if (IsFolderEntry(folderFd, entry)) {
            // O_NOFOLLOW: a folder swapped for a link meanwhile is not entered.
            const int childFd = openat(folderFd, rawName, kOpenFolder);
            if (childFd >= 0)
                EmptyOpenFolder(childFd, path + u'/' + name, hooks);
            // A folder that still holds something stays, silently.
            unlinkat(folderFd, rawName, AT_REMOVEDIR);
            continue;
        }
        if (unlinkat(folderFd, rawName, 0) == 0) {
            if (hooks.fileRemoved)
                hooks.fileRemoved(name);
        } else if (hooks.fileFailed) {
            hooks.fileFailed(name, errno);
        }
    }
    closedir(listing);
}
} // namespace

bool EmptyFolderTree(const QString& folder, const FolderEmptierHooks& hooks)
{
    const int folderFd = open(QFile::encodeName(folder).constData(), kOpenFolder);
    if (folderFd < 0)
        return false;
    EmptyOpenFolder(folderFd, folder, hooks);
    return true;
}
