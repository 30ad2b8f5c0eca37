#include "ClientProcess.h"

#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>

#include <csignal>
#include <grp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

ClientProcess::ClientProcess() = default;

ClientProcess::~ClientProcess()
{
    Kill();
}

QString ClientProcess::Program()
{
    return QStringLiteral(VELQUIN_BINARY_DIR "/velquin");
}

bool ClientProcess::MakeHome()
{
    if (!m_homePath.isEmpty())
        return true;
    m_home = std::make_unique<QTemporaryDir>(TestEnvironment::Home() + QStringLiteral("/client-XXXXXX"));
    if (!m_home->isValid())
        return false;
    m_homePath = m_home->path();
    const QString home = m_homePath;
    for (const char* folder : {"/.local/share", "/.config", "/.cache", "/Desktop"})
        QDir().mkpath(home + QLatin1String(folder));
    const QString runtime = home + QStringLiteral("/.runtime");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return true;
}

void ClientProcess::ShareHome(const ClientProcess& other)
{
    m_homePath = other.Home();
}

bool ClientProcess::Start(const QString& display, const QString& webBase, const Options& options)
{
    if (!MakeHome())
        return false;
    const QString home = m_homePath;
    const QString runtime = home + QStringLiteral("/.runtime");
    // One output file per process, also where several share a home.
    m_outputFile =
        home + QStringLiteral("/client-output-%1.txt").arg(reinterpret_cast<quintptr>(this), 0, 16);

    // Only what the client needs: no session bus unless a test gives one (the
    // tray icon is then the XEmbed one a tray host docks), no proxy, no display but the private one.
    const QProcessEnvironment inherited = QProcessEnvironment::systemEnvironment();
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"),
                       inherited.value(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin")));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    if (options.sharedTmp.isEmpty())
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    else
        environment.insert(QStringLiteral("TMPDIR"), options.sharedTmp);
    environment.insert(QStringLiteral("DISPLAY"), display);
    environment.insert(QStringLiteral("VELQUIN_WEB_BASE"), webBase);
    environment.insert(QStringLiteral("VELQUIN_API_BASE"),
                       options.apiBase.isEmpty() ? QStringLiteral("http://127.0.0.1:9/") : options.apiBase);
    // The standard title strip and drop-down, whatever the build's default.
    environment.insert(QStringLiteral("VELQUIN_EXTRAS"),
                       options.extras ? QStringLiteral("1") : QStringLiteral("0"));
    environment.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), options.chromiumFlags.isEmpty()
                                                                         ? QStringLiteral("--disable-gpu")
                                                                         : options.chromiumFlags);
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    // No session bus, and none to be started: without an address libdbus forks
    // a bus launcher from its own thread, and under the sanitizers such a child
    // can stall before it runs anything, and its parent with it. The tray icon
    // then docks in the X tray as it should here.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       options.sessionBus.isEmpty() ? QStringLiteral("unix:path=/nonexistent/bus")
                                                    : options.sessionBus);
    if (options.wayland) {
        environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-velquin-test"));
        environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    }
    // The sound switch and the pages never reach a real sound server, nor start one.
    environment.insert(QStringLiteral("PULSE_SERVER"), options.soundServer.isEmpty()
                                                           ? QStringLiteral("unix:/nonexistent/pulse")
                                                           : QString::fromLocal8Bit(options.soundServer));
    environment.insert(QStringLiteral("no_proxy"), QStringLiteral("127.0.0.1"));
    environment.insert(QStringLiteral("NO_PROXY"), QStringLiteral("127.0.0.1"));
    // In the sanitized tree the client runs instrumented; what the display
    // libraries and the web engine keep at exit is not the client's leak.
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        const QString key = QLatin1String(name);
        if (inherited.contains(key))
            environment.insert(key, inherited.value(key));
    }
    if (inherited.contains(QStringLiteral("ASAN_OPTIONS"))) {
        const QString asan = inherited.value(QStringLiteral("ASAN_OPTIONS"));
        environment.insert(QStringLiteral("ASAN_OPTIONS"), asan.isEmpty()
                                                               ? QStringLiteral("detect_leaks=0")
                                                               : asan + QStringLiteral(":detect_leaks=0"));
    }

    m_process.setProcessEnvironment(environment);
    m_process.setWorkingDirectory(home);
    m_process.setStandardInputFile(QProcess::nullDevice());
    m_process.setStandardOutputFile(m_outputFile);
    m_process.setStandardErrorFile(m_outputFile, QIODevice::Append);
    QString program = options.program.isEmpty() ? Program() : options.program;
    if (options.user != 0) {
        program = HandToUser(options.user, program);
        if (program.isEmpty())
            return false;
    }
    const uint user = options.user;
    m_process.setChildProcessModifier([user] {
        ::setsid();
        if (user != 0 && (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0))
            ::_exit(127);
        // Gone with the test program too, should it die without cleaning up.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    });
    m_process.start(program, options.arguments);
    if (!m_process.waitForStarted(10000))
        return false;
    m_pid = m_process.processId();
    return true;
}

// The folders above the home let the user through (and no more), the home
// becomes the user's, and the program runs from a copy in it: the build
// folder may lie where the user cannot go.
QString ClientProcess::HandToUser(uint user, const QString& program)
{
    for (QString folder = QFileInfo(m_homePath).path(); folder != QStringLiteral("/");
         folder = QFileInfo(folder).path()) {
        struct stat status = {};
        if (::stat(QFile::encodeName(folder).constData(), &status) != 0)
            return {};
        if ((status.st_mode & S_IXOTH) == 0 && folder.startsWith(QDir::tempPath() + u'/'))
            ::chmod(QFile::encodeName(folder).constData(), (status.st_mode & 07777) | S_IXOTH);
    }
    const QString copy = m_homePath + QStringLiteral("/bin/") + QFileInfo(program).fileName();
    QDir().mkpath(QFileInfo(copy).path());
    if (!QFileInfo::exists(copy) && !QFile::copy(program, copy))
        return {};
    QProcess chown;
    chown.start(QStringLiteral("chown"),
                {QStringLiteral("-R"), QStringLiteral("%1:%1").arg(user), m_homePath});
    if (!chown.waitForFinished(30000) || chown.exitCode() != 0)
        return {};
    return copy;
}

qint64 ClientProcess::Pid() const
{
    return m_pid;
}

bool ClientProcess::IsRunning()
{
    // Collects an ended child, so that state() tells the truth without an event loop.
    m_process.waitForFinished(0);
    return m_process.state() != QProcess::NotRunning;
}

bool ClientProcess::WaitForExit(int timeoutMs)
{
    if (!IsRunning())
        return true;
    return m_process.waitForFinished(timeoutMs);
}

int ClientProcess::ExitCode() const
{
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

QString ClientProcess::HowItEnded()
{
    if (IsRunning())
        return QStringLiteral("still running");
    if (m_process.exitStatus() == QProcess::NormalExit)
        return QStringLiteral("exit code %1").arg(m_process.exitCode());
    return QStringLiteral("killed by signal %1").arg(m_process.exitCode());
}

QString ClientProcess::Output() const
{
    QFile file(m_outputFile);
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
}

QString ClientProcess::OutputTail(int lines) const
{
    const QStringList all = Output().split(u'\n');
    return all.mid(qMax<qsizetype>(0, all.size() - lines)).join(u'\n');
}

QString ClientProcess::Home() const
{
    return m_homePath;
}

QString ClientProcess::DataHome() const
{
    return Home() + QStringLiteral("/.local/share");
}

QString ClientProcess::CacheFolder() const
{
    return Home() + QStringLiteral("/.cache/VELT");
}

void ClientProcess::Kill()
{
    if (m_pid > 0) {
        // The whole session's group: the client and its web engine helpers.
        ::kill(-static_cast<pid_t>(m_pid), SIGKILL);
        m_pid = 0;
    }
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
}
