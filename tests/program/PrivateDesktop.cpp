#include "PrivateDesktop.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {
constexpr int kReadyTimeoutMs = 20000;
constexpr int kToolTimeoutMs = 10000;

// Children end with the test program, even one that dies without cleaning up.
void DieWithParent()
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
}
} // namespace

PrivateDesktop::PrivateDesktop(Kind kind) : m_kind(kind) {}

PrivateDesktop::~PrivateDesktop()
{
    m_view.reset();
    StopProcess(m_panel);
    StopProcess(m_windowManager);
    StopProcess(m_server);
}

void PrivateDesktop::StopProcess(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

bool PrivateDesktop::IsRunning() const
{
    return m_server.state() == QProcess::Running;
}

// Xvfb picks a free display number itself and writes it to the descriptor
// given with -displayfd once it accepts connections: no guessed numbers, no
// polling, and no connection of ours that would count as its first client.
bool PrivateDesktop::StartServer(QString* error)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        *error = QStringLiteral("no pipe for Xvfb");
        return false;
    }
    const int writeEnd = fds[1];
    m_server.setChildProcessModifier([writeEnd] {
        DieWithParent();
        ::fcntl(writeEnd, F_SETFD, 0);
    });
    m_server.setProcessChannelMode(QProcess::MergedChannels);
    m_server.start(QStringLiteral("Xvfb"),
                   {QStringLiteral("-displayfd"), QString::number(writeEnd), QStringLiteral("-screen"),
                    QStringLiteral("0"), QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                    QStringLiteral("tcp")});
    ::close(writeEnd);
    QByteArray number;
    const QDeadlineTimer deadline(kReadyTimeoutMs);
    bool ended = false;
    while (!number.endsWith('\n') && !ended && !deadline.hasExpired()) {
        pollfd readable{fds[0], POLLIN, 0};
        if (::poll(&readable, 1, static_cast<int>(qMin<qint64>(deadline.remainingTime(), 1000))) <= 0)
            continue;
        char buffer[32];
        const ssize_t got = ::read(fds[0], buffer, sizeof buffer);
        if (got <= 0)
            ended = true;
        else
            number.append(buffer, got);
    }
    ::close(fds[0]);
    number = number.trimmed();
    if (number.isEmpty()) {
        m_server.waitForFinished(100);
        *error = QStringLiteral("Xvfb did not start: %1").arg(QString::fromLocal8Bit(m_server.readAll()));
        return false;
    }
    m_display = QStringLiteral(":") + QString::fromLatin1(number);
    return true;
}

// weston starts XWayland for its X clients and says on which display once
// it listens there; the headless backend needs no screen of the test's.
bool PrivateDesktop::StartWeston(QString* error)
{
    m_runtime = std::make_unique<QTemporaryDir>();
    QFile::setPermissions(m_runtime->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime->path());
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS"})
        environment.remove(QLatin1String(name));
    m_server.setProcessEnvironment(environment);
    m_server.setChildProcessModifier(DieWithParent);
    m_server.setProcessChannelMode(QProcess::MergedChannels);
    m_server.start(QStringLiteral("weston"),
                   {QStringLiteral("--backend=headless-backend.so"), QStringLiteral("--xwayland"),
                    QStringLiteral("--socket=velquin-test"), QStringLiteral("--width=1280"),
                    QStringLiteral("--height=800"), QStringLiteral("--idle-time=0")});
    if (!m_server.waitForStarted(kToolTimeoutMs)) {
        *error = QStringLiteral("weston is not installed");
        return false;
    }
    QByteArray log;
    const QRegularExpression listening(QStringLiteral("listening on display (:\\d+)"));
    const QDeadlineTimer deadline(kReadyTimeoutMs);
    while (!deadline.hasExpired() && m_server.state() == QProcess::Running) {
        m_server.waitForReadyRead(200);
        log += m_server.readAll();
        const QRegularExpressionMatch match = listening.match(QString::fromLocal8Bit(log));
        if (match.hasMatch()) {
            m_display = match.captured(1);
            return true;
        }
    }
    *error = QStringLiteral("weston did not start XWayland: %1").arg(QString::fromLocal8Bit(log.right(2000)));
    return false;
}

