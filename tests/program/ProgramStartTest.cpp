// Starting the client: without a display it says so and ends; on a brand-new
// X server it comes up however the server's first clients come and go.
#include "ClientProcess.h"
#include "DemoPlatform.h"
#include "PrivateDesktop.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include "TestEnvironment.h"

#include <dirent.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {
constexpr int kTimeoutMs = 90000;

// A display number no server answers on: no socket file, no lock file, no
// abstract socket.
QString UnusedDisplay()
{
    QFile sockets(QStringLiteral("/proc/net/unix"));
    const QString table =
        sockets.open(QIODevice::ReadOnly) ? QString::fromLatin1(sockets.readAll()) : QString();
    for (int n = 77; n < 200; ++n) {
        const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(n);
        if (!QFile::exists(socket) && !QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)) &&
            !table.contains(socket + u'\n'))
            return QStringLiteral(":%1").arg(n);
    }
    return QString();
}

TEST(ProgramStartTest, WithoutADisplayItSaysSoAndEnds)
{
    const QString display = UnusedDisplay();
    ASSERT_FALSE(display.isEmpty());
    ClientProcess client;
    ASSERT_TRUE(client.Start(display, QStringLiteral("http://127.0.0.1:9")));
    ASSERT_TRUE(client.WaitForExit(kTimeoutMs));
    EXPECT_EQ(client.ExitCode(), 1) << client.HowItEnded().toStdString() << "\n"
                                    << client.Output().toStdString();
    EXPECT_TRUE(client.Output().contains(QStringLiteral("no X display"))) << client.Output().toStdString();
}

// Xvfb resets when its last client leaves: a client that looks at the display
// and lets go before it opens its windows may find the server resetting. Each
// run is a fresh server that no one else has touched; the test itself first
// connects once the client asked for its login page, and so holds a window.
TEST(ProgramStartTest, ComesUpOnAFreshXServerEveryTime)
{
    DemoPlatform platform;
    ASSERT_TRUE(platform.Start());
    const QString loginPage = QStringLiteral("GET /guest/c/sv/login.php");
    constexpr int kRuns = 10;
    for (int run = 1; run <= kRuns; ++run) {
        PrivateDesktop server(PrivateDesktop::Kind::ServerOnly);
        QString error;
        ASSERT_TRUE(server.Start(&error)) << error.toStdString();
        ClientProcess client;
        const int pagesBefore = platform.CountRequests(loginPage);
        ASSERT_TRUE(client.Start(server.Display(), platform.BaseUrl()));
        const bool asked = QTest::qWaitFor(
            [&] { return platform.CountRequests(loginPage) > pagesBefore || !client.IsRunning(); },
            kTimeoutMs);
        ASSERT_TRUE(client.IsRunning())
            << "run " << run << ": the client ended, " << client.HowItEnded().toStdString() << "\n"
            << client.OutputTail().toStdString();
        ASSERT_TRUE(asked) << "run " << run << ": no login page asked for\n"
                           << client.OutputTail().toStdString();

        DisplayView& view = server.View();
        ASSERT_TRUE(view.IsOpen());
        const bool loginShown = QTest::qWaitFor(
            [&] {
                for (xcb_window_t w : view.TopLevels()) {
                    if (view.ClassName(w) == QStringLiteral("velquin") && view.IsViewable(w) &&
                        view.Name(w) == QStringLiteral("Solvane极速登录器") &&
                        view.Geometry(w).size() == QSize(640, 414))
                        return true;
                }
                return !client.IsRunning();
            },
            kTimeoutMs);
        EXPECT_TRUE(loginShown && client.IsRunning())
            << "run " << run << ": no visible login window; the client: " << client.HowItEnded().toStdString()
            << "\n"
            << client.OutputTail().toStdString();
        client.Kill();
    }
}

// Entries of a folder as the system names them, bytes and all.
QList<QByteArray> RawEntries(const QByteArray& folder)
{
    QList<QByteArray> names;
    if (DIR* listing = ::opendir(folder.constData())) {
        while (const dirent* entry = ::readdir(listing)) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..")
                names << name;
        }
        ::closedir(listing);
    }
    return names;
}

// A HOME whose bytes are not UTF-8 would send every file to a folder of
// another name: the client says so, in a message box where there is a
// display, ends with 1 and writes nothing anywhere.
TEST(ProgramStartTest, AHomeThatIsNotUtf8IsRefusedAndNothingIsWritten)
{
    PrivateDesktop server(PrivateDesktop::Kind::ServerOnly);
    QString error;
    ASSERT_TRUE(server.Start(&error)) << error.toStdString();
    for (const bool withDisplay : {false, true}) {
        SCOPED_TRACE(withDisplay ? "with a display" : "without a display");
        QTemporaryDir base(TestEnvironment::Home() + QStringLiteral("/base-XXXXXX"));
        const QByteArray home = QFile::encodeName(base.path()) + "/player\xff";
        ASSERT_EQ(::mkdir(home.constData(), 0755), 0);
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                           QStringLiteral("unix:path=/nonexistent/bus"));
        environment.insert(QStringLiteral("DISPLAY"), withDisplay ? server.Display() : UnusedDisplay());
        QProcess client;
        client.setProcessEnvironment(environment);
        // The byte goes in through the shell: a process environment of texts cannot carry it.
        client.start(QStringLiteral("/bin/sh"),
                     {QStringLiteral("-c"), QStringLiteral("HOME=\"$1/player$(printf '\\377')\" exec \"$2\""),
                      QStringLiteral("sh"), base.path(), ClientProcess::Program()});
        ASSERT_TRUE(client.waitForStarted(10000));
        if (withDisplay) {
            DisplayView& view = server.View();
            const bool boxShown = QTest::qWaitFor(
                [&] {
                    for (xcb_window_t w : view.TopLevels()) {
                        if (view.IsViewable(w) && view.Name(w) == QStringLiteral("Solvane极速登录器"))
                            return true;
                    }
                    return client.state() == QProcess::NotRunning;
                },
                kTimeoutMs);
            EXPECT_TRUE(boxShown && client.state() == QProcess::Running)
                << client.readAllStandardError().toStdString();
            server.Xdo({QStringLiteral("key"), QStringLiteral("Return")});
        }
        ASSERT_TRUE(client.waitForFinished(kTimeoutMs));
        EXPECT_EQ(client.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(client.exitCode(), 1);
        const QString said = QString::fromLocal8Bit(client.readAllStandardError());
        EXPECT_TRUE(said.contains(QStringLiteral("HOME holds bytes that are not UTF-8")))
            << said.toStdString();
        EXPECT_EQ(RawEntries(QFile::encodeName(base.path())), QList<QByteArray>{"player\xff"});
        EXPECT_TRUE(RawEntries(home).isEmpty());
    }
}
} // namespace
