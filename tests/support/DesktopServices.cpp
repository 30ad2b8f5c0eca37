/*
 * Starts a private dbus-daemon and, when asked, a Python script that serves desktop services on
 * that bus, then talks to the script through its stdin and its merged output lines. Start must
 * come first: it reads the bus address the daemon prints and passes it into the script's
 * environment. Say writes one line, and WaitForLine buffers every output line in m_lines and hands
 * each matching line out only once, tracked by m_taken. Do combines the two and waits for "Done
 * <verb>". The destructor kills the script before the bus.
 */
#include "DesktopServices.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcessEnvironment>

#include <csignal>
#include <sys/prctl.h>

namespace {
// Applies to each startup wait: reading the bus address and waiting for the script's "Ready".
constexpr int kStartMs = 10000;

// Gone with the test program, should it die without cleaning up.
void DieWithParent()
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
}
} // namespace

DesktopServices::DesktopServices() = default;

DesktopServices::~DesktopServices()
{
    for (QProcess* process : {&m_services, &m_bus}) {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(5000);
        }
    }
}

bool DesktopServices::Start(const QStringList& arguments, QString* error)
{
    // DieWithParent runs in the child before exec, so the kernel kills the daemon once this
    // process dies.
    m_bus.setChildProcessModifier(DieWithParent);
    m_bus.start(QStringLiteral("dbus-daemon"),
                {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                 QStringLiteral("--print-address")});
    QDeadlineTimer deadline(kStartMs);
    // The empty body just waits until a full line is buffered, or until the deadline passes or a
    // wait fails.
    while (!m_bus.canReadLine() && m_bus.waitForReadyRead(int(qMax(qint64(1), deadline.remainingTime())))) {
    }
    m_address = QString::fromLocal8Bit(m_bus.readLine()).trimmed();
    // An empty address covers a daemon that failed, exited or printed nothing in time; its stderr
    // goes into the message.
    if (m_address.isEmpty()) {
        *error = QStringLiteral("dbus-daemon gave no address: ") +
                 QString::fromLocal8Bit(m_bus.readAllStandardError());
        return false;
    }
    // With no arguments only the bus runs, and m_services stays NotRunning.
    if (arguments.isEmpty())
        return true;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
    m_services.setProcessEnvironment(environment);
    // With merged channels, the script's own error output shows up in Lines() and can also be
    // matched by WaitForLine.
    m_services.setProcessChannelMode(QProcess::MergedChannels);
    m_services.setChildProcessModifier(DieWithParent);
    // Debian's own Python, which has the python3-dbus and python3-gi modules.
    m_services.start(QStringLiteral("/usr/bin/python3"),
                     QStringList{QStringLiteral(VELQUIN_SOURCE_DIR "/tests/support/desktop_services.py")} +
                         arguments);
    if (WaitForLine(QStringLiteral("Ready"), kStartMs).isEmpty()) {
        *error = QStringLiteral("the desktop services did not start: ") + Lines();
        return false;
    }
    return true;
}

void DesktopServices::Say(const QString& word)
{
    m_services.write((word + u'\n').toUtf8());
    // Blocks for up to 1 s so the word has left the buffer before the caller waits for its answer.
    m_services.waitForBytesWritten(1000);
}

QString DesktopServices::WaitForLine(const QString& prefix, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        while (m_services.canReadLine())
            m_lines << QString::fromUtf8(m_services.readLine()).trimmed();
        for (qsizetype i = 0; i < m_lines.size(); ++i) {
            // Lines are only ever appended, so the stored indices stay valid and the earliest
            // untaken match wins. Two "Done activate" lines therefore answer two waits in order.
            if (!m_taken.contains(i) && m_lines[i].startsWith(prefix)) {
                m_taken.insert(i);
                return m_lines[i];
            }
        }
        // This runs after the scan, so lines written just before the script exited are still
        // returned.
        if (deadline.hasExpired() || m_services.state() == QProcess::NotRunning)
            return QString();
        // The test's own D-Bus calls and answers go on meanwhile.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // The wait is bounded to between 1 and 20 ms, so short reads and event processing take
        // turns until the deadline.
        m_services.waitForReadyRead(int(qBound(qint64(1), deadline.remainingTime(), qint64(20))));
    }
}

bool DesktopServices::Do(const QString& word, int timeoutMs)
{
    Say(word);
    // The verb is the first space-separated word: "activate screentoggle" waits for "Done
    // activate".
    const QString verb = word.section(u' ', 0, 0);
    return !WaitForLine(QStringLiteral("Done ") + verb, timeoutMs).isEmpty();
}