bool PrivateDesktop::StartDesktopProgram(QProcess& process, const QString& program,
                                         const QStringList& arguments)
{
    process.setChildProcessModifier(DieWithParent);
    process.setProcessEnvironment(Environment());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments);
    return process.waitForStarted(kToolTimeoutMs);
}

bool PrivateDesktop::Start(QString* error)
{
    if (m_kind == Kind::Weston)
        return StartWeston(error);
    if (!StartServer(error))
        return false;
    switch (m_kind) {
    case Kind::ServerOnly:
    case Kind::Weston:
        return true;
    case Kind::Trayer:
        // In the middle of the top edge, so that a menu opened left of the icon has room.
        if (!StartDesktopProgram(m_panel, QStringLiteral("trayer"),
                                 {"--edge", "top", "--align", "center", "--widthtype", "request", "--height",
                                  "32", "--heighttype", "pixel"})) {
            *error = QStringLiteral("trayer did not start");
            return false;
        }
        if (!QTest::qWaitFor([this] { return View().SelectionOwner("_NET_SYSTEM_TRAY_S0") != 0; },
                             kReadyTimeoutMs)) {
            *error = QStringLiteral("trayer did not take the tray");
            return false;
        }
        return true;
    case Kind::Openbox:
        if (!StartDesktopProgram(m_windowManager, QStringLiteral("openbox"),
                                 {QStringLiteral("--sm-disable")}) ||
            !QTest::qWaitFor(
                [this] { return !View().Numbers(View().Root(), "_NET_SUPPORTING_WM_CHECK").isEmpty(); },
                kReadyTimeoutMs)) {
            *error = QStringLiteral("openbox did not come up");
            return false;
        }
        // The panel is ready once the window manager keeps its strip out of the
        // work area and it holds the tray.
        if (!StartDesktopProgram(m_panel, QStringLiteral("tint2"), {}) ||
            !QTest::qWaitFor(
                [this] {
                    return View().WorkArea() != View().ScreenRect() &&
                           View().SelectionOwner("_NET_SYSTEM_TRAY_S0") != 0;
                },
                kReadyTimeoutMs)) {
            *error = QStringLiteral("tint2 did not come up");
            return false;
        }
        return true;
    }
    return false;
}

DisplayView& PrivateDesktop::View()
{
    if (!m_view)
        m_view = std::make_unique<DisplayView>(m_display);
    return *m_view;
}

QProcessEnvironment PrivateDesktop::Environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    // Nothing of the session the tests were started in.
    for (const char* name : {"XAUTHORITY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS"})
        environment.remove(QLatin1String(name));
    return environment;
}

void PrivateDesktop::EndProgram::operator()(QProcess* process) const
{
    process->kill();
    process->waitForFinished(5000);
    delete process;
}

PrivateDesktop::Program PrivateDesktop::StartProgram(const QString& program, const QStringList& arguments)
{
    Program process(new QProcess);
    if (!StartDesktopProgram(*process, program, arguments))
        return nullptr;
    return process;
}

bool PrivateDesktop::Xdo(const QStringList& arguments)
{
    QProcess xdotool;
    xdotool.setProcessEnvironment(Environment());
    xdotool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    xdotool.setStandardOutputFile(QProcess::nullDevice());
    xdotool.start(QStringLiteral("xdotool"), arguments);
    return xdotool.waitForFinished(kToolTimeoutMs) && xdotool.exitStatus() == QProcess::NormalExit &&
           xdotool.exitCode() == 0;
}

// Without --sync: xdotool's wait for the pointer to arrive never ends when it
// is already there. The move and the click go down one connection in order.
bool PrivateDesktop::MoveTo(const QPoint& point)
{
    return Xdo({QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y())});
}

bool PrivateDesktop::Click(const QPoint& point, int button)
{
    return Xdo({QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y()),
                QStringLiteral("click"), QString::number(button)});
}

// Without --clearmodifiers: a test may hold Caps Lock or Num Lock on on purpose.
bool PrivateDesktop::Key(const QString& keys)
{
    return Xdo({QStringLiteral("key"), keys});
}

