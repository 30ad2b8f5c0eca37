/*
 * Runs one HTTP GET under the UpdateLimits. It either collects a short text answer in memory or
 * appends a program download to a file descriptor, and it emits finished once with a success flag.
 * Start sets up the request and three timers: a single-shot connect timer, a single-shot idle
 * timer restarted by every sign of life, and a repeating rate timer that samples the bytes
 * received. Data flows from metaDataChanged to OnHeaders, which settles the status once, then from
 * readyRead through OnReadyRead and Store in blocks, and last from finished to OnFinished, which
 * judges the totals. Every outcome goes through End, which detaches the reply and stops the timers
 * before finished is emitted.
 */
#include "update/UpdateTransfer.h"

#include "app/UpdateLog.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {
// Blocks moved from the network to the file at a time, and what the network
// layer may hold for us: the download streams, its memory does not grow.
constexpr qint64 kBlockBytes = 64 * 1024;
constexpr qint64 kReadBufferBytes = 1024 * 1024;
// FailWithException cuts each logged message to this many characters.
constexpr int kMaxErrorText = 255;

// The decimal Content-Length; 0 when it is missing or not a plain number.
qint64 AnnouncedLength(const QNetworkReply* reply)
{
    // A sign, an inner space, a suffix or more than 18 digits all read as 0, and OnHeaders then
    // treats 0 as the announced total.
    const QByteArray text = reply->rawHeader("Content-Length").trimmed();
    if (text.isEmpty() || text.size() > 18)
        return 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return 0;
    }
    return text.toLongLong();
}

QString Seconds(int ms)
{
    // Four significant digits: 5000 ms shows as 5, and 1500 ms as 1.5.
    return QString::number(ms / 1000.0, 'g', 4);
}
} // namespace

UpdateTransfer::UpdateTransfer(QNetworkAccessManager* network, const UpdateLimits& limits, QObject* parent)
    : QObject(parent), m_network(network), m_limits(limits)
{
    // Connect and idle fire at most once per start; the rate timer repeats until Abort.
    m_connectTimer.setSingleShot(true);
    m_idleTimer.setSingleShot(true);
    // Each timeout ends the transfer as failed through FailWithException, which logs the reason.
    connect(&m_connectTimer, &QTimer::timeout, this, [this] {
        FailWithException(
            QStringLiteral("Connection timed out after %1 s").arg(Seconds(m_limits.connectTimeoutMs)));
    });
    connect(&m_idleTimer, &QTimer::timeout, this, [this] {
        FailWithException(QStringLiteral("No data received for %1 s").arg(Seconds(m_limits.idleTimeoutMs)));
    });
    connect(&m_rateTimer, &QTimer::timeout, this, &UpdateTransfer::OnRateTick);
}

UpdateTransfer::~UpdateTransfer()
{
    // Aborting detaches a reply that is still running, so none of its signals can reach a
    // destroyed object.
    Abort();
}

void UpdateTransfer::GetText(const QUrl& url, qint64 maxBytes, const QString& what)
{
    m_what = what;
    m_toFile = false;
    m_maxBytes = maxBytes;
    Start(url);
}

void UpdateTransfer::GetFile(const QUrl& url, int fd)
{
    m_toFile = true;
    // The descriptor is not taken over: m_file opens it with DontCloseHandle, so closing m_file
    // leaves it open.
    m_fd = fd;
    Start(url);
}

void UpdateTransfer::Start(const QUrl& url)
{
    QNetworkRequest request(url);
    // This policy refuses a redirect from https to http, which OnFinished sees as
    // InsecureRedirectError.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(m_limits.maxRedirects);
    // The announced length must count the bytes as stored, never a compressed form.
    request.setRawHeader("Accept-Encoding", "identity");
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("Velquin/" VELQUIN_VERSION_TEXT));
    m_reply = m_network->get(request);
    // A text answer may buffer one byte over its limit, enough for Store to see that the answer is
    // too long.
    m_reply->setReadBufferSize(m_toFile ? kReadBufferBytes : m_maxBytes + 1);

    // Each sign of life restarts the idle timer with the interval set below, unless the transfer
    // has already ended.
    const auto alive = [this] {
        if (!m_ended)
            m_idleTimer.start();
    };
    connect(m_reply, &QNetworkReply::requestSent, this, [this, alive] {
        // Once the request is sent, the connect phase is over and only the idle and rate limits
        // apply.
        m_connectTimer.stop();
        alive();
    });
    connect(m_reply, &QNetworkReply::redirected, this, alive);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &UpdateTransfer::OnHeaders);
    connect(m_reply, &QNetworkReply::readyRead, this, &UpdateTransfer::OnReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &UpdateTransfer::OnFinished);

    m_clock.start();
    // The rate window starts from a zero sample at time 0.
    m_samples = {{0, 0}};
    m_connectTimer.start(m_limits.connectTimeoutMs);
    m_idleTimer.start(m_limits.idleTimeoutMs);
    // Samples ten times per window, between 50 and 1000 ms apart: the default 60 s window samples
    // every 1000 ms, and a 200 ms window every 50 ms.
    m_rateTimer.start(std::clamp(m_limits.slowWindowMs / 10, 50, 1000));
}

