// Several clients of one player at once, each with an account of its own:
// build/velquin started two and three times over one home, on a bare X server.
#include "PlayerSession.h"

#include "TestEnvironment.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {
// Two unprivileged users sharing the machine: the player, and another who
// plants sockets where the player's clients might look.
constexpr uint kPlayer = 4301;
constexpr uint kOtherUser = 4302;

// Sockets of the other user's at `paths` (their folders made 0777 by that
// user), which tell whoever connects to hide, and count the connections.
class PlantedSockets
{
public:
    explicit PlantedSockets(const QStringList& paths)
    {
        int counts[2];
        if (::pipe2(counts, O_NONBLOCK) != 0)
            return;
        QList<QByteArray> names;
        QList<QByteArray> folders;
        for (const QString& path : paths) {
            names << QFile::encodeName(path);
            folders << QFile::encodeName(QFileInfo(path).path());
        }
        QList<pollfd> listeners(names.size());
        m_child = ::fork();
        if (m_child == 0) {
            ::close(counts[0]);
            Serve(names, folders, listeners, counts[1]);
        }
        ::close(counts[1]);
        m_counts = counts[0];
    }
    ~PlantedSockets()
    {
        if (m_child > 0) {
            ::kill(m_child, SIGKILL);
            ::waitpid(m_child, nullptr, 0);
        }
        if (m_counts >= 0)
            ::close(m_counts);
    }
    // Listening at every path (false when the child could not).
    bool WaitUntilListening()
    {
        pollfd wait = {m_counts, POLLIN, 0};
        char byte = 0;
        return ::poll(&wait, 1, 10000) == 1 && ::read(m_counts, &byte, 1) == 1 && byte == 'l';
    }
    // Connections taken since the last call.
    int Connections()
    {
        char bytes[256];
        int count = 0;
        for (ssize_t n; (n = ::read(m_counts, bytes, sizeof bytes)) > 0;)
            count += int(n);
        return count;
    }

private:
    // In the forked child: system calls only.
    [[noreturn]] static void Serve(const QList<QByteArray>& names, const QList<QByteArray>& folders,
                                   QList<pollfd>& listeners, int counts)
    {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kOtherUser) != 0 || ::setuid(kOtherUser) != 0)
            ::_exit(1);
        ::umask(0);
        for (qsizetype i = 0; i < names.size(); ++i) {
            const QByteArray& name = names[i];
            ::mkdir(folders[i].constData(), 0777);
            sockaddr_un address = {};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
            const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
                ::listen(listener, 64) != 0)
                ::_exit(2);
            listeners[i] = {listener, POLLIN, 0};
        }
        (void)!::write(counts, "l", 1);
        for (;;) {
            ::poll(listeners.data(), nfds_t(listeners.size()), -1);
            for (const pollfd& listener : listeners) {
                const int socket = ::accept4(listener.fd, nullptr, nullptr, SOCK_NONBLOCK);
                if (socket < 0)
                    continue;
                (void)!::write(counts, "c", 1);
                (void)!::send(socket, "hhhh", 4, MSG_NOSIGNAL);
            }
        }
    }

    pid_t m_child = -1;
    int m_counts = -1;
};

// The part of the relay socket's name that stands for the client's data folder.
QString RelayDigest(const ClientProcess& client)
{
    const QByteArray folder = QFile::encodeName(client.DataHome() + QStringLiteral("/VELT/"));
    return QString::fromLatin1(QCryptographicHash::hash(folder, QCryptographicHash::Sha256).toHex().left(16));
}

// What the process holds in memory, in KiB; -1 when it is gone.
qint64 ResidentKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Another program holding a key on the X server, as a player's other tools do.
class KeyHolder
{
public:
    KeyHolder(const QString& display, quint32 keySym)
    {
        m_connection = xcb_connect(display.toLocal8Bit().constData(), nullptr);
        if (xcb_connection_has_error(m_connection))
            return;
        const xcb_setup_t* setup = xcb_get_setup(m_connection);
        const xcb_window_t root = xcb_setup_roots_iterator(setup).data->root;
        const int count = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t* mapping = xcb_get_keyboard_mapping_reply(
            m_connection, xcb_get_keyboard_mapping(m_connection, setup->min_keycode, quint8(count)), nullptr);
        if (!mapping)
            return;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping);
        const int perCode = mapping->keysyms_per_keycode;
        for (int code = 0; code < count && !m_held; ++code) {
            if (syms[code * perCode] != keySym)
                continue;
            // Every lock state, as a hotkey program grabs it.
            m_held = true;
            for (const quint16 locks : {quint16(0), quint16(XCB_MOD_MASK_LOCK), quint16(XCB_MOD_MASK_2),
                                        quint16(XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2)}) {
                if (xcb_generic_error_t* error = xcb_request_check(
                        m_connection, xcb_grab_key_checked(m_connection, 1, root, locks,
                                                           xcb_keycode_t(setup->min_keycode + code),
                                                           XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC))) {
                    m_held = false;
                    std::free(error);
                }
            }
        }
        std::free(mapping);
    }
    ~KeyHolder() { Release(); }
    bool Held() const { return m_held; }
    // The program ends, and the key is free.
    void Release()
    {
        if (m_connection)
            xcb_disconnect(m_connection);
        m_connection = nullptr;
        m_held = false;
    }

