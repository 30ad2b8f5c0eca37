#pragma once

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

// A PulseAudio daemon of the test's own with one null output, reached through
// PULSE_SERVER, so that no test ever talks to the machine's real sound server.
class PrivateSoundServer
{
public:
    PrivateSoundServer() = default;
    ~PrivateSoundServer();
    PrivateSoundServer(const PrivateSoundServer&) = delete;
    PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;

    // Starts the daemon, points PULSE_SERVER at it and waits until it answers.
    bool Start();
    bool IsRunning() const { return m_server.state() == QProcess::Running; }
    // PULSE_SERVER for a socket where no server listens.
    QByteArray AbsentServerAddress() const;

    // pactl against this server: its output, or nothing when it failed.
    static std::optional<QString> Pactl(const QStringList& args);
    static std::optional<bool> DefaultSinkMuted();
    static bool MuteDefaultSink(bool mute);
    // What the null output played during `ms`, recorded from its monitor: the
    // root mean square of 16-bit samples (0 for silence, up to 32767); nullopt
    // when nothing came (an output playing nothing may hand out no samples).
    static std::optional<double> Loudness(int ms);

private:
    QTemporaryDir m_dir{QStringLiteral("/tmp/velquin-pulse-XXXXXX")};
    QProcess m_server;
};