void UpdateTransfer::OnHeaders()
{
    // Settles at most once per transfer. OnReadyRead and OnFinished also call it, so the status is
    // known before any data or the end is handled.
    if (m_ended || m_headersSeen || !m_reply)
        return;
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return;
    m_status = status.toInt();
    // Redirects are followed; a redirect is never the answer itself.
    if (m_status >= 300 && m_status < 400)
        return;
    m_headersSeen = true;
    m_connectTimer.stop();
    m_idleTimer.start();
    WriteUpdateLog(QString::asprintf("Http QueryInfoStatusCode:%ld", long(m_status)));
    // An error page is no answer: its body is read to the end and dropped.
    if (!m_toFile)
        return;
    // A download with an error status ends as failed at once; its body is never read.
    if (m_status >= 400)
        return End(false);

    m_total = AnnouncedLength(m_reply);
    WriteUpdateLog(QString::asprintf("Content length:%ld", long(m_total)));
    // Bytes already in the file count toward the announced total in every later check.
    if (!m_file.open(m_fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::DontCloseHandle))
        return Fail(QStringLiteral("cannot open the cache file: ") + m_file.errorString());
    m_have = m_file.size();
    // A missing or malformed Content-Length gives 0, so with an empty file the download fails
    // here, as it does when the file already has the announced length.
    if (m_have == m_total) {
        WriteUpdateLog(QStringLiteral("ERROR!Before download dwFileSize == dwToatlSize,exit"));
        return End(false);
    }
    // The limit applies to the announced length; Store then keeps the bytes within it.
    if (m_total > m_limits.maxProgramBytes)
        return Fail(
            QStringLiteral("Content length over the limit of %1 bytes").arg(m_limits.maxProgramBytes));
    // Shows the starting point before any data of this reply arrives.
    Q_EMIT progress(m_have, m_total);
}

void UpdateTransfer::OnReadyRead()
{
    if (m_ended || !m_reply)
        return;
    // Until a non-redirect status has been seen, the data stays unread in the reply's buffer.
    OnHeaders();
    if (m_ended || !m_headersSeen)
        return;
    m_idleTimer.start();
    // Drains the reply in blocks of at most kBlockBytes. When Store returns false the transfer has
    // ended and m_reply is null, so the loop stops.
    while (!m_ended && m_reply && m_reply->bytesAvailable() > 0) {
        if (!Store(m_reply->read(kBlockBytes)))
            return;
    }
    if (m_toFile && !m_ended)
        Q_EMIT progress(m_have + m_received, m_total);
}

bool UpdateTransfer::Store(const QByteArray& bytes)
{
    // m_received counts every byte, including those of an error page that are not kept.
    m_received += bytes.size();
    if (!m_toFile) {
        // An error page over the limit ends with End(true) and nothing kept, as a short error page
        // does in OnFinished; a normal answer over the limit is refused instead.
        if (m_received > m_maxBytes && m_status >= 400) {
            End(true);
            return false;
        }
        if (m_received > m_maxBytes) {
            Fail(QStringLiteral("%1 longer than %2 bytes").arg(m_what).arg(m_maxBytes));
            return false;
        }
        if (m_status < 400)
            m_text += bytes;
        return true;
    }
    // Checked before writing, so the file never grows past the announced length.
    if (m_have + m_received > m_total) {
        Fail(QStringLiteral("more bytes than the announced length of %1").arg(m_total));
        return false;
    }
    // A short write counts as a failure.
    if (m_file.write(bytes) != bytes.size()) {
        FailWithException(QStringLiteral("Cannot write the cache file: ") + m_file.errorString());
        return false;
    }
    return true;
}