private:
    xcb_connection_t* m_connection = nullptr;
    bool m_held = false;
};

class ProgramClientsTest : public PlayerSession
{
public:
    static void SetUpTestSuite() { StartDesktop(PrivateDesktop::Kind::ServerOnly); }
    static void TearDownTestSuite() { StopDesktop(); }

protected:
    // A visible window of any client that `accept` takes, 0 when none. (The
    // fixture's own finder leaves out its game window, whose id a later
    // client's window may reuse.)
    xcb_window_t AnyVisible(const std::function<bool(xcb_window_t)>& accept)
    {
        for (const xcb_window_t w : VisibleClientWindows()) {
            if (accept(w))
                return w;
        }
        return 0;
    }

    // A visible game window (over the work area) with this title, 0 when none.
    xcb_window_t GameWindowTitled(const QString& title)
    {
        return AnyVisible([&](xcb_window_t w) {
            return View().Name(w) == title && View().Geometry(w) == View().WorkArea();
        });
    }

    // Starts `client` as another client of the player who runs Client().
    bool StartBeside(ClientProcess& client, const ClientProcess::Options& options = {})
    {
        client.ShareHome(Client());
        return client.Start(Desktop().Display(), Platform().BaseUrl(), options);
    }

    // Clicks 登录 on the login window titled `title` until a game window of
    // that title shows (over the work area, or at `restored`).
    xcb_window_t LogInAs(const QString& title, const QRect& restored = {})
    {
        xcb_window_t game = 0;
        WaitFor(
            [&] {
                game = restored.isNull() ? GameWindowTitled(title) : AnyVisible([&](xcb_window_t w) {
                    return View().Name(w) == title && View().Geometry(w) == restored;
                });
                if (game)
                    return true;
                const xcb_window_t login = AnyVisible([&](xcb_window_t w) {
                    return View().Name(w) == title && View().Geometry(w).size() == kLoginSize;
                });
                if (login)
                    Desktop().Click(View().Geometry(login).topLeft() + QPoint(16 + 462, 18 + 242));
                return false;
            },
            kStartTimeoutMs);
        return game;
    }

    // What each game page found of the last login in its browser, oldest first.
    struct Report
    {
        QString local;
        QString cookie;
        QString now;
    };
    QList<Report> Reports()
    {
        QList<Report> reports;
        const QString start = QStringLiteral("GET /sv/storage?");
        for (const QString& line : Platform().RequestLog()) {
            if (!line.startsWith(start))
                continue;
            const QUrlQuery query(line.mid(start.size()).section(u' ', 0, 0));
            reports.append({query.queryItemValue(QStringLiteral("local"), QUrl::FullyDecoded),
                            query.queryItemValue(QStringLiteral("cookie"), QUrl::FullyDecoded),
                            query.queryItemValue(QStringLiteral("now"), QUrl::FullyDecoded)});
        }
        return reports;
    }
    bool WaitForReports(int count)
    {
        return WaitFor([&] { return Reports().size() >= count; }, kStartTimeoutMs);
    }

    // 关闭 on the topmost game window (they all stand over the work area), then 是.
    void ExitTopClient(ClientProcess& client)
    {
        ASSERT_TRUE(Desktop().Click(TitleButtonCentre(TitleButton::Close)));
        const xcb_window_t box = WaitForExitQuestion();
        ASSERT_NE(box, 0u) << Describe();
        ASSERT_NO_FATAL_FAILURE(AnswerQuestion(box, Answer::Yes));
        ASSERT_TRUE(client.WaitForExit(kTimeoutMs));
    }

