// Several clients of one player at once, each with an account of its own:
// build/velquin started two and three times over one home, on a bare X server.
#include "PlayerSession.h"

#include <QDir>
#include <QFileInfo>

namespace {
class ProgramClientsTest : public PlayerSession
{
public:
    static void SetUpTestSuite() { StartDesktop(PrivateDesktop::Kind::ServerOnly); }
    static void TearDownTestSuite() { StopDesktop(); }

protected:
    // A visible login window with this title, of any client.
    bool LoginWindowTitled(const QString& title)
    {
        const std::optional<xcb_window_t> found = FindVisibleWindow([&](xcb_window_t w) {
            return View().Name(w) == title && View().Geometry(w).size() == kLoginSize;
        });
        return found.has_value();
    }
};

// The second client takes a web profile and a cache of its own and says which
// client it is in its title; a killed client's slot goes to the next start.
TEST_F(ProgramClientsTest, EachRunningClientHasAProfileOfItsOwn)
{
    ASSERT_NO_FATAL_FAILURE(StartClient());
    ASSERT_NE(WaitForLoginWindow(), 0u) << Describe();
    const QString second = kTitle + QStringLiteral(" (2)");

    ClientProcess other;
    other.ShareHome(Client());
    ASSERT_TRUE(other.Start(Desktop().Display(), Platform().BaseUrl()));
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
} // namespace
