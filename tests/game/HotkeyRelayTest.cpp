// Clients sharing the global hotkeys through the relay's local socket.
#include "game/HotkeyRelay.h"

#include "TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
using Command = HotkeyRelay::Command;
constexpr int kWaitMs = 3000;
constexpr uid_t kOtherUser = 4242;

sockaddr_un AddressOf(const QString& path, socklen_t* length)
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    *length = socklen_t(offsetof(sockaddr_un, sun_path) + name.size() + 1);
    return address;
}

// A follower of the same process, made to try again whenever it asks.
struct Follower
{
    Follower()
    {
        QObject::connect(&relay, &HotkeyRelay::LeaderGone, &relay, [this] { relay.Follow(); });
        relay.Follow();
    }
    HotkeyRelay relay;
};

// When the leader ends, its followers are told to try the grab themselves;
// until then they hear what it passes.
TEST(HotkeyRelayTest, FollowersHearTheLeaderAndWhenItEnds)
{
    auto leader = std::make_unique<HotkeyRelay>();
    leader->Lead();
    HotkeyRelay follower;
    QSignalSpy passed(&follower, &HotkeyRelay::Passed);
    QSignalSpy gone(&follower, &HotkeyRelay::LeaderGone);
    follower.Follow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return follower.IsFollowing(); }, kWaitMs));
    // The leader takes the connection on its own loop: pressed until it has.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            leader->Pass(Command::Hide);
            return passed.wait(50);
        },
        kWaitMs));
    EXPECT_EQ(passed.first().first().value<Command>(), Command::Hide);
    leader.reset();
    EXPECT_TRUE(gone.wait(kWaitMs));
    EXPECT_FALSE(follower.IsFollowing());
}

// Without a leader, a follower keeps trying for as long as it runs, but a
// socket that takes each connection only to close it costs a few a second.
TEST(HotkeyRelayTest, ALeaderThatHangsUpIsTriedAFewTimesASecond)
{
    QLocalServer closer;
    QLocalServer::removeServer(HotkeyRelay::ServerName());
    ASSERT_TRUE(closer.listen(HotkeyRelay::ServerName()));
    int connections = 0;
    QObject::connect(&closer, &QLocalServer::newConnection, [&] {
        while (QLocalSocket* socket = closer.nextPendingConnection()) {
            ++connections;
            socket->abort();
            socket->deleteLater();
        }
    });
    Follower follower;
    QTest::qWait(4000);
    // 100, 200, 400, 800, 1600 ms apart: six in four seconds.
    EXPECT_GE(connections, 3);
    EXPECT_LE(connections, 8);

    // Once a leader listens there, the next try finds it.
    closer.close();
    HotkeyRelay leader;
    leader.Lead();
    EXPECT_TRUE(QTest::qWaitFor([&] { return follower.relay.IsFollowing(); },
                                HotkeyRelay::kLongestPauseMs + kWaitMs));
}

// A leader with no private folder for its socket says so once, keeps trying,
// and listens as soon as the folder is fit.
TEST(HotkeyRelayTest, ALeaderThatCannotListenSaysSoOnceAndKeepsTrying)
{
    QTemporaryDir root;
    const QString runtime = root.path() + QStringLiteral("/runtime");
    ASSERT_TRUE(QDir().mkpath(runtime));
    ASSERT_EQ(::chmod(QFile::encodeName(runtime).constData(), 0755), 0);
    // Where the other folders would be, files that no client can use.
    const QString tmp = root.path() + QStringLiteral("/tmp");
    const QString cache = root.path() + QStringLiteral("/cache");
    QDir().mkpath(tmp);
    QDir().mkpath(cache);
    TestEnvironment::WriteFile(tmp + QStringLiteral("/velquin-%1").arg(::getuid()), "x");
    TestEnvironment::WriteFile(cache + QStringLiteral("/velquin-") + QSysInfo::machineHostName(), "x");
    const QList<QByteArray> names = {"XDG_RUNTIME_DIR", "TMPDIR", "XDG_CACHE_HOME"};
    QList<QByteArray> saved;
    for (const QByteArray& name : names)
        saved << qgetenv(name.constData());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    qputenv("TMPDIR", QFile::encodeName(tmp));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));

    static QStringList s_warnings;
    s_warnings.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& text) {
            if (QByteArray(context.category) == "velquin.relay")
                s_warnings << text;
        });
    HotkeyRelay leader;
    QObject::connect(&leader, &HotkeyRelay::LeaderGone, &leader, [&] { leader.Lead(); });
    leader.Lead();
    QTest::qWait(2000);
    EXPECT_EQ(s_warnings.size(), 1) << s_warnings.join(u'\n').toStdString();
    EXPECT_TRUE(s_warnings.value(0).contains(runtime)) << s_warnings.value(0).toStdString();

    ASSERT_EQ(::chmod(QFile::encodeName(runtime).constData(), 0700), 0);
    Follower follower;
    EXPECT_TRUE(QTest::qWaitFor([&] { return follower.relay.IsFollowing(); },
                                HotkeyRelay::kLongestPauseMs + kWaitMs));
    qInstallMessageHandler(previous);
    for (qsizetype i = 0; i < names.size(); ++i)
        qputenv(names[i].constData(), saved[i]);
}

