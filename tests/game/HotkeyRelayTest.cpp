// Clients sharing the global hotkeys through the relay's local socket.
#include "game/HotkeyRelay.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>

namespace {
using Command = HotkeyRelay::Command;
constexpr int kWaitMs = 3000;

// A press that comes before the leader's loop has taken a new follower's
// connection still reaches that follower: the player pressed the key after
// the other client's window had shown.
TEST(HotkeyRelayTest, APressReachesFollowersThatJustConnected)
{
    HotkeyRelay leader;
    leader.Lead();
    HotkeyRelay first;
    HotkeyRelay second;
    QSignalSpy firstHeard(&first, &HotkeyRelay::Passed);
    QSignalSpy secondHeard(&second, &HotkeyRelay::Passed);
    first.Follow();
    second.Follow();

    leader.Pass(Command::Hide);
    ASSERT_TRUE(firstHeard.count() > 0 || firstHeard.wait(kWaitMs));
    ASSERT_TRUE(secondHeard.count() > 0 || secondHeard.wait(kWaitMs));
    EXPECT_EQ(firstHeard.takeFirst().at(0).value<Command>(), Command::Hide);
    EXPECT_EQ(secondHeard.takeFirst().at(0).value<Command>(), Command::Hide);

    leader.Pass(Command::Show);
    ASSERT_TRUE(firstHeard.wait(kWaitMs));
    EXPECT_EQ(firstHeard.takeFirst().at(0).value<Command>(), Command::Show);
}

// When the leader ends, its followers are told to try the grab themselves.
TEST(HotkeyRelayTest, FollowersHearWhenTheLeaderEnds)
{
    auto leader = std::make_unique<HotkeyRelay>();
    leader->Lead();
    HotkeyRelay follower;
    QSignalSpy gone(&follower, &HotkeyRelay::LeaderGone);
    follower.Follow();
    leader->Pass(Command::Refresh);
    leader.reset();
    EXPECT_TRUE(gone.wait(kWaitMs));
}
} // namespace
