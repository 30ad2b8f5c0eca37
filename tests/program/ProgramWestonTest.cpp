// The client in a real Wayland compositor, as players of today's desktops
// run it: weston (headless) with XWayland as the client's X server. Skipped,
// saying why, where weston cannot start XWayland here.
#include "PlayerSession.h"

namespace {
class ProgramWestonTest : public PlayerSession
{
public:
    static void SetUpTestSuite()
    {
        s_missing.clear();
        if (!TryStartDesktop(PrivateDesktop::Kind::Weston, &s_missing))
            StopDesktop();
    }
    static void TearDownTestSuite() { StopDesktop(); }

protected:
    void SetUp() override
    {
        if (!s_missing.isEmpty())
            GTEST_SKIP() << "no Wayland compositor with XWayland: " << s_missing.toStdString();
    }

    inline static QString s_missing;
};

// XWayland's root shows no window contents, so only the windows themselves
// are looked at: their places and titles.
TEST_F(ProgramWestonTest, TheLoginWindowMapsAndTheClientRuns)
{
    ClientProcess::Options options;
    options.wayland = true;
    ASSERT_NO_FATAL_FAILURE(StartClient(options));
    const xcb_window_t login = WaitForLoginWindow();
    ASSERT_NE(login, 0u) << "no visible login window of 640 x 414\n" << Describe();
    EXPECT_TRUE(StaysRunning()) << Describe();
    EXPECT_TRUE(View().IsViewable(login));
    // The login itself needs a click. weston's headless backend has no seat,
    // and an XWayland without one ends on the first XTest event (22.1 does),
    // so the game is played in the X desktops' tests.
    GTEST_SKIP() << "the login is not clicked: weston's headless backend offers XWayland no seat for X input";
}
} // namespace