// Followers send nothing: one that does is cut off, however much it has to
// send, and the leader holds none of it. One that sends nothing stays.
TEST(HotkeyRelayTest, AFollowerThatSendsIsCutOff)
{
    HotkeyRelay leader;
    leader.Lead();
    socklen_t length = 0;
    const sockaddr_un address = AddressOf(HotkeyRelay::ServerName(), &length);
    struct Case
    {
        const char* name;
        qint64 bytes;
        bool cutOff;
    };
    const Case cases[] = {
        {"nothing", 0, false},
        {"one byte", 1, true},
        {"a flood", qint64(1) << 30, true},
    };
    for (const Case& c : cases) {
        const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ASSERT_EQ(::connect(socket, reinterpret_cast<const sockaddr*>(&address), length), 0) << c.name;
        const QByteArray chunk(64 * 1024, 'x');
        qint64 sent = 0;
        bool ended = false;
        QElapsedTimer clock;
        clock.start();
        while (!ended && clock.elapsed() < kWaitMs) {
            if (sent < c.bytes) {
                const ssize_t n = ::send(socket, chunk.constData(),
                                         size_t(qMin<qint64>(chunk.size(), c.bytes - sent)), MSG_NOSIGNAL);
                if (n > 0)
                    sent += n;
                else if (errno != EAGAIN)
                    ended = true;
            }
            QTest::qWait(5);
            leader.Pass(Command::Refresh);
            char byte = 0;
            while (::recv(socket, &byte, 1, 0) == 1)
                ;
            ended = ended || ::recv(socket, &byte, 1, MSG_PEEK) == 0;
        }
        EXPECT_EQ(ended, c.cutOff) << c.name;
        // What the kernel's buffers hold, not more: the leader stopped reading.
        EXPECT_LT(sent, 16 * 1024 * 1024) << c.name;
        ::close(socket);
    }
}

// A process of another user at the socket's name is neither followed nor
// obeyed, and a follower of another user hears nothing from the leader.
class HotkeyRelayOtherUserTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        if (m_child > 0) {
            ::kill(m_child, SIGKILL);
            ::waitpid(m_child, nullptr, 0);
        }
    }
    // Runs `work` as the other user in a child process, in the folder `where`
    // (entered first: the folders above it are closed to that user); its exit
    // code is the result.
    void RunAsOtherUser(const std::function<int()>& work, const QByteArray& where = "/")
    {
        m_child = ::fork();
        ASSERT_GE(m_child, 0);
        if (m_child == 0) {
            if (::chdir(where.constData()) != 0 || ::setgid(kOtherUser) != 0 || ::setuid(kOtherUser) != 0)
                ::_exit(100);
            ::_exit(work());
        }
    }
    // The child's exit code, -1 when it did not end in time.
    int WaitForChild(int timeoutMs)
    {
        QElapsedTimer clock;
        clock.start();
        int status = 0;
        while (clock.elapsed() < timeoutMs) {
            if (::waitpid(m_child, &status, WNOHANG) == m_child) {
                m_child = 0;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            QTest::qWait(20);
        }
        return -1;
    }

    pid_t m_child = 0;
};

TEST_F(HotkeyRelayOtherUserTest, ALeaderOfAnotherUserIsNotFollowed)
{
    // Bound here, listening as the other user: the kernel names the user that listens.
    socklen_t length = 0;
    const QString name = HotkeyRelay::ServerName();
    QFile::remove(name);
    const sockaddr_un address = AddressOf(name, &length);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), length), 0);
    RunAsOtherUser([listener] {
        if (::listen(listener, 8) != 0)
            return 1;
        for (;;) {
            const int socket = ::accept(listener, nullptr, nullptr);
            (void)!::write(socket, "hhhh", 4);
        }
    });
    ::close(listener);
    QTest::qWait(200);
    Follower follower;
    QSignalSpy passed(&follower.relay, &HotkeyRelay::Passed);
    QTest::qWait(2000);
    EXPECT_EQ(passed.count(), 0);
    EXPECT_FALSE(follower.relay.IsFollowing());
    QFile::remove(name);
}

TEST_F(HotkeyRelayOtherUserTest, AFollowerOfAnotherUserHearsNothing)
{
    HotkeyRelay leader;
    leader.Lead();
    // The other user is let through the folder's and the socket's modes: only the leader's own check is left.
    const QString name = HotkeyRelay::ServerName();
    const QByteArray folder = QFile::encodeName(QFileInfo(name).path());
    struct stat before = {};
    ASSERT_EQ(::stat(folder.constData(), &before), 0);
    ::chmod(folder.constData(), 0711);
    ::chmod(QFile::encodeName(name).constData(), 0777);
    RunAsOtherUser(
        [name] {
            socklen_t length = 0;
            const sockaddr_un address = AddressOf(QFileInfo(name).fileName(), &length);
            const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), length) != 0)
                return 2;
            pollfd wait = {socket, POLLIN, 0};
            if (::poll(&wait, 1, 2000) != 1)
                return 3;
            char byte = 0;
            return ::read(socket, &byte, 1) == 0 ? 0 : 1;
        },
        folder);
    int result = -1;
    QElapsedTimer clock;
    clock.start();
    while (result < 0 && clock.elapsed() < kWaitMs) {
        leader.Pass(Command::Hide);
        result = WaitForChild(100);
    }
    ::chmod(folder.constData(), before.st_mode & 07777);
    EXPECT_EQ(result, 0)
        << "1: the other user heard a press; 2: could not connect; 3: neither heard nor cut off";
}
} // namespace
