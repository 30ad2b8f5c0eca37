// The game page's zoom without a display: the steps, the fit and what the
// settings file may hold.
#include "game/GameZoom.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {
TEST(GameZoomTest, StepsFromWhatIsShown)
{
    struct Case
    {
        double shownPercent;
        int above;
        int below;
    };
    const std::vector<Case> cases = {
        {100, 110, 90},     {25, 33, 25}, // the smallest step stays
        {500, 500, 400},                  // the largest step stays
        {33.33, 50, 25},                  // a third is the 33 % step
        {120, 125, 110},                  // between steps (a value kept in the file)
        {133.33, 150, 125},               // a fit's factor
        {10, 25, 25},       {900, 500, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shownPercent);
        EXPECT_EQ(GameZoom::StepAbove(c.shownPercent), c.above);
        EXPECT_EQ(GameZoom::StepBelow(c.shownPercent), c.below);
    }
}

TEST(GameZoomTest, KeysAndWheelWalkTheSteps)
{
    GameZoom zoom;
    zoom.ZoomIn(zoom.Factor({1280, 800}));
    zoom.ZoomIn(zoom.Factor({1280, 800}));
    EXPECT_EQ(zoom.Percent(), 125);
    zoom.Reset();
    EXPECT_DOUBLE_EQ(zoom.Factor({1280, 800}), 1.0);
    for (int i = 0; i < 30; ++i)
        zoom.ZoomOut(zoom.Factor({1280, 800}));
    EXPECT_EQ(zoom.Percent(), 25);
    for (int i = 0; i < 30; ++i)
        zoom.ZoomIn(zoom.Factor({1280, 800}));
    EXPECT_EQ(zoom.Percent(), 500);
}

TEST(GameZoomTest, FitKeepsProportionsWithoutCropping)
{
    struct Case
    {
        QSizeF stage;
        QSizeF view;
        double factor;
    };
    const std::vector<Case> cases = {
        {{960, 600}, {1280, 800}, 4.0 / 3.0}, // same proportions: fills both ways
        {{960, 600}, {1920, 1080}, 1.8},      // wider screen: the height decides
        {{1000, 600}, {1000, 1200}, 1.0},     // taller view: the width decides
        {{960, 600}, {320, 200}, 1.0 / 3.0},
        {{960, 600}, {100, 60}, 0.25},  // never below the smallest step
        {{100, 60}, {1920, 1080}, 5.0}, // nor above the largest
        {{}, {1280, 800}, 1.0},
        {{960, 600}, {}, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stage.width() << "x" << c.stage.height() << " in "
                                        << c.view.width() << "x" << c.view.height());
        EXPECT_NEAR(GameZoom::FitFactor(c.stage, c.view), c.factor, 1e-9);
    }
}

// The fit follows the page's fixed stage; a page that only fills its viewport
// has none and stays at 100 %, also after the fit made the viewport the stage's size.
TEST(GameZoomTest, FitFindsOnlyAFixedStage)
{
    const QSizeF view(1280, 800);
    GameZoom zoom;
    zoom.SetFit();
    EXPECT_DOUBLE_EQ(zoom.Factor(view), 1.0) << "no report yet";

    zoom.TakePageReport({960, 600}, {1280, 800});
    EXPECT_NEAR(zoom.Factor(view), 4.0 / 3.0, 1e-9);
    zoom.TakePageReport({960, 600}, {960, 600}); // the viewport after the fit
    EXPECT_NEAR(zoom.Factor(view), 4.0 / 3.0, 1e-9);
    EXPECT_NEAR(zoom.Factor({1920, 1080}), 1.8, 1e-9) << "full screen on a larger screen";

    zoom.TakePageReport({1280, 769}, {1280, 769}); // a canvas the size of the window
    EXPECT_DOUBLE_EQ(zoom.Factor(view), 1.0);
    zoom.TakePageReport({}, {1280, 800}); // no canvas at all
    EXPECT_DOUBLE_EQ(zoom.Factor(view), 1.0);
    zoom.TakePageReport({960, 600}, {960, 600}); // first seen at the viewport's size
    EXPECT_DOUBLE_EQ(zoom.Factor(view), 1.0);

    zoom.TakePageReport({960, 600}, {1280, 800});
    zoom.ZoomIn(zoom.Factor(view));
    EXPECT_FALSE(zoom.IsFit());
    EXPECT_EQ(zoom.Percent(), 150) << "one step above the fit's 133 %";
}

TEST(GameZoomTest, TheSettingsFileKeepsTheChoice)
{
    struct Case
    {
        const char* text;
        bool valid;
        bool fit;
        int percent;
    };
    const std::vector<Case> cases = {
        {"150", true, false, 150}, {"fit", true, true, 100},  {" FIT ", true, true, 100},
        {"25", true, false, 25},   {"500", true, false, 500}, {"120", true, false, 120},
        {"24", false, false, 0},   {"501", false, false, 0},  {"0", false, false, 0},
        {"-100", false, false, 0}, {"", false, false, 0},     {"abc", false, false, 0},
        {"1.5", false, false, 0},  {"150%", false, false, 0}, {"99999999999", false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<GameZoom> zoom = GameZoom::FromText(QString::fromLatin1(c.text));
        ASSERT_EQ(zoom.has_value(), c.valid);
        if (!zoom)
            continue;
        EXPECT_EQ(zoom->IsFit(), c.fit);
        if (!c.fit) {
            EXPECT_EQ(zoom->Percent(), c.percent);
        }
        EXPECT_EQ(GameZoom::FromText(zoom->ToText())->ToText(), zoom->ToText()) << "written back as read";
    }
}
} // namespace
