/*
 * Checks how CTouchButton paints over a parent that fills itself with Ground. It covers normal,
 * hover and pressed skin pictures over that background, a latched pressed state, missing pictures,
 * size mismatches, and that the background is captured once. The fixture builds buttons on
 * m_parent and marks those given images with a withImages property, so ShowParent can wait for
 * them to report IsPrepared. Results are read by grabbing the parent where a button lies. Hover
 * sends enter and leave events straight to a button instead of moving a real pointer.
 */
#include "controls/CTouchButton.h"
#include "controls/SkinImages.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QEnterEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace {
const QColor Ground(10, 40, 200);

// Polls every 20 ms while letting events run; returns false once timeoutMs passes with the
// condition still false.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 5000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(20);
    }
    return true;
}

int Lift(int c)
{
    // Brightened hover value of one channel: 5% more plus 5% of full scale, capped at 255, so 100
    // becomes qRound(105 + 12.75) = 118.
    return qMin(255, qRound(1.05 * c + 0.05 * 255));
}

// What a picture should look like: the PNG at its own size over the ground.
QImage OverGround(const QImage& png, const QSize& size)
{
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    out.fill(Ground);
    QPainter painter(&out);
    painter.drawImage(0, 0, png);
    return out;
}

::testing::AssertionResult SameColour(QRgb actual, QRgb expected)
{
    // Largest difference over the three channels; up to 2 is accepted so rounding in blending does
    // not fail a check.
    const int d = qMax(qMax(qAbs(qRed(actual) - qRed(expected)), qAbs(qGreen(actual) - qGreen(expected))),
                       qAbs(qBlue(actual) - qBlue(expected)));
    if (d <= 2)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << QColor(actual).name().toStdString() << " instead of " << QColor(expected).name().toStdString();
}

class TouchButtonTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Auto-fill makes the parent paint its palette's Window colour, which is the background
        // the buttons show through.
        m_parent.setAutoFillBackground(true);
        SetGround(Ground);
        m_parent.setGeometry(20, 20, 120, 80);
    }

    CTouchButton* AddButton(const QRect& geometry)
    {
        auto* button = new CTouchButton(&m_parent);
        button->setGeometry(geometry);
        return button;
    }

    // Shows the window and waits until every button with images has its pictures.
    void ShowParent()
    {
        m_parent.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_parent));
        const auto buttons = m_parent.findChildren<CTouchButton*>();
        ASSERT_TRUE(WaitFor([&] {
            return std::all_of(buttons.begin(), buttons.end(), [](CTouchButton* b) {
                // Buttons never given images are skipped, since they are not expected to report
                // IsPrepared.
                return b->IsPrepared() || !b->property("withImages").toBool();
            });
        }));
    }

    CTouchButton* AddButtonWithImages(const QRect& geometry, quint16 normal, quint16 hover, quint16 pressed,
                                      bool expectHoverLoaded = true)
    {
        CTouchButton* button = AddButton(geometry);
        // SetImages reports whether the hover picture loaded; unknown ids such as 60001 are
        // expected to give false.
        EXPECT_EQ(button->SetImages(normal, hover, pressed), expectHoverLoaded);
        button->setProperty("withImages", true);
        return button;
    }

    // What the window shows where the button is.
    QImage Pixels(CTouchButton* button)
    {
        // Grabs the parent rather than the button, so the result includes whatever shows through
        // under the button.
        return m_parent.grab(button->geometry()).toImage().convertToFormat(QImage::Format_ARGB32);
    }

    void SetGround(const QColor& colour)
    {
        QPalette palette = m_parent.palette();
        palette.setColor(QPalette::Window, colour);
        m_parent.setPalette(palette);
    }

    static void Hover(CTouchButton* button, bool inside)
    {
        if (inside) {
            // Local and window positions are both (5,5), inside every button used here; the global
            // one is mapped from the button.
            QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), button->mapToGlobal(QPointF(5, 5)));
            QApplication::sendEvent(button, &enter);
        } else {
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(button, &leave);
        }
    }

    QWidget m_parent;
};
} // namespace

