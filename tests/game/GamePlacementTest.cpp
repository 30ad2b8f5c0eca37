// Where the game window stands after each step a player can take, without a display.
#include "game/GamePlacement.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {
const QRect kScreen(0, 0, 1280, 800);
// A panel at the top: the work area does not start at the screen's origin.
const QRect kWork(0, 30, 1280, 770);

struct Step
{
    const char* name;
    std::function<void(GamePlacement&)> act;
};

struct Expected
{
    QRect window;
    QRect view;
    bool maximized;
    bool fullScreen;
    bool minimized;
    bool restoreButton;
    int corner;
};

GamePlacement Started()
{
    GamePlacement placement;
    placement.Start(kWork, kScreen);
    return placement;
}

void ExpectPlacement(const GamePlacement& p, const Expected& e)
{
    EXPECT_EQ(p.WindowRect(), e.window);
    EXPECT_EQ(p.ViewRect(), e.view);
    EXPECT_EQ(p.IsMaximized(), e.maximized);
    EXPECT_EQ(p.IsFullScreen(), e.fullScreen);
    EXPECT_EQ(p.IsMinimized(), e.minimized);
    EXPECT_EQ(p.ShowsTitleStrip(), !e.fullScreen);
    EXPECT_EQ(p.ShowsRestoreButton(), e.restoreButton);
    EXPECT_EQ(p.CornerEllipse(), e.corner);
}

// The restored place: 1000 x 700 centred on the work area.
const QRect kNormal(140, 65, 1000, 700);
const QRect kNormalView(0, 31, 1000, 669);
const Expected kMaximized{kWork, QRect(0, 31, 1280, 739), true, false, false, true, 16};
const Expected kRestored{kNormal, kNormalView, false, false, false, false, 16};
const Expected kFullScreen{kScreen, QRect(0, 0, 1280, 800), true, true, false, true, 0};

TEST(GamePlacementTest, EachStepFromTheStart)
{
    const std::vector<std::pair<std::vector<Step>, Expected>> cases = {
        {{}, kMaximized},
        {{{"restore", &GamePlacement::Restore}}, kRestored},
        {{{"restore", &GamePlacement::Restore}, {"maximise", &GamePlacement::Maximize}}, kMaximized},
        {{{"double click", &GamePlacement::ToggleMaximized}}, kRestored},
        {{{"double click", &GamePlacement::ToggleMaximized}, {"again", &GamePlacement::ToggleMaximized}},
         kMaximized},
        {{{"full screen", &GamePlacement::EnterFullScreen}}, kFullScreen},
        // A double click in full screen changes nothing.
        {{{"full screen", &GamePlacement::EnterFullScreen},
          {"double click", &GamePlacement::ToggleMaximized}},
         kFullScreen},
        // Full screen is left to the maximised state, whatever came before it.
        {{{"restore", &GamePlacement::Restore},
          {"full screen", &GamePlacement::EnterFullScreen},
          {"leave", &GamePlacement::LeaveFullScreen}},
         kMaximized},
        // Full screen keeps the restored place, wherever the player had put it.
        {{{"full screen", &GamePlacement::EnterFullScreen},
          {"leave", &GamePlacement::LeaveFullScreen},
          {"restore", &GamePlacement::Restore}},
         kRestored},
        {{{"restore", &GamePlacement::Restore},
          {"drag", [](GamePlacement& p) { p.Moved(QPoint(50, 60)); }},
          {"maximise", &GamePlacement::Maximize},
          {"full screen", &GamePlacement::EnterFullScreen},
          {"moved to the screen's corner", [](GamePlacement& p) { p.Moved(QPoint(0, 0)); }},
          {"leave", &GamePlacement::LeaveFullScreen},
          {"restore", &GamePlacement::Restore}},
         {QRect(50, 60, 1000, 700), kNormalView, false, false, false, false, 16}},
        {{{"minimise", &GamePlacement::MinimizeByButton}},
         {kWork, QRect(0, 31, 1280, 739), true, false, true, true, 16}},
        {{{"restore", &GamePlacement::Restore}, {"minimise", &GamePlacement::MinimizeByButton}},
         {kNormal, kNormalView, false, false, true, false, 16}},
        // Back from the taskbar by any means, or by the hide/show key's restore.
        {{{"minimise", &GamePlacement::MinimizeByButton}, {"back", &GamePlacement::CameBack}}, kMaximized},
        {{{"restore", &GamePlacement::Restore},
          {"minimise", &GamePlacement::MinimizeByButton},
          {"restore", &GamePlacement::Restore}},
         kRestored},
        // A double click does not touch the minimise flag.
        {{{"minimise", &GamePlacement::MinimizeByButton}, {"double click", &GamePlacement::ToggleMaximized}},
         {kNormal, kNormalView, false, false, true, false, 16}},
    };
    for (const auto& [steps, expected] : cases) {
        std::string trace;
        GamePlacement placement = Started();
        for (const Step& step : steps) {
            trace += std::string(step.name) + " > ";
            step.act(placement);
        }
        SCOPED_TRACE(trace);
        ExpectPlacement(placement, expected);
    }
}

