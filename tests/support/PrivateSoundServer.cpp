/*
 * Runs a pulseaudio daemon inside a temporary directory, with one null sink named velquin_null and
 * a unix socket that accepts anonymous clients. It sets PULSE_SERVER in this process, so pactl,
 * parec and any sound code started later reach that daemon. The static helpers run pactl and parec
 * and depend on that variable, so they only reach this daemon after Start succeeded. Loudness
 * records the sink's monitor and reduces the samples to one RMS value.
 */
#include "PrivateSoundServer.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <cmath>
#include <cstring>

PrivateSoundServer::~PrivateSoundServer()
{
    if (m_server.state() == QProcess::NotRunning)
        return;
    // SIGTERM comes first so the daemon can exit on its own; kill follows only if it is still
    // running after 5 s.
    m_server.terminate();
    if (!m_server.waitForFinished(5000)) {
        m_server.kill();
        m_server.waitForFinished(5000);
    }
}

bool PrivateSoundServer::Start()
{
    // Fails when the temporary directory could not be created.
    if (!m_dir.isValid())
        return false;
    const QString socket = m_dir.filePath(QStringLiteral("native"));
    // The variable is set in this process's own environment, so every child process started from
    // now on inherits it.
    qputenv("PULSE_SERVER", "unix:" + QFile::encodeName(socket));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // HOME and the runtime paths point into the temporary directory. Together with the removed
    // DISPLAY and DBUS_SESSION_BUS_ADDRESS, this leaves the daemon no link to the user's session.
    env.insert(QStringLiteral("HOME"), m_dir.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
    env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), m_dir.filePath(QStringLiteral("runtime")));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    m_server.setProcessEnvironment(env);
    // The daemon's stderr goes straight to the test's stderr, so only errors, given the log level,
    // show up there.
    m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_server.start(QStringLiteral("pulseaudio"),
                   {"-n", "--daemonize=no", "--system=no", "--exit-idle-time=-1", "--disable-shm=yes",
                    "--use-pid-file=no", "--realtime=no", "--high-priority=no", "--log-level=error", "-L",
                    "module-null-sink sink_name=velquin_null", "-L",
                    "module-native-protocol-unix auth-anonymous=1 socket=" + socket});
    if (!m_server.waitForStarted(5000))
        return false;

    const QDeadlineTimer deadline(20000);
    // Polls every 50 ms until pactl info succeeds, 20 s pass, or the daemon stops; the final call
    // decides the result.
    while (!Pactl({QStringLiteral("info")}) && !deadline.hasExpired() && IsRunning())
        QThread::msleep(50);
    return Pactl({QStringLiteral("info")}).has_value();
}

QByteArray PrivateSoundServer::AbsentServerAddress() const
{
    // Points into an "absent" subdirectory that nothing here creates, so nothing listens at that
    // address.
    return "unix:" + QFile::encodeName(m_dir.filePath(QStringLiteral("absent/native")));
}

std::optional<QString> PrivateSoundServer::Pactl(const QStringList& args)
{
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), args);
    // A failed start, a crash, a non-zero exit or a run longer than 5 s all give nullopt.
    if (!pactl.waitForFinished(5000) || pactl.exitStatus() != QProcess::NormalExit || pactl.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(pactl.readAllStandardOutput()).trimmed();
}

std::optional<bool> PrivateSoundServer::DefaultSinkMuted()
{
    const auto answer = Pactl({QStringLiteral("get-sink-mute"), QStringLiteral("@DEFAULT_SINK@")});
    // A nullopt answer matches neither literal, so a failed pactl call gives nullopt as well.
    if (answer == u"Mute: yes")
        return true;
    if (answer == u"Mute: no")
        return false;
    return std::nullopt;
}

bool PrivateSoundServer::MuteDefaultSink(bool mute)
{
    // The state is read back after setting it, so the result is true only when pactl reports the
    // requested state.
    return Pactl({"set-sink-mute", "@DEFAULT_SINK@", mute ? "1" : "0"}) && DefaultSinkMuted() == mute;
}

std::optional<double> PrivateSoundServer::Loudness(int ms)
{
    QProcess parec;
    // Raw signed 16-bit mono at 8000 Hz, so each sample is 2 bytes and 500 ms gives up to 4000
    // samples.
    parec.start(QStringLiteral("parec"),
                {"--device=velquin_null.monitor", "--raw", "--format=s16le", "--channels=1", "--rate=8000"});
    if (!parec.waitForStarted(5000))
        return std::nullopt;
    QThread::msleep(ms);
    parec.terminate();
    parec.waitForFinished(5000);
    const QByteArray samples = parec.readAllStandardOutput();
    // An odd trailing byte is dropped by the integer division.
    const qsizetype count = samples.size() / 2;
    // An idle null output hands its monitor out in large, rare blocks.
    if (count == 0)
        return std::nullopt;
    double sum = 0;
    for (qsizetype i = 0; i < count; ++i) {
        qint16 sample;
        std::memcpy(&sample, samples.constData() + 2 * i, 2);
        sum += double(sample) * sample;
    }
    // For example, the samples 100 and -100 give a sum of 20000 over a count of 2, and sqrt(10000)
    // = 100.
    return std::sqrt(sum / double(count));
}