    // 更多, then 系统设置, on the game window `game` (raised first: the clients'
    // windows stand over one another); the settings window that opens.
    xcb_window_t OpenSettings(xcb_window_t game, xcb_window_t openBefore = 0)
    {
        Desktop().Xdo({QStringLiteral("windowraise"), QString::number(game)});
        const QRect window = View().Geometry(game);
        // The 更多 button: 58 x 30, 203 from the right edge; its drop-down hangs
        // under it, and 系统设置 is the row below the two standard ones.
        const QRect more(window.right() + 1 - 203, window.y(), 58, 30);
        const QPoint menu(more.x() + more.width() / 2 - 53, more.bottom() + 1 - 3);
        xcb_window_t settings = 0;
        WaitFor([&] {
            settings = AnyVisible([&](xcb_window_t w) {
                return w != openBefore && View().Geometry(w).size() == QSize(429, 421);
            });
            if (settings)
                return true;
            Desktop().Click(more.center());
            // The drop-down (82 pixels wide) hangs under 更多 once it shows.
            if (WaitFor(
                    [&] {
                        return AnyVisible(
                            [&](xcb_window_t w) { return View().Geometry(w).topLeft() == menu; });
                    },
                    2000))
                Desktop().Click(menu + QPoint(41, 49 + 12));
            return false;
        });
        return settings;
    }

    // Where the settings page shows the two switches and 保存.
    static constexpr QPoint kAutoLogin{366, 90};
    static constexpr QPoint kSoundOff{366, 124};
    static constexpr QPoint kSave{147, 347};
    static constexpr QPoint kScreenshotsField{314, 206};

    // Whether the page is bright (gold) around `inPage`: a switch that is on, a button drawn.
    bool BrightAt(const QPoint& window, const QPoint& inPage)
    {
        const QRect around(SettingsPoint(window, inPage) - QPoint(3, 3), QSize(6, 6));
        return Pixels::Brightness(View().Grab(around)) > 130;
    }

    // Whether the screen shows a settings page with its values at `window` (the
    // window's top left). The page's place is white until it has loaded; the
    // page then shows, and takes clicks, before its values come: the dark
    // hotkey fields show their texts then.
    bool ShowsValues(const QPoint& window)
    {
        const QRect save(SettingsPoint(window, kSave) - QPoint(3, 3), QSize(6, 6));
        const QRect field(SettingsPoint(window, kScreenshotsField) - QPoint(40, 5), QSize(80, 10));
        const double text = Pixels::Brightness(View().Grab(field));
        return Pixels::IsGold(Pixels::Mean(View().Grab(save))) && text > 40 && text < 160;
    }

    // Once the page shows its values, clicks the switch, waits until it is on, then 保存.
    // One click only: a second one while a busy machine paints the first would
    // turn the switch off again.
    void TurnOnAndSave(xcb_window_t settings, const QPoint& toggle)
    {
        const QPoint window = View().Geometry(settings).topLeft();
        ASSERT_TRUE(WaitFor([&] { return ShowsValues(window); }, kStartTimeoutMs))
            << "the page did not show its values";
        ASSERT_TRUE(Desktop().Click(SettingsPoint(window, toggle)));
        ASSERT_TRUE(WaitFor([&] { return BrightAt(window, toggle); })) << "the switch did not turn on";
        ASSERT_TRUE(Desktop().Click(SettingsPoint(window, kSave)));
        ASSERT_TRUE(WaitFor([&] { return !View().IsViewable(settings); })) << "the settings window stayed";
    }

    // A point of the settings page (418 x 384, at (5, 30) of the window).
    static QPoint SettingsPoint(const QPoint& window, const QPoint& inPage)
    {
        return window + QPoint(5, 30) + inPage;
    }

    // A visible login window with this title, of any client.
    bool LoginWindowTitled(const QString& title)
    {
        return AnyVisible([&](xcb_window_t w) {
                   return View().Name(w) == title && View().Geometry(w).size() == kLoginSize;
               }) != 0;
    }
};

