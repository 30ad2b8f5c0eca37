// The folder for local sockets that no other user may plant into or reach.
#include "platform/PrivateFolder.h"

#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <cstddef>
#include <cstring>
#include <functional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// A uid other than the test's own; the chown and setuid calls that use it need the privilege to
// change ownership and identity.
constexpr uid_t kOtherUser = 4242;

// Each test gets a fresh root holding a sticky, world-writable tmp, with TMPDIR and XDG_CACHE_HOME
// pointed inside it. The three variables are saved and restored in TearDown; the runtime variable
// is set or unset by the tests themselves.
class PrivateFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        // A shared temporary folder like /tmp: anyone may create names in it.
        m_tmp = m_root.path() + QStringLiteral("/tmp");
        ASSERT_TRUE(QDir().mkpath(m_tmp));
        ::chmod(QFile::encodeName(m_tmp).constData(), 01777);
        m_savedTmp = qgetenv("TMPDIR");
        m_savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        m_savedCache = qgetenv("XDG_CACHE_HOME");
        qputenv("TMPDIR", QFile::encodeName(m_tmp));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_root.path() + QStringLiteral("/cache")));
    }
    void TearDown() override
    {
        qputenv("TMPDIR", m_savedTmp);
        qputenv("XDG_RUNTIME_DIR", m_savedRuntime);
        qputenv("XDG_CACHE_HOME", m_savedCache);
    }

    // The temp fallback is named by uid: uid 1000 gives "<tmp>/velquin-1000".
    QString Own() const { return m_tmp + QStringLiteral("/velquin-%1").arg(::getuid()); }
    QString InCache() const
    {
        // The cache fallback is named by host name.
        return m_root.path() + QStringLiteral("/cache/velquin-") + QSysInfo::machineHostName();
    }

    QTemporaryDir m_root;
    QString m_tmp;
    QByteArray m_savedTmp;
    QByteArray m_savedRuntime;
    QByteArray m_savedCache;
};

int Mode(const QString& path)
{
    struct stat status = {};
    // lstat, so a link reports its own mode, not its target's. Bits 07777 include setuid, setgid
    // and sticky, and a missing path gives -1.
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 07777) : -1;
}

// $XDG_RUNTIME_DIR only when it is a real folder of this user's, closed to others.
TEST_F(PrivateFolderTest, TheRuntimeFolderIsUsedOnlyWhenItIsPrivate)
{
    const QString runtime = m_root.path() + QStringLiteral("/runtime");
    const QString target = m_root.path() + QStringLiteral("/target");
    struct Case
    {
        const char* name;
        int mode;
        uid_t owner;
        bool link;
        bool used;
    };
    // Only an own, non-link folder with mode exactly 0700 is used; even group search (0710)
    // rejects it.
    const Case cases[] = {
        {"mode 0700, own", 0700, ::getuid(), false, true},
        {"mode 0710", 0710, ::getuid(), false, false},
        {"mode 0755", 0755, ::getuid(), false, false},
        {"another user's", 0700, kOtherUser, false, false},
        {"a link to a private folder", 0700, ::getuid(), true, false},
    };
    for (const Case& c : cases) {
        QDir(runtime).removeRecursively();
        // The runtime path may be left as a link or a folder from the case before, so both kinds
        // are removed.
        QFile::remove(runtime);
        QDir(target).removeRecursively();
        QDir(Own()).removeRecursively();
        const QString made = c.link ? target : runtime;
        ASSERT_TRUE(QDir().mkpath(made));
        ::chmod(QFile::encodeName(made).constData(), mode_t(c.mode));
        // A gid of -1 leaves the group unchanged.
        ASSERT_EQ(::chown(QFile::encodeName(made).constData(), c.owner, gid_t(-1)), 0);
        if (c.link) {
            ASSERT_TRUE(QFile::link(target, runtime));
        }
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        QString problem;
        const QString folder = PrivateFolder::ForSockets(QStringLiteral("velquin"), &problem);
        EXPECT_EQ(folder, c.used ? runtime : Own()) << c.name << ": " << problem.toStdString();
        if (!c.used) {
            // When the runtime folder is rejected, the fallback is made with mode 0700.
            EXPECT_EQ(Mode(Own()), 0700) << c.name;
        }
    }
}

