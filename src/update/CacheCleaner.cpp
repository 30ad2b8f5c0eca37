/*
 * Empties the cache folder tree on a worker thread, keeping every desktop.ini, and reports the end
 * on the owner's thread. DeleteFolderContents installs its logging hooks only when debug output of
 * its category is on. Start runs the release hook, the deletion and the reopen hook in that order
 * on one thread.
 */
#include "update/CacheCleaner.h"

#include "platform/FolderEmptier.h"

#include <QThread>

// Only warnings and above are on by default, so the debug hooks below stay unset unless the
// category is enabled.
Q_LOGGING_CATEGORY(lcCacheCleaner, "velquin.cachecleaner", QtWarningMsg)

namespace {
bool IsProtectedName(QByteArrayView name)
{
    // Requires exactly 11 bytes and compares without case: "Desktop.INI" is kept,
    // "desktop.ini.bak" is not.
    return name.size() == 11 && qstrnicmp(name.data(), "desktop.ini", 11) == 0;
}
} // namespace

int DeleteFolderContents(const QString& folder)
{
    FolderEmptierHooks hooks;
    hooks.keep = IsProtectedName;
    if (lcCacheCleaner().isDebugEnabled()) {
        hooks.folderStarted = [](const QString& path) {
            qCDebug(lcCacheCleaner, "开始清理%s文件夹", qUtf8Printable(path));
        };
        hooks.fileRemoved = [](const QString& name) {
            qCDebug(lcCacheCleaner, "开始清理%s文件夹", qUtf8Printable(name));
        };
        hooks.fileFailed = [](const QString& name, int error) {
            qCDebug(lcCacheCleaner, "***********删除文件:%s失败，错误代码:%d******************",
                    qUtf8Printable(name), error);
        };
    }
    // 1 when EmptyFolderTree reports success, else 0.
    return EmptyFolderTree(folder, hooks) ? 1 : 0;
}

CacheCleaner::CacheCleaner(QObject* parent) : QObject(parent) {}

CacheCleaner::~CacheCleaner() = default;

void CacheCleaner::Start(const QString& cacheFolder, std::function<void()> releaseCache,
                         std::function<void()> reopenCache)
{
    // Captures copies of the folder and both callbacks, so the caller's objects need not outlive
    // the thread.
    QThread* worker = QThread::create([cacheFolder, releaseCache, reopenCache] {
        if (releaseCache)
            releaseCache();
        qCDebug(lcCacheCleaner, "临时文件夹路径为:%s", qUtf8Printable(cacheFolder));
        DeleteFolderContents(cacheFolder);
        if (reopenCache)
            reopenCache();
    });
    // The thread's own end notice, delivered queued to this object's thread;
    // it is dropped when this object is gone, so the worker never calls into
    // a destroyed window.
    connect(worker, &QThread::finished, this, &CacheCleaner::Finished, Qt::QueuedConnection);
    // The thread object deletes itself once it ends; Start keeps no pointer to it.
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}