void UpdateTransfer::OnFinished()
{
    if (m_ended || !m_reply)
        return;
    // The last redirect answer of a loop or of a downgrade to http is no answer.
    const QNetworkReply::NetworkError error = m_reply->error();
    // These two errors are checked before draining, so the body of the last redirect answer is
    // never taken as data.
    if (error == QNetworkReply::TooManyRedirectsError || error == QNetworkReply::InsecureRedirectError)
        return FailWithException(m_reply->errorString());
    // Runs the header and data steps one last time, so bytes that came with finished are stored
    // before the totals are judged.
    OnHeaders();
    OnReadyRead();
    if (m_ended)
        return;
    // A text request that got an error status still ends with End(true), with its text left empty.
    if (!m_toFile && m_headersSeen && m_status >= 400)
        return End(true);
    if (m_reply->error() != QNetworkReply::NoError)
        return FailWithException(m_reply->errorString());
    // No settled status means only redirects arrived, or nothing did; an unfollowed 3xx gets a
    // message of its own.
    if (!m_headersSeen)
        return FailWithException(m_status >= 300 && m_status < 400 ? QStringLiteral("Redirect not followed")
                                                                   : QStringLiteral("No HTTP answer"));
    if (!m_toFile)
        return End(true);
    // Flushing before the count comparison makes a failed write show as a write error, not as an
    // incomplete download.
    if (!m_file.flush())
        return FailWithException(QStringLiteral("Cannot write the cache file: ") + m_file.errorString());
    m_file.close();
    // A server that closes after 5 of 10 announced bytes logs received=5,expected=10 and fails the
    // transfer.
    if (m_have + m_received != m_total) {
        WriteUpdateLog(QStringLiteral("Download incomplete,received=%1,expected=%2")
                           .arg(m_have + m_received)
                           .arg(m_total));
        return End(false);
    }
    End(true);
}

void UpdateTransfer::OnRateTick()
{
    if (m_ended)
        return;
    const qint64 now = m_clock.elapsed();
    // Samples record the bytes of this reply only; bytes already in the file are left out.
    m_samples.append({now, m_received});
    const qint64 windowStart = now - m_limits.slowWindowMs;
    // Keep the newest sample at or before the window's start as its base.
    while (m_samples.size() >= 2 && m_samples.at(1).ms <= windowStart)
        m_samples.removeFirst();
    // Until a whole window has elapsed, the first sample still lies after the window start, so no
    // rate is judged.
    if (m_samples.first().ms > windowStart)
        return;
    // With the defaults, at least 1024 × 60000 / 1000 = 61440 bytes must arrive per 60 s window;
    // 61439 fails. Multiplying both sides avoids rounding in a division.
    const qint64 bytes = m_received - m_samples.first().received;
    if (bytes * 1000 < m_limits.minBytesPerSecond * m_limits.slowWindowMs) {
        FailWithException(QStringLiteral("Transfer slower than %1 bytes/s for %2 s")
                              .arg(m_limits.minBytesPerSecond)
                              .arg(Seconds(m_limits.slowWindowMs)));
    }
}

void UpdateTransfer::Fail(const QString& reason)
{
    // Fail logs a refusal of what the server sent; FailWithException logs a transport or file
    // problem under a fixed heading.
    WriteUpdateLog(QStringLiteral("Update refused: ") + reason);
    End(false);
}

void UpdateTransfer::FailWithException(const QString& message)
{
    WriteUpdateLog(QStringLiteral("Try Download File Exception"));
    WriteUpdateLog(message.left(kMaxErrorText));
    End(false);
}

void UpdateTransfer::End(bool succeeded)
{
    // Later calls from paths still unwinding return here, so finished is emitted only once.
    if (m_ended)
        return;
    // Abort runs first, so when finished is emitted the reply is already detached and every timer
    // is stopped.
    Abort();
    m_succeeded = succeeded;
    Q_EMIT finished();
}

void UpdateTransfer::Abort()
{
    // Set first; every handler tests m_ended and returns.
    m_ended = true;
    m_connectTimer.stop();
    m_idleTimer.stop();
    m_rateTimer.stop();
    if (m_reply) {
        QNetworkReply* reply = m_reply;
        m_reply = nullptr;
        // Disconnecting before abort keeps the reply's own finished from reaching OnFinished. The
        // reply is deleted later because this can run inside one of its signals.
        reply->disconnect(this);
        if (reply->isRunning())
            reply->abort();
        reply->deleteLater();
    }
    // Closing m_file leaves the descriptor open, since it was opened with DontCloseHandle.
    if (m_file.isOpen())
        m_file.close();
}
