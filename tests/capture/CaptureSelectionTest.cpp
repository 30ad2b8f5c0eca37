/*
 * Drives CaptureSelection through scripted pointer presses, moves and releases and checks what it
 * reports. It covers the information box while idle or dragging, the size label of a finished
 * selection, moving a finished selection by pressing inside it, and where the box lands near
 * work-area edges. Two free functions are also checked: CaptureInterior, which drops the one-pixel
 * frame and clips to the screen, and ProposedCaptureFileName. The last test checks that on a
 * scaled screen the label matches the size of the picture CCapture::CopyScreenToBitmap cuts from
 * the same selection.
 */
#include "capture/CaptureSelection.h"
#include "capture/CCapture.h"

#include <gtest/gtest.h>

namespace {
// Work area given to every Move, with no panel, so the box-flipping thresholds below are measured
// against a right edge of 1280 and a bottom edge of 800.
const QRect kWorkArea(0, 0, 1280, 800);

// One pointer action: a press, a move or a release at a point.
struct Step
{
    char action; // 'p' press, 'm' move, 'r' release
    QPoint at;
};

// Replays the steps in order on a fresh selection; any action other than 'p' or 'm' counts as a
// release.
CaptureSelection Steps(std::initializer_list<Step> steps)
{
    CaptureSelection s;
    for (const Step& step : steps) {
        switch (step.action) {
        case 'p':
            s.Press(step.at);
            break;
        case 'm':
            s.Move(step.at, kWorkArea);
            break;
        default:
            s.Release();
            break;
        }
    }
    return s;
}

// A drag as the pointer makes it: press, a move on the way, the end, release.
CaptureSelection Drag(QPoint from, QPoint to)
{
    // The first move places the pointer before the press, as a real pointer would; the midpoint
    // move adds one position on the way, e.g. (200,150) between (100,100) and (300,200).
    return Steps({{'m', from}, {'p', from}, {'m', (from + to) / 2}, {'m', to}, {'r', to}});
}
} // namespace

TEST(CaptureSelection, IdleShowsTheBoxWithZeroSizeAndNoSelection)
{
    const CaptureSelection s = Steps({{'m', {40, 50}}});
    EXPECT_TRUE(s.ShowsInfoBox());
    EXPECT_FALSE(s.ShowsSelection());
    EXPECT_EQ(s.InfoSizeText(), "0 x 0");
    // The box sits 5 right of and 25 below the pointer: (40,50) gives a top-left of (45,75).
    EXPECT_EQ(s.m_rcInfo, QRect(45, 75, 111, 120));
}

TEST(CaptureSelection, DraggingShowsTheLiveSizeInTheBoxAndNoLabel)
{
    const CaptureSelection s = Steps({{'m', {100, 100}}, {'p', {100, 100}}, {'m', {300, 200}}});
    EXPECT_TRUE(s.ShowsInfoBox());
    EXPECT_TRUE(s.ShowsSelection());
    EXPECT_EQ(s.InfoSizeText(), "200 x 100");
    EXPECT_EQ(s.LabelText(), "");
    EXPECT_EQ(s.m_rcSelect, (SelectRect{100, 100, 300, 200}));
}

TEST(CaptureSelection, FinishedSelectionShowsItsLabelAboveAndNoBox)
{
    CaptureSelection s = Drag({100, 100}, {300, 200});
    EXPECT_FALSE(s.ShowsInfoBox());
    EXPECT_TRUE(s.ShowsSelection());
    EXPECT_EQ(s.LabelText(), "200 x 100");
    EXPECT_TRUE(s.ShowsLabel());
    // The label sits 16 pixels above the top edge: a top of 100 gives y 84.
    EXPECT_EQ(s.LabelPos(), QPoint(100, 84));
    // Moving the pointer afterwards leaves the selection alone.
    s.Move({500, 500}, kWorkArea);
    EXPECT_EQ(s.m_rcSelect, (SelectRect{100, 100, 300, 200}));
}

TEST(CaptureSelection, ReverseDragKeepsItsCornersAndHasNoLabel)
{
    const CaptureSelection s = Drag({300, 200}, {100, 100});
    EXPECT_EQ(s.m_rcSelect, (SelectRect{300, 200, 100, 100}));
    EXPECT_EQ(s.LabelText(), "200 x 100");
    // The corners stay in drag order, so the text still gives the absolute span but no label is
    // drawn.
    EXPECT_FALSE(s.ShowsLabel());
    // It is still a selection: its inside is where the normalised rectangle is.
    EXPECT_TRUE(s.m_rcSelect.StrictlyContains({150, 150}));
}

TEST(CaptureSelection, PressInsideMovesTheSelectionAndPressOutsideStartsOver)
{
    CaptureSelection s = Drag({100, 100}, {300, 200});
    EXPECT_TRUE(s.Move({150, 150}, kWorkArea)); // size-all cursor
    s.Press({150, 150});
    EXPECT_TRUE(s.m_bSelected);
    EXPECT_TRUE(s.Move({155, 152}, kWorkArea));
    EXPECT_TRUE(s.Move({160, 155}, kWorkArea));
    s.Release();
    // The press at (150,150) and the last move to (160,155) give an offset of (10,5), added to
    // both corners.
    EXPECT_EQ(s.m_rcSelect, (SelectRect{110, 105, 310, 205}));
    EXPECT_EQ(s.LabelText(), "200 x 100");
    EXPECT_FALSE(s.ShowsInfoBox());

    EXPECT_FALSE(s.Move({50, 50}, kWorkArea)); // outside: ordinary arrow
    s.Press({50, 50});
    EXPECT_FALSE(s.m_bSelected);
    EXPECT_EQ(s.m_rcSelect, (SelectRect{50, 50, 50, 50}));
    EXPECT_TRUE(s.ShowsInfoBox());
}