TEST_F(TouchButtonTest, EachStateShowsItsPictureOverTheParentBackground)
{
    CTouchButton* button = AddButtonWithImages(QRect(10, 10, 22, 22), 207, 208, 227);
    ShowParent();

    // On the button's brown face, clear of its white symbol.
    const QPoint face(11, 4);
    const QImage normal = Pixels(button);
    const QImage expectedNormal = OverGround(LoadPngImage(207), button->size());
    EXPECT_TRUE(SameColour(normal.pixel(face), expectedNormal.pixel(face)));
    EXPECT_TRUE(SameColour(normal.pixel(0, 0), Ground.rgb())) << "transparent corner shows the parent";

    Hover(button, true);
    const QImage hover = Pixels(button);
    const QRgb hoverPng = LoadPngImage(208).convertToFormat(QImage::Format_ARGB32).pixel(face);
    // The expected hover colour applies Lift straight to the PNG pixel, which only holds where the
    // picture is fully opaque.
    ASSERT_EQ(qAlpha(hoverPng), 255);
    EXPECT_TRUE(SameColour(hover.pixel(face),
                           qRgb(Lift(qRed(hoverPng)), Lift(qGreen(hoverPng)), Lift(qBlue(hoverPng)))));
    EXPECT_TRUE(SameColour(hover.pixel(0, 0), Ground.rgb()));
    const auto brightness = [](QRgb c) { return qRed(c) + qGreen(c) + qBlue(c); };
    EXPECT_GT(brightness(hover.pixel(face)), brightness(normal.pixel(face)));

    QTest::mousePress(button, Qt::LeftButton, {}, face);
    const QImage pressed = Pixels(button);
    const QImage expectedPressed = OverGround(LoadPngImage(227), button->size());
    EXPECT_TRUE(SameColour(pressed.pixel(face), expectedPressed.pixel(face)));
    QTest::mouseRelease(button, Qt::LeftButton, {}, face);
    // After a release while hovered, the button must show exactly its hover picture again.
    EXPECT_EQ(Pixels(button), hover) << "released while still hovered";

    Hover(button, false);
    EXPECT_EQ(Pixels(button), normal);
}

TEST_F(TouchButtonTest, LatchedButtonShowsPressedWhateverTheMouseDoes)
{
    CTouchButton* button = AddButtonWithImages(QRect(10, 10, 22, 22), 207, 208, 227);
    ShowParent();
    QTest::mousePress(button, Qt::LeftButton);
    const QImage pressed = Pixels(button);
    QTest::mouseRelease(button, Qt::LeftButton);

    // The latch forces the pressed picture whether or not the pointer hovers; clearing it returns
    // to the picture the mouse state gives.
    button->m_bLatchedPressed = true;
    EXPECT_EQ(Pixels(button), pressed);
    Hover(button, true);
    EXPECT_EQ(Pixels(button), pressed);
    button->m_bLatchedPressed = false;
    EXPECT_NE(Pixels(button), pressed);
}

TEST_F(TouchButtonTest, MissingPicturesShowOnlyTheBackground)
{
    CTouchButton* button = AddButtonWithImages(QRect(10, 10, 76, 26), 60001, 60002, 60003, false);
    ShowParent();
    // A later change of the window's colour shows that the button paints the captured one.
    SetGround(Qt::yellow);
    for (bool hover : {false, true}) {
        Hover(button, hover);
        const QImage pixels = Pixels(button);
        for (const QPoint p : {QPoint(0, 0), QPoint(38, 13), QPoint(75, 25)})
            EXPECT_TRUE(SameColour(pixels.pixel(p), Ground.rgb())) << "hover " << hover;
    }
}

TEST_F(TouchButtonTest, ButtonWithoutImagesPaintsNothing)
{
    CTouchButton* button = AddButton(QRect(10, 10, 22, 22));
    ShowParent();
    SetGround(Qt::yellow);
    // Without images the button is not prepared and draws nothing, so the later yellow shows
    // through.
    EXPECT_FALSE(button->IsPrepared());
    const QImage pixels = Pixels(button);
    for (const QPoint p : {QPoint(0, 0), QPoint(11, 11)})
        EXPECT_TRUE(SameColour(pixels.pixel(p), QColor(Qt::yellow).rgb()));
}

