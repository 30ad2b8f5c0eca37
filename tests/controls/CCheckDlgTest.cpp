/*
 * Checks CCheckDlg's fixed layout and shape, and that only OK and Enter accept it. Ask runs the
 * dialog modally and waits until it is active. It then drives the dialog with real desktop input
 * (pointer moves, xdo clicks, keys). A timer ends it with -1 if no answer comes within kWaitMs.
 */
#include "controls/CCheckDlg.h"
#include "support/DesktopInput.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace DesktopInput;

namespace {
constexpr int kWaitMs = 10000;

// From the window's placement: under a reparenting window manager
// mapToGlobal may lag behind it.
QPoint CentreOf(const QWidget& w)
{
    // Adds the child's geometry, which is relative to its parent, to the window's top-left, so the
    // result is right only for direct children of the window.
    return w.window()->geometry().topLeft() + w.geometry().center();
}

// Shows the dialog, lets `answer` act on it once it is up, and returns its result.
int Ask(const std::function<void(CCheckDlg&)>& answer)
{
    CCheckDlg dlg;
    auto act = WhenShown<CCheckDlg>([&](CCheckDlg* shown) {
        if (QTest::qWaitForWindowActive(shown))
            answer(*shown);
        else
            ADD_FAILURE() << "the dialog never became active";
    });
    // A dialog that no answer reaches ends as neither answer.
    QTimer::singleShot(kWaitMs, &dlg, [&] { dlg.done(-1); });
    // DoModal returns the done() code; -1 from the timer is neither Accepted nor Rejected, so a
    // missed answer fails the case instead of hanging.
    return dlg.DoModal();
}
} // namespace

TEST(CCheckDlg, HasItsSizeButtonsAndSeeThroughCorners)
{
    CCheckDlg dlg;
    EXPECT_EQ(dlg.size(), QSize(430, 183));
    EXPECT_EQ(dlg.m_btnOk.geometry(), QRect(258, 147, 76, 26));
    EXPECT_EQ(dlg.m_btnCancel.geometry(), QRect(344, 147, 76, 26));
    EXPECT_EQ(dlg.m_btnClose.geometry(), QRect(404, 4, 22, 22));
    // Only the top corners are cut from the shape; the top edge's middle and both bottom corners
    // stay inside it.
    const QRegion shape = dlg.mask();
    EXPECT_FALSE(shape.contains(QPoint(0, 0)));
    EXPECT_FALSE(shape.contains(QPoint(429, 0)));
    EXPECT_TRUE(shape.contains(QPoint(215, 0)));
    EXPECT_TRUE(shape.contains(QPoint(0, 182)));
    EXPECT_TRUE(shape.contains(QPoint(429, 182)));
}

TEST(CCheckDlg, OnlyOkAnswersAccepted)
{
    struct Case
    {
        const char* name;
        std::function<void(CCheckDlg&)> answer;
        int result;
    };
    const Case cases[] = {
        {"OK",
         [](CCheckDlg& d) {
             MoveTo(CentreOf(d.m_btnOk)), Xdo({"click", "1"});
         },
         QDialog::Accepted},
        {"Cancel",
         [](CCheckDlg& d) {
             MoveTo(CentreOf(d.m_btnCancel)), Xdo({"click", "1"});
         },
         QDialog::Rejected},
        {"close",
         [](CCheckDlg& d) {
             MoveTo(CentreOf(d.m_btnClose)), Xdo({"click", "1"});
         },
         QDialog::Rejected},
        {"Escape", [](CCheckDlg&) { Key("Escape"); }, QDialog::Rejected},
        {"Enter", [](CCheckDlg&) { Key("Return"); }, QDialog::Accepted},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Ask(c.answer), c.result) << c.name;
}