std::optional<xcb_window_t> PrivateDesktop::TrayIcon(const QString& clientClass)
{
    // The icon is a window of the client's reparented (XEmbed) into the tray
    // host's own window: trayer's "panel", or the tint2 panel.
    DisplayView& view = View();
    for (xcb_window_t top : view.TopLevels()) {
        const QString host = view.ClassName(top);
        if (host.compare(QStringLiteral("trayer"), Qt::CaseInsensitive) != 0 &&
            host.compare(QStringLiteral("tint2"), Qt::CaseInsensitive) != 0)
            continue;
        for (xcb_window_t inside : view.Descendants(top)) {
            if (view.ClassName(inside) == clientClass && view.IsViewable(inside) &&
                !view.Geometry(inside).isEmpty())
                return inside;
        }
    }
    return std::nullopt;
}

// tint2 (17.0) lists the window manager's clients (_NET_CLIENT_LIST) except
// those it calls hidden, by this rule of its own, followed here to the letter
// since its quirk is what a player sees: a window is hidden when
//  - its _NET_WM_STATE holds _NET_WM_STATE_SKIP_TASKBAR, or
//  - its _NET_WM_STATE holds at least one atom (any) and it is transient for
//    a window that has a button (WM_TRANSIENT_FOR followed up the chain), or
//  - its type is dock, desktop, toolbar, menu or splash, or
//  - it is the panel itself.
// So a transient window with an empty _NET_WM_STATE gets a button of its own.
// Reading the same properties is steadier than reading the taskbar's pixels,
// whose clock and highlight change on their own.
QList<xcb_window_t> PrivateDesktop::TaskbarEntries()
{
    DisplayView& view = View();
    const QList<quint32> clients = view.Numbers(view.Root(), "_NET_CLIENT_LIST");
    const auto hasType = [&view](xcb_window_t window) {
        static const QStringList hiddenTypes{
            QStringLiteral("_NET_WM_WINDOW_TYPE_DOCK"), QStringLiteral("_NET_WM_WINDOW_TYPE_DESKTOP"),
            QStringLiteral("_NET_WM_WINDOW_TYPE_TOOLBAR"), QStringLiteral("_NET_WM_WINDOW_TYPE_MENU"),
            QStringLiteral("_NET_WM_WINDOW_TYPE_SPLASH")};
        const QStringList types = view.AtomNames(window, "_NET_WM_WINDOW_TYPE").value_or(QStringList());
        for (const QString& type : types) {
            if (hiddenTypes.contains(type))
                return true;
        }
        return false;
    };
    // First the windows that have a button without help of any transient rule,
    // then those whose owner chain leads to one of them drop out.
    QList<xcb_window_t> entries;
    for (quint32 client : clients) {
        // A window being let go: openbox drops its states a moment before it
        // leaves the client list, and tint2's next look at the list drops it.
        if (!view.WmState(client).value_or(0))
            continue;
        const QStringList state = view.AtomNames(client, "_NET_WM_STATE").value_or(QStringList());
        if (state.contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")) || hasType(client) ||
            view.ClassName(client).compare(QStringLiteral("tint2"), Qt::CaseInsensitive) == 0)
            continue;
        entries << client;
    }
    QList<xcb_window_t> shown;
    for (xcb_window_t entry : std::as_const(entries)) {
        const QStringList state = view.AtomNames(entry, "_NET_WM_STATE").value_or(QStringList());
        bool ownerShown = false;
        if (!state.isEmpty()) {
            QList<xcb_window_t> seen{entry};
            for (QList<quint32> owner = view.Numbers(entry, "WM_TRANSIENT_FOR");
                 !owner.isEmpty() && owner.first() && !seen.contains(owner.first());
                 owner = view.Numbers(owner.first(), "WM_TRANSIENT_FOR")) {
                seen << owner.first();
                if (entries.contains(owner.first())) {
                    ownerShown = true;
                    break;
                }
            }
        }
        if (!ownerShown)
            shown << entry;
    }
    return shown;
}

QString PrivateDesktop::SaveScreenshot(const QString& path)
{
    const QImage screen = View().Grab(View().ScreenRect());
    QDir().mkpath(QFileInfo(path).absolutePath());
    return !screen.isNull() && screen.save(path, "PNG") ? path : QString();
}
