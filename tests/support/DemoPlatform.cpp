/*
 * Runs the demo platform binary as a child QProcess and turns its two output streams into state
 * for tests. Start() reads standard output line by line until a "listening on" line yields the
 * base URL, while standard error is gathered into request log lines. ReadLog() is reached both
 * from the readyReadStandardError signal when an event loop runs and directly from RequestLog(),
 * so blocking tests see a current log too. CountRequests and WaitForRequest build on RequestLog,
 * and Url and BaseUrl only give a usable address after Start returned true.
 */
#include "DemoPlatform.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QTest>

#include <csignal>
#include <sys/prctl.h>

namespace {
// Bounds both the process start and the wait for the listening line, so Start can take up to twice
// this in total.
constexpr int kStartTimeoutMs = 10000;
}

DemoPlatform::DemoPlatform()
{
    // The process itself is the context object, so the connection ends when m_process is
    // destroyed.
    QObject::connect(&m_process, &QProcess::readyReadStandardError, &m_process, [this] { ReadLog(); });
}

DemoPlatform::~DemoPlatform()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QString DemoPlatform::Program()
{
    return QStringLiteral(VELQUIN_BINARY_DIR "/velt-demo-platform");
}

bool DemoPlatform::Start(const QStringList& arguments)
{
    // The platform ends with the test program, even one that leaves through
    // exit() or a crash without running this object's destructor.
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    // Port 0 lets the platform pick a free port, which is why the real port has to be read from
    // its output below.
    m_process.start(Program(), QStringList{QStringLiteral("--port"), QStringLiteral("0")} + arguments);
    if (!m_process.waitForStarted(kStartTimeoutMs))
        return false;
    static const QRegularExpression listening(QStringLiteral("^listening on (http://127\\.0\\.0\\.1:\\d+)$"));
    const QDeadlineTimer deadline(kStartTimeoutMs);
    m_process.setReadChannel(QProcess::StandardOutput);
    while (!deadline.hasExpired()) {
        if (m_process.canReadLine()) {
            const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
            const QRegularExpressionMatch match = listening.match(line);
            if (match.hasMatch()) {
                m_baseUrl = match.captured(1);
                return true;
            }
            continue;
        }
        // This is reached only when no full line is buffered, so a printed address is still taken
        // after the process exits. A process that dies before printing fails at once instead of
        // waiting out the deadline.
        if (m_process.state() != QProcess::Running)
            return false;
        // The wait is at least 1 ms, so an expiring deadline never becomes a zero or negative
        // wait; the loop condition then ends it.
        m_process.waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())));
    }
    return false;
}

QString DemoPlatform::BaseUrl() const
{
    return m_baseUrl;
}

QString DemoPlatform::Url(const QString& path) const
{
    return m_baseUrl + path;
}

QStringList DemoPlatform::RequestLog()
{
    // Collect what the platform wrote even when no event loop ran since.
    if (m_process.state() == QProcess::Running)
        m_process.waitForReadyRead(0);
    ReadLog();
    return m_log;
}

bool DemoPlatform::WaitForRequest(const QString& text, int timeoutMs)
{
    return QTest::qWaitFor([&] { return CountRequests(text) > 0; }, timeoutMs);
}

int DemoPlatform::CountRequests(const QString& text)
{
    // This is a substring match on whole lines, so "GET /" counts every logged request.
    return static_cast<int>(RequestLog().filter(text).size());
}

void DemoPlatform::ReadLog()
{
    // Standard error can arrive mid-line, and the unfinished tail waits in m_partialLine for its
    // newline. For example, "GET /a 20" followed by "0\n" gives the single entry "GET /a 200".
    m_partialLine += m_process.readAllStandardError();
    qsizetype end;
    while ((end = m_partialLine.indexOf('\n')) >= 0) {
        m_log << QString::fromUtf8(m_partialLine.left(end));
        m_partialLine.remove(0, end + 1);
    }
}