// The second client takes a web profile and a cache of its own and says which
// client it is in its title; a killed client's slot goes to the next start.
TEST_F(ProgramClientsTest, EachRunningClientHasAProfileOfItsOwn)
{
    ASSERT_NO_FATAL_FAILURE(StartClient());
    ASSERT_NE(WaitForLoginWindow(), 0u) << Describe();
    const QString second = kSecondTitle;

    ClientProcess other;
    ASSERT_TRUE(StartBeside(other));
    ASSERT_TRUE(WaitFor([&] { return LoginWindowTitled(second); }, kStartTimeoutMs))
        << other.OutputTail().toStdString();
    const QString profiles = Client().DataHome() + QStringLiteral("/VELT/QtWebEngine");
    EXPECT_TRUE(QFileInfo(profiles + QStringLiteral("/web")).isDir());
    EXPECT_TRUE(QFileInfo(profiles + QStringLiteral("/web2")).isDir());
    EXPECT_TRUE(WaitFor([&] {
        return QFileInfo(Client().Home() + QStringLiteral("/.cache/VELT-2")).isDir();
    })) << "no cache folder of the second client";

    // The first client dies: the next start takes its slot, and its login.
    Client().Kill();
    EXPECT_TRUE(WaitFor([&] { return !LoginWindowTitled(kTitle); }));
    ClientProcess third;
    third.ShareHome(other);
    ASSERT_TRUE(third.Start(Desktop().Display(), Platform().BaseUrl()));
    EXPECT_TRUE(WaitFor([&] { return LoginWindowTitled(kTitle); }, kStartTimeoutMs))
        << third.OutputTail().toStdString();
    EXPECT_TRUE(LoginWindowTitled(second));
    EXPECT_FALSE(QFileInfo(profiles + QStringLiteral("/web3")).exists());
}

// F10 from another program hides and shows every client, each keeping its own
// state, and still does once the client that grabbed it has ended.
TEST_F(ProgramClientsTest, TheBossKeyActsOnEveryClient)
{
    ASSERT_NO_FATAL_FAILURE(StartAndLogIn());
    const xcb_window_t first = GameWindow();
    const QString secondTitle = kSecondTitle;
    ClientProcess other;
    ASSERT_TRUE(StartBeside(other));
    const xcb_window_t second = LogInAs(secondTitle);
    ASSERT_NE(second, 0u) << other.OutputTail().toStdString();

    const auto pressF10 = [&] { Desktop().Xdo({QStringLiteral("key"), QStringLiteral("F10")}); };
    pressF10();
    EXPECT_TRUE(WaitFor([&] { return !View().IsViewable(first) && !View().IsViewable(second); }))
        << "F10 hid " << (View().IsViewable(first) ? "not the first" : "the first") << " and "
        << (View().IsViewable(second) ? "not the second" : "the second");
    pressF10();
    EXPECT_TRUE(WaitFor([&] { return View().IsViewable(first) && View().IsViewable(second); }))
        << "the second F10 showed " << (View().IsViewable(first) ? "the first" : "not the first") << " and "
        << (View().IsViewable(second) ? "the second" : "not the second");

    // The client holding the grab is killed; the other takes it over within a few seconds.
    Client().Kill();
    QElapsedTimer clock;
    clock.start();
    const bool hidden = WaitFor(
        [&] {
            if (!View().IsViewable(second))
                return true;
            pressF10();
            return WaitFor([&] { return !View().IsViewable(second); }, 1500);
        },
        kTimeoutMs);
    EXPECT_TRUE(hidden) << other.OutputTail().toStdString();
    EXPECT_LT(clock.elapsed(), 5000) << "F10 was taken over only after " << clock.elapsed() << " ms";
    EXPECT_TRUE(other.IsRunning());
}

// Without a runtime folder, another user plants sockets where the player's
// clients might look for one another in the shared /tmp: the clients neither
// connect to them nor obey them, and F10 still reaches both.
TEST_F(ProgramClientsTest, AnotherUsersSocketsAreNeitherFollowedNorObeyed)
{
    QTemporaryDir shared(QDir::tempPath() + QStringLiteral("/velquin-shared-XXXXXX"));
    ASSERT_TRUE(shared.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(shared.path()).constData(), 01777), 0);
    ClientProcess& first = PrepareClient();
    ASSERT_TRUE(first.MakeHome());
    // Anyone can work the names out: the user's number and the data folder's digest.
    const QString digest = RelayDigest(first);
    PlantedSockets planted(
        {shared.path() + QStringLiteral("/velquin-hotkeys-%1-%2").arg(kPlayer).arg(digest),
         shared.path() + QStringLiteral("/velquin-%1/velquin-hotkeys-%2").arg(kPlayer).arg(digest)});
    ASSERT_TRUE(planted.WaitUntilListening());

    ClientProcess::Options player;
    player.user = kPlayer;
    player.sharedTmp = shared.path();
    ASSERT_NO_FATAL_FAILURE(StartAndLogIn(player));
    const xcb_window_t firstGame = GameWindow();
    ClientProcess other;
    ASSERT_TRUE(StartBeside(other, player));
    const xcb_window_t second = LogInAs(kSecondTitle);
    ASSERT_NE(second, 0u) << other.OutputTail().toStdString();

    const auto shown = [&] {
        return std::string(View().IsViewable(firstGame) ? "first shown, " : "first hidden, ") +
               (View().IsViewable(second) ? "second shown\n" : "second hidden\n") + Describe() +
               other.OutputTail().toStdString();
    };
    Desktop().Key(QStringLiteral("F10"));
    EXPECT_TRUE(WaitFor([&] { return !View().IsViewable(firstGame) && !View().IsViewable(second); }))
        << "F10 did not hide both: " << shown();
    Desktop().Key(QStringLiteral("F10"));
    EXPECT_TRUE(WaitFor([&] { return View().IsViewable(firstGame) && View().IsViewable(second); }))
        << "F10 did not show both: " << shown();
    EXPECT_EQ(planted.Connections(), 0);
    EXPECT_TRUE(Client().IsRunning() && other.IsRunning());
}