TEST_F(TouchButtonTest, PicturesAreCutToTheButtonOrSurroundedByBackground)
{
    // The 12 x 12 button shows the top-left part of the PNG cut at its edges; the 30 x 30 one
    // shows the PNG at its own size with the ground beyond it, e.g. at (26,26).
    CTouchButton* small = AddButtonWithImages(QRect(10, 10, 12, 12), 207, 208, 227);
    CTouchButton* large = AddButtonWithImages(QRect(50, 10, 30, 30), 207, 208, 227);
    ShowParent();

    const QImage expected = OverGround(LoadPngImage(207), QSize(30, 30));
    const QImage cut = Pixels(small);
    ASSERT_EQ(cut.size(), QSize(12, 12));
    for (const QPoint p : {QPoint(11, 11), QPoint(6, 6), QPoint(11, 3)})
        EXPECT_TRUE(SameColour(cut.pixel(p), expected.pixel(p)));

    const QImage surrounded = Pixels(large);
    EXPECT_TRUE(SameColour(surrounded.pixel(11, 11), expected.pixel(11, 11)));
    EXPECT_TRUE(SameColour(surrounded.pixel(26, 26), Ground.rgb()));
}

TEST_F(TouchButtonTest, BackgroundIsCapturedOnce)
{
    CTouchButton* button = AddButtonWithImages(QRect(10, 10, 22, 22), 207, 208, 227);
    ShowParent();
    const QImage before = Pixels(button);

    // The button still shows the old Ground after the change, so its background was taken when it
    // prepared its pictures, not at each paint.
    SetGround(Qt::yellow);
    EXPECT_EQ(Pixels(button), before);
    EXPECT_TRUE(SameColour(Pixels(button).pixel(0, 0), Ground.rgb()));

    button->ReleaseImages();
    EXPECT_EQ(Pixels(button), before) << "prepared pictures outlive the images";
}

TEST_F(TouchButtonTest, DoubleClickActsAsTwoClicks)
{
    CTouchButton* button = AddButtonWithImages(QRect(10, 10, 22, 22), 207, 208, 227);
    ShowParent();
    QSignalSpy clicks(button, &QAbstractButton::clicked);
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseDClick(button, Qt::LeftButton);
    QTest::mouseRelease(button, Qt::LeftButton);
    // The single click counts once and the double-click sequence must count once more.
    EXPECT_EQ(clicks.count(), 2);
}

TEST_F(TouchButtonTest, TakesNoFocus)
{
    CTouchButton* button = AddButton(QRect(10, 10, 22, 22));
    EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
}

TEST_F(TouchButtonTest, ToolTipOnlyWithTextAndAfterTheDelay)
{
    CTouchButton* plain = AddButton(QRect(10, 10, 22, 22));
    plain->SetToolTipText(QString(), true);
    EXPECT_TRUE(plain->toolTip().isEmpty());

    const QString text = QStringLiteral("刷新游戏（快捷键F5）");
    CTouchButton* button = AddButton(QRect(40, 10, 22, 22));
    button->SetToolTipText(text, true);
    EXPECT_EQ(button->toolTip(), text);
    ShowParent();

    Hover(button, true);
    // Entering must not show the tooltip at once; it appears only after the delay.
    EXPECT_FALSE(QToolTip::isVisible());
    ASSERT_TRUE(WaitFor([] { return QToolTip::isVisible(); }));
    EXPECT_EQ(QToolTip::text(), text);
    Hover(button, false);
    EXPECT_TRUE(WaitFor([] { return !QToolTip::isVisible(); }));

    // ReleaseImages also clears the tooltip; the next hover sets it again from the stored text.
    button->ReleaseImages();
    EXPECT_TRUE(button->toolTip().isEmpty());
    Hover(button, true);
    EXPECT_EQ(button->toolTip(), text) << "every visit rebuilds the tooltip";
}
