#pragma once

#include "platform/ExclusiveFile.h"
#include "update/UpdateSettings.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <memory>

class FileLock;
class QNetworkAccessManager;
class UpdateTransfer;

// One update check: asks the version interface, downloads an offered program
// into the cache file, checks its signed statement and hands over to it. Every
// step runs asynchronously and leaves its line in the update log; finished()
// tells that the check ended without a hand-over. Destroying the module
// abandons the check and removes what it downloaded. One check at a time runs
// per data folder: a client that finds another one's check under way, or that
// runs from the cache file itself, skips its own.
class CUpdateModule : public QObject
{
    Q_OBJECT
public:
    // `cacheName` and `platformFolder` are the texts of the cache file name and
    // the platform folder; the cache is claimed and the old cache file deleted here.
    CUpdateModule(const QString& cacheName, const QString& platformFolder, const UpdateSettings& settings,
                  QObject* parent = nullptr);
    ~CUpdateModule() override;

    // Logs the start line and checks with the given interface base and query.
    void Start(const QString& apiBase, const QString& query);

    // Asks the version interface; versionChecked() tells whether an update is
    // offered, with m_strDownloadUrl set.
    void CheckVersion(const QString& apiBase, const QString& query, const QString& version);
    void BuildVersionUrl(const QString& apiBase, const QString& query, const QString& version);
    // Requests m_strVersionUrl; versionText() brings the answer, empty on any failure.
    void QueryVersionText();
    // Downloads `url` into the cache file, checks it and hands over; finished()
    // when it did not hand over.
    void DownloadAndRun(const QString& url);
    // Starts the downloaded program in its hand-over mode and ends the process;
    // returns (false) only when the program could not be started.
    bool LaunchHandOver(const QString& program, const QString& targetPath);
    // The player gave up waiting: stop, remove the download, finish.
    void Cancel();
    // From Start() until finished() or a hand-over.
    bool IsRunning() const { return m_busy; }

    QString m_strVersionUrl;
    QString m_strCacheFile;
    QString m_strTargetPath;
    QString m_strPlatformFolder;
    QString m_strDownloadUrl;

Q_SIGNALS:
    void versionText(const QString& answer);
    void versionChecked(bool available);
    // An offered program is being fetched; the dialog shows from here.
    void downloadStarted();
    void progress(qint64 received, qint64 total);
    void finished();

private:
    // Empty when this process may update through the cache, else why not.
    QString ClaimCache();
    void OnProgramDownloaded();
    void OnStatementDownloaded();
    // Empty when the cache file may run, else why not.
    QString CheckProgram(const QByteArray& statementText) const;
    void Refuse(const QString& reason);
    void Finish();
    UpdateTransfer* NewTransfer();

    UpdateSettings m_settings;
    QString m_strCacheFolder;
    QString m_strSkipReason;
    std::unique_ptr<FileLock> m_lock;
    ExclusiveFile m_cache;
    QNetworkAccessManager* m_network;
    QPointer<UpdateTransfer> m_transfer;
    QUrl m_programUrl;
    bool m_busy = false;
};

// True for an answer of the version interface that offers no update: at most
// five characters, or a negative leading decimal number.
bool IsNoUpdateAnswer(const QString& answer);
// The URL to fetch for an offered download: the answer without surrounding
// blanks and line ends; invalid unless http or https.
QUrl DownloadUrlOf(const QString& answer);