TEST(GamePlacementTest, OnlyTheRestoredWindowFollowsADrag)
{
    GamePlacement placement = Started();
    placement.Moved(QPoint(5, 6));
    EXPECT_EQ(placement.NormalRect(), kNormal) << "maximised: the restored place stays";
    placement.Restore();
    placement.Moved(QPoint(5, 6));
    EXPECT_EQ(placement.WindowRect(), QRect(5, 6, 1000, 700));
    placement.Maximize();
    placement.Restore();
    EXPECT_EQ(placement.WindowRect(), QRect(5, 6, 1000, 700)) << "the dragged place is kept";
    placement.EnterFullScreen();
    placement.Moved(QPoint(0, 0));
    placement.LeaveFullScreen();
    placement.Restore();
    EXPECT_EQ(placement.WindowRect(), QRect(5, 6, 1000, 700));
}

TEST(GamePlacementTest, RefitWhenBackOnlyForAMaximisedWindow)
{
    GamePlacement placement = Started();
    EXPECT_TRUE(placement.RefitsWhenBack());
    placement.Restore();
    EXPECT_FALSE(placement.RefitsWhenBack());
    placement.EnterFullScreen();
    EXPECT_FALSE(placement.RefitsWhenBack());
    placement.LeaveFullScreen();
    EXPECT_TRUE(placement.RefitsWhenBack());
    // A panel that appears later: the next fit takes the new work area.
    const QRect smaller(0, 40, 1280, 760);
    placement.SetAreas(smaller, kScreen);
    EXPECT_EQ(placement.WindowRect(), smaller);
    EXPECT_EQ(placement.ViewRect(), QRect(0, 31, 1280, 729));
}
} // namespace

namespace {
// What a client slot remembers survives the settings file's text, and a text
// that is no such place is dropped.
TEST(GamePlacementMemoryTest, TextRoundTripsAndNonsenseIsDropped)
{
    const GamePlacement::Remembered left{QRect(QPoint(40, 60), GamePlacement::kNormalSize), false};
    const auto back = GamePlacement::FromText(GamePlacement::ToText(left));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->normal, left.normal);
    EXPECT_FALSE(back->maximized);
    for (const char* text : {"", "1,2,3", "40,60,1000,700,2", "40,60,999,700,0", "a,60,1000,700,0",
                             "40,60,1000,700,0,9", "999999,60,1000,700,0"})
        EXPECT_FALSE(GamePlacement::FromText(QString::fromLatin1(text)).has_value()) << text;
}

// Opened again as it was left: restored at its place on a screen that still
// exists; on a screen that is gone, centred on the work area.
TEST(GamePlacementMemoryTest, StartsAsLeftWhereItsScreenStillIs)
{
    const QRect right(1280, 0, 1280, 800);
    const GamePlacement::Remembered onRight{QRect(QPoint(1400, 50), GamePlacement::kNormalSize), false};
    GamePlacement placement;
    placement.Start(kWork, kScreen, onRight, {kScreen, right});
    EXPECT_FALSE(placement.IsMaximized());
    EXPECT_EQ(placement.WindowRect(), onRight.normal);

    placement.Start(kWork, kScreen, onRight, {kScreen});
    EXPECT_FALSE(placement.IsMaximized());
    EXPECT_EQ(placement.WindowRect().center(), kWork.center());

    placement.Start(kWork, kScreen, GamePlacement::Remembered{onRight.normal, true}, {kScreen});
    EXPECT_TRUE(placement.IsMaximized());
    EXPECT_EQ(placement.NormalRect().center(), kWork.center());
}
} // namespace