// F10 held by another program when the game opens: with no tray and no key,
// the hide button only minimises; once the program lets F10 go, the client
// takes it within a few seconds.
TEST_F(ProgramClientsTest, TheBossKeyIsTakenOnceAnotherProgramLetsItGo)
{
    constexpr quint32 kF10 = 0xffc7;
    KeyHolder holder(Desktop().Display(), kF10);
    ASSERT_TRUE(holder.Held());
    ASSERT_NO_FATAL_FAILURE(StartAndLogIn());
    const xcb_window_t game = GameWindow();
    // No window manager here to minimise it: it stays on the screen.
    ASSERT_TRUE(Desktop().Click(TitleButtonCentre(TitleButton::Hide)));
    EXPECT_FALSE(WaitFor([&] { return !View().IsViewable(game); }, 2000)) << "hidden with no way back";

    holder.Release();
    QElapsedTimer clock;
    clock.start();
    const bool hidden = WaitFor([&] {
        Desktop().Key(QStringLiteral("F10"));
        return WaitFor([&] { return !View().IsViewable(game); }, 500);
    });
    EXPECT_TRUE(hidden) << Describe();
    EXPECT_LT(clock.elapsed(), 5000) << "F10 was taken only after " << clock.elapsed() << " ms";
}

// A program of the player's own writes without end into the leading
// client's relay socket: it is cut off, the client's memory stays flat, and
// F10 still works.
TEST_F(ProgramClientsTest, AFollowerThatFloodsTheLeaderIsCutOff)
{
    ASSERT_NO_FATAL_FAILURE(StartAndLogIn());
    const QByteArray name = QFile::encodeName(Client().Home() + QStringLiteral("/.runtime/velquin-hotkeys-") +
                                              RelayDigest(Client()));
    ASSERT_TRUE(WaitFor([&] { return QFileInfo::exists(QFile::decodeName(name)); })) << name.toStdString();
    const qint64 before = ResidentKiB(Client().Pid());

    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    ASSERT_EQ(::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    constexpr qint64 kFlood = qint64(256) << 20;
    const QByteArray chunk(1 << 16, 'x');
    qint64 sent = 0;
    bool cutOff = false;
    QElapsedTimer clock;
    clock.start();
    while (!cutOff && sent < kFlood && clock.elapsed() < kTimeoutMs) {
        const ssize_t n = ::send(socket, chunk.constData(), size_t(chunk.size()), MSG_NOSIGNAL);
        if (n > 0) {
            sent += n;
        } else if (errno == EAGAIN) {
            pollfd wait = {socket, POLLOUT, 0};
            ::poll(&wait, 1, 100);
        } else {
            cutOff = true;
        }
    }
    ::close(socket);
    EXPECT_TRUE(cutOff) << "still connected after " << sent << " bytes";
    const qint64 after = ResidentKiB(Client().Pid());
    EXPECT_LT(after - before, 64 * 1024)
        << "the client grew from " << before << " KiB to " << after << " KiB";

    Desktop().Key(QStringLiteral("F10"));
    EXPECT_TRUE(WaitFor([&] { return !GameViewable(); })) << Describe();
}

// A client opens its game window as the player left it: restored, not maximised.
TEST_F(ProgramClientsTest, AClientOpensItsWindowAsThePlayerLeftIt)
{
    ASSERT_NO_FATAL_FAILURE(StartAndLogIn());
    ASSERT_TRUE(Desktop().Click(TitleButtonCentre(TitleButton::MaxRestore)));
    ASSERT_TRUE(WaitFor([&] { return GameRect().size() == QSize(1000, 700); })) << Describe();
    const QRect left = GameRect();
    ASSERT_TRUE(Desktop().Click(TitleButtonCentre(TitleButton::Close)));
    const xcb_window_t box = WaitForExitQuestion();
    ASSERT_NE(box, 0u) << Describe();
    ASSERT_NO_FATAL_FAILURE(AnswerQuestion(box, Answer::Yes));
    ASSERT_TRUE(Client().WaitForExit(kTimeoutMs)) << Describe();
    EXPECT_EQ(Client().ExitCode(), 0);

    ClientProcess again;
    ASSERT_TRUE(StartBeside(again));
    EXPECT_NE(LogInAs(kTitle, left), 0u)
        << "no game window restored where it was left, at " << left.x() << "," << left.y() << "\nsettings:\n"
        << TestEnvironment::ReadFile(Client().DataHome() + QStringLiteral("/VELT/res/systemset.ini"))
               .toStdString()
        << "\n"
        << Describe();
}

// Two accounts side by side: neither client sees the other's cookie or local
// storage while they run, and each slot finds its own again after a restart.
TEST_F(ProgramClientsTest, EachClientKeepsItsOwnAccount)
{
    ASSERT_NO_FATAL_FAILURE(RestartPlatform({}));
    ASSERT_NO_FATAL_FAILURE(StartAndLogIn());
    ASSERT_TRUE(WaitForReports(1));
    const QString secondTitle = kSecondTitle;
    ClientProcess second;
    ASSERT_TRUE(StartBeside(second));
    ASSERT_NE(LogInAs(secondTitle), 0u) << second.OutputTail().toStdString();
    ASSERT_TRUE(WaitForReports(2));
    const QList<Report> first = Reports();
    for (const Report& r : first) {
        EXPECT_TRUE(r.local.isEmpty() && r.cookie.isEmpty())
            << r.local.toStdString() << " " << r.cookie.toStdString();
        EXPECT_FALSE(r.now.isEmpty());
    }
    ASSERT_NE(first[0].now, first[1].now);

    // The second one ends first, then the first.
    ASSERT_NO_FATAL_FAILURE(ExitTopClient(second));
    ASSERT_NO_FATAL_FAILURE(ExitTopClient(Client()));

    ClientProcess again;
    ASSERT_TRUE(StartBeside(again));
    ASSERT_NE(LogInAs(kTitle), 0u) << again.OutputTail().toStdString();
    ASSERT_TRUE(WaitForReports(3));
    ClientProcess againSecond;
    ASSERT_TRUE(StartBeside(againSecond));
    ASSERT_NE(LogInAs(secondTitle), 0u) << againSecond.OutputTail().toStdString();
    ASSERT_TRUE(WaitForReports(4));
    const QList<Report> later = Reports();
    EXPECT_EQ(later[2].local, first[0].now);
    EXPECT_EQ(later[2].cookie, first[0].now);
    EXPECT_EQ(later[3].local, first[1].now);
    EXPECT_EQ(later[3].cookie, first[1].now);
}

// Two clients started at the same moment on a fresh home both come up, and
// what first-run setup writes (the program copy, the launcher) is whole.
TEST_F(ProgramClientsTest, TwoClientsStartedAtOnceOnAFreshHomeBothComeUp)
{
    ClientProcess& first = PrepareClient();
    ASSERT_TRUE(first.MakeHome());
    ClientProcess second;
    second.ShareHome(first);
    ASSERT_NO_FATAL_FAILURE(StartClient());
    ASSERT_TRUE(second.Start(Desktop().Display(), Platform().BaseUrl()));
    EXPECT_TRUE(WaitFor([&] { return LoginWindowTitled(kTitle) && LoginWindowTitled(kSecondTitle); },
                        kStartTimeoutMs))
        << Describe() << second.OutputTail().toStdString();

    const QString copy = first.DataHome() + QStringLiteral("/VELT/velquin");
    const QByteArray program = TestEnvironment::ReadFile(ClientProcess::Program());
    EXPECT_TRUE(WaitFor([&] { return TestEnvironment::ReadFile(copy) == program; }))
        << "the program copy is not whole";
    const QString launcher = first.Home() + QStringLiteral("/Desktop/VELT《Solvane》.desktop");
    EXPECT_TRUE(WaitFor([&] {
        return TestEnvironment::ReadFile(launcher).contains("\nExec=" + QFile::encodeName(copy) + " 1\n");
    })) << TestEnvironment::ReadFile(launcher).toStdString();
    EXPECT_TRUE(Client().IsRunning() && second.IsRunning());
}

// Two clients' settings windows open at once; each player change is saved,
// and neither save undoes the other's.
TEST_F(ProgramClientsTest, TwoSettingsWindowsSaveWithoutUndoingEachOther)
{
    ClientProcess::Options extras;
    extras.extras = true;
    ASSERT_NO_FATAL_FAILURE(StartClient(extras));
    ASSERT_NO_FATAL_FAILURE(LogIn());
    const xcb_window_t first = GameWindow();
    ClientProcess second;
    ASSERT_TRUE(StartBeside(second, extras));
    const xcb_window_t secondGame = LogInAs(kSecondTitle);
    ASSERT_NE(secondGame, 0u);

    const xcb_window_t firstSettings = OpenSettings(first);
    ASSERT_NE(firstSettings, 0u) << Describe();
    // Moved aside, as a player would drag it, since the second opens over most of it.
    // Without a compositor, a window shows what was on the screen before until
    // it has painted, and the pages are read from the screen: the second page
    // is looked for once the first is no longer seen there. A window moved
    // while it centres itself goes back, so the move is made until it stays.
    const QPoint centred = View().Geometry(firstSettings).topLeft();
    ASSERT_TRUE(WaitFor([&] {
        Desktop().Xdo({QStringLiteral("windowmove"), QString::number(firstSettings), QStringLiteral("0"),
                       QStringLiteral("0")});
        return !WaitFor([&] { return View().Geometry(firstSettings).topLeft() != QPoint(0, 0); }, 2500);
    })) << Describe();
    ASSERT_TRUE(WaitFor([&] { return !ShowsValues(centred); })) << Describe();
    const xcb_window_t secondSettings = OpenSettings(secondGame, firstSettings);
    ASSERT_NE(secondSettings, 0u) << Describe();
    ASSERT_NE(firstSettings, secondSettings);
    // The second turns 关闭声音 on and saves; then the first turns 自动登录 on and saves.
    ASSERT_NO_FATAL_FAILURE(TurnOnAndSave(secondSettings, kSoundOff));
    Desktop().Xdo({QStringLiteral("windowraise"), QString::number(firstSettings)});
    ASSERT_NO_FATAL_FAILURE(TurnOnAndSave(firstSettings, kAutoLogin));

    const QByteArray settings =
        TestEnvironment::ReadFile(Client().DataHome() + QStringLiteral("/VELT/res/systemset.ini"));
    EXPECT_TRUE(settings.contains("soundoff=1") && settings.contains("autologin=1"))
        << settings.toStdString();
}
// Under openbox with a tint2 panel, whose taskbar cuts long titles.
class ProgramClientsPanelTest : public ProgramClientsTest
{
public:
    static void SetUpTestSuite() { StartDesktop(PrivateDesktop::Kind::Openbox); }
    static void TearDownTestSuite() { StopDesktop(); }

protected:
    // Brings game window `game` (with its own windows) above the other client's
    // game window `other`, as a click on its taskbar entry does.
    bool BringForward(xcb_window_t game, xcb_window_t other)
    {
        return WaitFor([&] {
            Desktop().Xdo({QStringLiteral("windowactivate"), QString::number(game)});
            return WaitFor(
                [&] {
                    const QList<quint32> order = View().Numbers(View().Root(), "_NET_CLIENT_LIST_STACKING");
                    return order.indexOf(game) > order.indexOf(other);
                },
                2000);
        });
    }

    // The server button of game window `game`'s strip (where the deployment
    // shows it: 58 x 30, 435 from the right edge); the server window that opens.
    xcb_window_t OpenServers(xcb_window_t game, const QList<xcb_window_t>& openBefore)
    {
        const QRect window = View().Geometry(game);
        const QPoint button(window.right() + 1 - 435 + 29, window.y() + 15);
        const auto opened = [&] {
            return AnyVisible([&](xcb_window_t w) {
                return !openBefore.contains(w) && View().Geometry(w).size() == QSize(430, 414);
            });
        };
        xcb_window_t servers = 0;
        WaitFor([&] {
            Desktop().Click(button);
            return WaitFor([&] { return (servers = opened()) != 0; }, 3000);
        });
        return servers;
    }

    // 关闭 on the game window in front: its exit question, titled `title`.
    xcb_window_t AskToExit(const QString& title)
    {
        xcb_window_t question = 0;
        WaitFor([&] {
            Desktop().Click(TitleButtonCentre(TitleButton::Close));
            return WaitFor(
                [&] {
                    return (question = AnyVisible([&](xcb_window_t w) { return View().Name(w) == title; }));
                },
                3000);
        });
        return question;
    }

    std::string Entries(const QList<xcb_window_t>& entries)
    {
        QStringList names;
        for (const xcb_window_t entry : entries)
            names << QStringLiteral("\"%1\"").arg(View().Name(entry));
        return names.join(QStringLiteral(", ")).toStdString();
    }
};

// Two clients, each with its settings window, its server window and its exit
// question open: the taskbar shows one entry per client, and the second's
// number shows where the panel cuts its title. The second client's windows
// stand beside the first's; the questions can be closed, not minimised.
TEST_F(ProgramClientsPanelTest, OneTaskbarEntryPerClientWhateverIsOpen)
{
    ClientProcess::Options extras;
    extras.extras = true;
    ASSERT_NO_FATAL_FAILURE(StartClient(extras));
    ASSERT_NO_FATAL_FAILURE(LogIn());
    const xcb_window_t first = GameWindow();
    ClientProcess second;
    ASSERT_TRUE(StartBeside(second, extras));
    const xcb_window_t secondGame = LogInAs(kSecondTitle);
    ASSERT_NE(secondGame, 0u) << second.OutputTail().toStdString();

    QList<xcb_window_t> open;
    for (const xcb_window_t game : {first, secondGame}) {
        ASSERT_TRUE(BringForward(game, game == first ? secondGame : first)) << Describe();
        const xcb_window_t settings = OpenSettings(game, open.value(0));
        ASSERT_NE(settings, 0u) << Describe();
        ASSERT_EQ(View().Name(settings), View().Name(game)) << "the settings of the other client opened";
        open << settings;
        const xcb_window_t servers = OpenServers(game, open);
        ASSERT_NE(servers, 0u) << Describe();
        open << servers;
    }
    EXPECT_NE(View().Geometry(open[0]).topLeft(), View().Geometry(open[2]).topLeft())
        << "the second client's settings window opened over the first's";
    ASSERT_TRUE(BringForward(first, secondGame)) << Describe();
    const xcb_window_t firstQuestion = AskToExit(QStringLiteral("关闭提示"));
    ASSERT_NE(firstQuestion, 0u) << Describe();
    ASSERT_TRUE(BringForward(secondGame, first)) << Describe();
    const xcb_window_t secondQuestion = AskToExit(QStringLiteral("(2) 关闭提示"));
    ASSERT_NE(secondQuestion, 0u) << Describe();

    QList<xcb_window_t> entries;
    EXPECT_TRUE(WaitFor([&] {
        entries = Desktop().TaskbarEntries();
        return entries.size() == 2 && entries.contains(first) && entries.contains(secondGame);
    })) << "taskbar entries: "
        << Entries(entries);
    // tint2 cuts "(2) Solvane极速登录器" to about its first ten characters.
    EXPECT_EQ(View().Name(first), kTitle);
    EXPECT_TRUE(View().Name(secondGame).left(8).contains(QStringLiteral("(2)")))
        << View().Name(secondGame).toStdString();
    for (const xcb_window_t question : {firstQuestion, secondQuestion}) {
        // Openbox keeps a minimise button on every dialog whatever it asks
        // ("dont let mwm hints kill any buttons"); the question asks other
        // window managers for its close button alone, and openbox gives it no
        // maximise button.
        const QStringList actions =
            View().AtomNames(question, "_NET_WM_ALLOWED_ACTIONS").value_or(QStringList());
        EXPECT_TRUE(actions.contains(QStringLiteral("_NET_WM_ACTION_CLOSE")) &&
                    !actions.contains(QStringLiteral("_NET_WM_ACTION_MAXIMIZE_HORZ")))
            << actions.join(u' ').toStdString();
        // Motif hints: flags, functions (resize 2, move 4, minimise 8, maximise 16, close 32).
        const QList<quint32> motif = View().Numbers(question, "_MOTIF_WM_HINTS");
        ASSERT_GE(motif.size(), 2);
        EXPECT_TRUE((motif[0] & 1) && (motif[1] & 32) && !(motif[1] & (1 | 8 | 16))) << motif[1];
    }
}
} // namespace