TEST(CaptureSelection, PressOnTheFrameStartsANewSelection)
{
    CaptureSelection s = Drag({100, 100}, {300, 200});
    // (100,150) lies on the left edge, not strictly inside, so the press counts as outside.
    s.Press({100, 150});
    EXPECT_EQ(s.m_rcSelect, (SelectRect{100, 150, 100, 150}));
}

TEST(CaptureSelection, InformationBoxJumpsAwayFromTheWorkAreaEdges)
{
    struct Case
    {
        QPoint pointer;
        QRect workArea;
        QPoint boxTopLeft;
    };
    // The box flips left by 152 when its right side would pass the right edge, and up by 180 when
    // its bottom would pass the bottom edge: 655 + 25 + 120 = 800 fits, 656 does not; with a
    // 770-high area, 630 + 25 + 120 = 775 overflows.
    const Case cases[] = {
        {{100, 100}, kWorkArea, {105, 125}},
        // 1164 + 5 + 111 = 1280 still fits; one more pixel does not.
        {{1164, 100}, kWorkArea, {1169, 125}},
        {{1165, 100}, kWorkArea, {1170 - 152, 125}},
        {{100, 655}, kWorkArea, {105, 680}},
        {{100, 656}, kWorkArea, {105, 681 - 180}},
        {{1200, 700}, kWorkArea, {1205 - 152, 725 - 180}},
        // A panel at the bottom shrinks the work area.
        {{100, 630}, QRect(0, 0, 1280, 770), {105, 655 - 180}},
    };
    for (const Case& c : cases) {
        CaptureSelection s;
        s.Move(c.pointer, c.workArea);
        EXPECT_EQ(s.m_rcInfo.topLeft(), c.boxTopLeft) << c.pointer.x() << "," << c.pointer.y();
        EXPECT_EQ(s.m_rcInfo.size(), QSize(111, 120));
    }
}

TEST(CaptureSelection, InteriorLeavesTheFrameOutAndClipsToTheScreen)
{
    const QSize screen(1280, 800);
    struct Case
    {
        SelectRect r;
        QRect interior;
    };
    // The interior starts one pixel inside the normalised left and top and runs to right and
    // bottom exclusive, so 101 to 300 is 199 wide; clipping gives (0,0,100,50) and 1280 - 1201 =
    // 79, and a span of 0 or 1 pixel, or one wholly off screen, gives an empty QRect.
    const Case cases[] = {
        {{100, 100, 300, 200}, QRect(101, 101, 199, 99)},
        {{300, 200, 100, 100}, QRect(101, 101, 199, 99)},
        {{-50, -20, 100, 50}, QRect(0, 0, 100, 50)},
        {{1200, 700, 1400, 900}, QRect(1201, 701, 79, 99)},
        {{100, 100, 100, 100}, QRect()},
        {{100, 100, 101, 101}, QRect()},
        {{1300, 100, 1400, 200}, QRect()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CaptureInterior(c.r, screen), c.interior) << c.r.left << "," << c.r.top;
}

TEST(CaptureSelection, ProposedFileNameRunsTheTimeTogetherWithoutLeadingZeros)
{
    // Fields are joined unpadded: 2026-01-05 08:07:09 gives 202615879.bmp.
    const QList<QPair<QDateTime, QString>> cases = {
        {QDateTime(QDate(2026, 1, 5), QTime(8, 7, 9)), "202615879.bmp"},
        {QDateTime(QDate(2026, 12, 5), QTime(9, 3, 0)), "2026125930.bmp"},
        {QDateTime(QDate(2027, 11, 30), QTime(23, 59, 59)), "20271130235959.bmp"},
    };
    for (const auto& [time, name] : cases)
        EXPECT_EQ(ProposedCaptureFileName(time), name);
}

// At the screen's own scale the label counts the frame's span; on a scaled
// screen it names the picture a double-click gives, in that picture's pixels.
TEST(CaptureSelection, OnAScaledScreenTheLabelNamesThePicturesSize)
{
    const QSize screen(1280, 800);
    struct Case
    {
        QPoint from;
        QPoint to;
        qreal ratio;
        const char* label;
    };
    // From 100 to 395 the interior is 101 to 394, so 294 x 144; ratio 2 gives 588 x 288 and 1.5
    // gives 441 x 216, while ratio 1 shows the full 295 x 145 span.
    const Case cases[] = {
        {{100, 100}, {395, 245}, 1.0, "295 x 145"},
        {{100, 100}, {395, 245}, 2.0, "588 x 288"},
        {{100, 100}, {395, 245}, 1.5, "441 x 216"},
        {{1000, 600}, {1279, 799}, 2.0, "556 x 396"},
    };
    for (const Case& c : cases) {
        const CaptureSelection s = Drag(c.from, c.to);
        EXPECT_EQ(s.LabelText(c.ratio, screen), QString::fromLatin1(c.label)) << c.ratio;
        if (c.ratio == 1.0)
            continue;
        // A grab in device pixels with the ratio set, so the size of the cut picture can be
        // compared with the label.
        QImage grab((QSizeF(screen) * c.ratio).toSize(), QImage::Format_RGB32);
        grab.setDevicePixelRatio(c.ratio);
        const QSize picture = CCapture().CopyScreenToBitmap(grab, s.m_rcSelect).size();
        EXPECT_EQ(s.LabelText(c.ratio, screen),
                  QStringLiteral("%1 x %2").arg(picture.width()).arg(picture.height()))
            << c.ratio;
    }
}
