#pragma once

#include "update/UpdateSettings.h"

#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

// One HTTP GET of the update, into memory (version answer, statement) or into
// a file open at a descriptor (program), under the connect, idle, rate and size limits.
// Writes the update-log lines of the transfer itself: the status line, the
// length lines of a download and the reason of every stop. Ends with finished().
class UpdateTransfer : public QObject
{
    Q_OBJECT
public:
    UpdateTransfer(QNetworkAccessManager* network, const UpdateLimits& limits, QObject* parent = nullptr);
    ~UpdateTransfer() override;

    // Reads the body into memory; a body longer than `maxBytes` fails (the log
    // names it `what`). A status of 400 or more gives an empty body and success.
    void GetText(const QUrl& url, qint64 maxBytes, const QString& what);
    // Appends the body to the file open for writing at `fd` (left open);
    // succeeds only when the file then holds exactly the announced
    // Content-Length. A status of 400 or more fails.
    void GetFile(const QUrl& url, int fd);
    // Stops without a log line; finished() is not emitted.
    void Abort();

    bool Succeeded() const { return m_succeeded; }
    QByteArray Text() const { return m_text; }
    qint64 TotalBytes() const { return m_total; }

Q_SIGNALS:
    void progress(qint64 received, qint64 total);
    void finished();

private:
    void Start(const QUrl& url);
    void OnHeaders();
    void OnReadyRead();
    void OnFinished();
    void OnRateTick();
    bool Store(const QByteArray& bytes);
    void Fail(const QString& reason);
    void FailWithException(const QString& message);
    void End(bool succeeded);

    QNetworkAccessManager* m_network;
    UpdateLimits m_limits;
    QPointer<QNetworkReply> m_reply;
    bool m_toFile = false;
    qint64 m_maxBytes = 0;
    QString m_what;
    int m_fd = -1;
    QFile m_file;
    bool m_headersSeen = false;
    bool m_ended = false;
    bool m_succeeded = false;
    int m_status = 0;
    QByteArray m_text;
    qint64 m_have = 0;     // bytes in the file before this transfer
    qint64 m_total = 0;    // announced length
    qint64 m_received = 0; // body bytes so far
    QTimer m_connectTimer;
    QTimer m_idleTimer;
    QTimer m_rateTimer;
    QElapsedTimer m_clock;
    struct Sample
    {
        qint64 ms;
        qint64 received;
    };
    QList<Sample> m_samples;
};
