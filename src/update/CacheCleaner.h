#pragma once

#include <QLoggingCategory>
#include <QObject>
#include <QString>

#include <functional>

Q_DECLARE_LOGGING_CATEGORY(lcCacheCleaner)

// Empties `folder` (see EmptyFolderTree) but keeps every "desktop.ini", in any
// letter case, and so the folders that hold one. Writes the cleaner's debug
// lines. 1 when the folder could be listed, 0 otherwise.
int DeleteFolderContents(const QString& folder);

// One cleaning run per Start(), each on a worker thread of its own, so the
// windows keep painting. The worker runs `releaseCache` (the owner of the
// cache lets go of its files; it may hop to the owner's thread and wait),
// empties the cache folder, runs `reopenCache`, and then Finished() reaches
// this object's thread.
class CacheCleaner : public QObject
{
    Q_OBJECT
public:
    explicit CacheCleaner(QObject* parent = nullptr);
    ~CacheCleaner() override;

    void Start(const QString& cacheFolder, std::function<void()> releaseCache = {},
               std::function<void()> reopenCache = {});

Q_SIGNALS:
    void Finished();
};
