#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// One run of build/velquin as a player starts it: a process of its own
// session (its web engine helpers share its process group and end with it),
// a fresh home and XDG folders, the demo platform as web base, and an update
// check that meets a closed port. Its output goes to a file for failure messages.
class ClientProcess
{
public:
    ClientProcess();
    ~ClientProcess();
    ClientProcess(const ClientProcess&) = delete;
    ClientProcess& operator=(const ClientProcess&) = delete;

    struct Options
    {
        // Empty: build/velquin.
        QString program;
        QStringList arguments;
        // The interface server; empty: a closed port, so no update is found.
        QString apiBase;
        // The entry points the standard deployment hides (系统设置 among them).
        bool extras = false;
        // PULSE_SERVER; empty: a socket where none listens.
        QByteArray soundServer;
        // DBUS_SESSION_BUS_ADDRESS; empty: no session bus.
        QString sessionBus;
        // WAYLAND_DISPLAY and XDG_SESSION_TYPE say it is a Wayland session
        // (the client still runs on the X server, as through XWayland).
        bool wayland = false;
        // QTWEBENGINE_CHROMIUM_FLAGS as the player set it; empty: "--disable-gpu".
        QString chromiumFlags;
        // Runs as this unprivileged user (uid and gid), who then owns the home,
        // from a copy of the program there; 0: as the tests run.
        uint user = 0;
        // Set: no $XDG_RUNTIME_DIR, and this folder as $TMPDIR (a desktop
        // without a runtime folder, sharing /tmp with other users).
        QString sharedTmp;
    };

    // Makes the fresh home (once), so that a test can put files into it before
    // the start. False when it could not be made.
    bool MakeHome();
    // Runs in `other`'s home (which must outlive this process), as a second
    // client of the same player.
    void ShareHome(const ClientProcess& other);
    // Starts the client on `display` (":7") against `webBase` ("http://127.0.0.1:port").
    bool Start(const QString& display, const QString& webBase, const Options& options);
    bool Start(const QString& display, const QString& webBase) { return Start(display, webBase, Options()); }

    qint64 Pid() const;
    bool IsRunning();
    // Waits until the process ended; true when it did.
    bool WaitForExit(int timeoutMs);
    // After it ended: its exit code, or -1 when a signal ended it.
    int ExitCode() const;
    // "exit code 0", "killed by signal 6", "still running".
    QString HowItEnded();
    // Everything it wrote to stdout and stderr so far.
    QString Output() const;
    // The last lines of Output().
    QString OutputTail(int lines = 30) const;

    QString Home() const;
    // $XDG_DATA_HOME: the data folder VELT and the update cache lie in it.
    QString DataHome() const;
    // $XDG_CACHE_HOME/VELT: the web cache that cache cleaning empties.
    QString CacheFolder() const;

    // Kills the process group, helpers included, and waits for the client.
    void Kill();

    static QString Program();

private:
    QString HandToUser(uint user, const QString& program);

    std::unique_ptr<QTemporaryDir> m_home;
    QString m_homePath;
    QString m_outputFile;
    QProcess m_process;
    qint64 m_pid = 0;
};
