#include "platform/FolderEmptier.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace {
constexpr int kOpenFolder = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Where a folder lies: its file and the mount that holds it (0 where the
// system does not say; the device still tells file systems apart then).
struct Place
{
    dev_t device = 0;
    ino_t inode = 0;
    quint64 mount = 0;
};

std::optional<Place> PlaceOf(int fd)
{
    struct statx info = {};
    if (statx(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_INO | STATX_MNT_ID, &info) != 0)
        return std::nullopt;
    Place place;
    place.device = makedev(info.stx_dev_major, info.stx_dev_minor);
    place.inode = info.stx_ino;
    place.mount = (info.stx_mask & STATX_MNT_ID) ? info.stx_mnt_id : 0;
    return place;
}

bool IsDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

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

// Empties a tree depth first with one folder open at a time. Going down it
// keeps, per level, only which folder it left and where in that folder's
// listing it was; going up it reopens the parent through "..", checks that it
// is the folder it left, and goes on from that place. So memory stays flat
// however deep the tree or long its names, and no path is ever built.
class FolderWalk
{
public:
    FolderWalk(const Place& root, const FolderEmptierHooks& hooks) : m_root(root), m_hooks(hooks) {}
    ~FolderWalk()
    {
        if (m_listing)
            closedir(m_listing);
    }
    FolderWalk(const FolderWalk&) = delete;
    FolderWalk& operator=(const FolderWalk&) = delete;

    // Takes ownership of `rootFd`.
    void Run(int rootFd, const QByteArray& rootName)
    {
        if (m_hooks.folderStarted)
            m_hooks.folderStarted(QFile::decodeName(rootName));
        if (!Enter(rootFd))
            return;
        while (m_listing) {
            const long place = telldir(m_listing);
            const dirent* entry = readdir(m_listing);
            if (!entry) {
                GoUp();
                continue;
            }
            if (IsDotOrDotDot(entry->d_name))
                continue;
            if (m_hooks.keep && m_hooks.keep(QByteArrayView(entry->d_name)))
                continue;
            if (IsFolderEntry(dirfd(m_listing), entry))
                GoDown(entry->d_name, place);
            else
                RemoveFile(entry->d_name);
        }
    }

private:
    struct Level
    {
        dev_t device;
        ino_t inode;
        long place; // of the entry that led down, in this folder's listing
    };

    // Takes ownership of `fd`.
    bool Enter(int fd)
    {
        MakeWritable(fd);
        m_listing = fdopendir(fd);
        if (!m_listing)
            close(fd);
        return m_listing != nullptr;
    }

    bool OnRootMount(const Place& place) const
    {
        return place.device == m_root.device && place.mount == m_root.mount;
    }

    void GoDown(const char* rawName, long place)
    {
        const int parentFd = dirfd(m_listing);
        // O_NOFOLLOW: a folder swapped for a link meanwhile is not entered.
        const int childFd = openat(parentFd, rawName, kOpenFolder);
        if (childFd < 0) {
            // One that cannot be listed goes only when it is empty.
            unlinkat(parentFd, rawName, AT_REMOVEDIR);
            return;
        }
        const std::optional<Place> child = PlaceOf(childFd);
        const std::optional<Place> self = PlaceOf(parentFd);
        // A mount inside the tree holds another file system's files: none of them goes.
        if (!child || !self || !OnRootMount(*child)) {
            close(childFd);
            return;
        }
        m_above.push_back({self->device, self->inode, place});
        // The name lives in the parent's listing: it is told before that closes.
        if (m_hooks.folderStarted)
            m_hooks.folderStarted(QFile::decodeName(rawName));
        closedir(m_listing);
        m_listing = nullptr;
        Enter(childFd);
    }

    void GoUp()
    {
        DIR* done = m_listing;
        m_listing = nullptr;
        if (m_above.empty()) {
            closedir(done);
            return;
        }
        const Level up = m_above.back();
        m_above.pop_back();
        struct stat emptied;
        const bool known = fstat(dirfd(done), &emptied) == 0;
        const int parentFd = openat(dirfd(done), "..", kOpenFolder);
        closedir(done);
        if (parentFd < 0 || !known)
            return;
        struct stat info;
        // Moved elsewhere meanwhile: ".." is no longer the folder that led here; stop.
        if (fstat(parentFd, &info) != 0 || info.st_dev != up.device || info.st_ino != up.inode) {
            close(parentFd);
            return;
        }
        m_listing = fdopendir(parentFd);
        if (!m_listing) {
            close(parentFd);
            return;
        }
        RemoveEmptiedFolder(emptied.st_ino, up.place);
    }

    // Removes the folder just emptied, if nothing stayed in it, and leaves the
    // listing just after it. Where the reopened listing does not take the old
    // place, the folder is looked for from the start.
    void RemoveEmptiedFolder(ino_t inode, long place)
    {
        seekdir(m_listing, place);
        const dirent* entry = readdir(m_listing);
        if (!entry || entry->d_ino != inode) {
            rewinddir(m_listing);
            while ((entry = readdir(m_listing)) && entry->d_ino != inode) {
            }
        }
        // A folder that still holds something stays, silently.
        if (entry)
            unlinkat(dirfd(m_listing), entry->d_name, AT_REMOVEDIR);
    }

    void RemoveFile(const char* rawName)
    {
        if (unlinkat(dirfd(m_listing), rawName, 0) == 0) {
            if (m_hooks.fileRemoved)
                m_hooks.fileRemoved(QFile::decodeName(rawName));
        } else if (m_hooks.fileFailed) {
            const int error = errno;
            m_hooks.fileFailed(QFile::decodeName(rawName), error);
        }
    }

    const Place m_root;
    const FolderEmptierHooks& m_hooks;
    DIR* m_listing = nullptr;
    std::vector<Level> m_above;
};
} // namespace

bool EmptyFolderTree(const QString& folder, const FolderEmptierHooks& hooks)
{
    const int folderFd = open(QFile::encodeName(folder).constData(), kOpenFolder);
    if (folderFd < 0)
        return false;
    const std::optional<Place> root = PlaceOf(folderFd);
    if (!root) {
        close(folderFd);
        return false;
    }
    FolderWalk walk(*root, hooks);
    walk.Run(folderFd, QFile::encodeName(QFileInfo(folder).fileName()));
    return true;
}
