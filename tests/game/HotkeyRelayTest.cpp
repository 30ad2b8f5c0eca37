// Clients sharing the global hotkeys through the relay's local socket.
#include "game/HotkeyRelay.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>

namespace {
using Command = HotkeyRelay::Command;
constexpr int kWaitMs = 3000;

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