// Without a usable runtime folder: "<temp>/velquin-<uid>", made 0700; when
// someone else made it first or left it open, a folder in the player's cache.
TEST_F(PrivateFolderTest, TheOwnFolderIsMadePrivateAndCheckedBeforeUse)
{
    qunsetenv("XDG_RUNTIME_DIR");
    const QString elsewhere = m_root.path() + QStringLiteral("/elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ::chmod(QFile::encodeName(elsewhere).constData(), 0700);
    struct Case
    {
        const char* name;
        std::function<void()> plant;
        bool used;
    };
    const Case cases[] = {
        {"missing: made", [] {}, true},
        {"left by an earlier run", [&] { ::mkdir(QFile::encodeName(Own()).constData(), 0700); }, true},
        {"open to the group",
         [&] {
             ::mkdir(QFile::encodeName(Own()).constData(), 0700);
             ::chmod(QFile::encodeName(Own()).constData(), 0770);
         },
         false},
        {"made by another user",
         [&] {
             ::mkdir(QFile::encodeName(Own()).constData(), 0700);
             // ASSERT is allowed here because the lambda returns void.
             ASSERT_EQ(::chown(QFile::encodeName(Own()).constData(), kOtherUser, kOtherUser), 0);
         },
         false},
        {"a link to a private folder", [&] { QFile::link(elsewhere, Own()); }, false},
        {"a file", [&] { TestEnvironment::WriteFile(Own(), "x"); }, false},
    };
    for (const Case& c : cases) {
        // The path is removed both as a file or link and as a folder, since the cases leave
        // either.
        QFile::remove(Own());
        QDir(Own()).removeRecursively();
        QDir(InCache()).removeRecursively();
        c.plant();
        QString problem;
        const QString folder = PrivateFolder::ForSockets(QStringLiteral("velquin"), &problem);
        const QString expected = c.used ? Own() : InCache();
        EXPECT_EQ(folder, expected) << c.name << ": " << problem.toStdString();
        // Whichever folder is chosen ends up with mode 0700.
        EXPECT_EQ(Mode(expected), 0700) << c.name;
    }

    // Both taken: none, and the reasons name both.
    ASSERT_EQ(::chmod(QFile::encodeName(InCache()).constData(), 0755), 0);
    QString problem;
    EXPECT_TRUE(PrivateFolder::ForSockets(QStringLiteral("velquin"), &problem).isEmpty());
    EXPECT_TRUE(problem.contains(Own()) && problem.contains(InCache())) << problem.toStdString();
}

// The peer's user comes from the kernel: a listener of another user is told apart.
TEST(PrivateFolderPeerTest, ThePeersUserIsChecked)
{
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    // Both ends belong to this process, so the peer is the same user.
    EXPECT_TRUE(PrivateFolder::PeerIsThisUser(pair[0]));
    ::close(pair[0]);
    ::close(pair[1]);

    // An abstract name: no folder's mode stands in the way of the other user.
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray name = "velquin-peer-test-" + QByteArray::number(::getpid());
    // The address was zeroed, so copying at offset 1 leaves a leading zero byte, which makes the
    // name abstract. The length then counts only the bytes used, with no terminator.
    std::memcpy(address.sun_path + 1, name.constData(), size_t(name.size()));
    const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    int ready[2];
    // The pipe lets the child say it is listening, so connect() cannot run before bind().
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group is dropped first, because after setuid the process may no longer change it;
        // exit codes 2 and 3 tell the failures apart.
        if (::setgid(kOtherUser) != 0 || ::setuid(kOtherUser) != 0)
            ::_exit(2);
        const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(listener, 1) != 0)
            ::_exit(3);
        (void)!::write(ready[1], "r", 1);
        ::accept(listener, nullptr, nullptr);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char byte = 0;
    // This blocks until the child writes its byte.
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(::connect(socket, reinterpret_cast<sockaddr*>(&address), length), 0);
    // The kernel reports the listener's credentials, which are the other user's.
    EXPECT_FALSE(PrivateFolder::PeerIsThisUser(socket));
    ::close(socket);
    ::close(ready[0]);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}
} // namespace
