// The skinned dialogs and the exit question stand in the middle of their
// parent window, or of the work area when they have none; also when shown
// again after the player moved the parent.
#include "controls/WindowCentring.h"
#include "controls/CCheckDlg.h"
#include "controls/ExitQuestion.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {
// Upper bound for the wait on the parent's move. The window manager may place a moved window some
// time after move(), so the position is polled rather than read right away.
constexpr int kTimeoutMs = 5000;

// Centres that differ by at most the half pixel an odd size leaves.
void ExpectCentredOn(const QRect& inner, const QRect& outer)
{
    // For the plain 301x151 dialog on the 900x640 parent at 90,40, centring gives x 389.
    // QRect::center() then yields 539 for both, but an odd and an even size can round to centres
    // one pixel apart. A tolerance of 1 per axis accepts that and no more.
    const QPoint offset = inner.center() - outer.center();
    EXPECT_LE(qAbs(offset.x()), 1) << "inner " << inner.x() << "," << inner.y() << " in outer " << outer.x()
                                   << "," << outer.y() << " " << outer.width() << "x" << outer.height();
    EXPECT_LE(qAbs(offset.y()), 1) << "inner " << inner.x() << "," << inner.y() << " in outer " << outer.x()
                                   << "," << outer.y() << " " << outer.width() << "x" << outer.height();
}

// Each test gets a fresh frameless top-level parent at 90,40, 900x640, deleted by the unique_ptr
// after the test.
class WindowCentringTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // No decorations, so the parent's frame geometry is the geometry set below and the
        // expected centre does not depend on the window manager's frame.
        m_parent = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::FramelessWindowHint);
        m_parent->setGeometry(90, 40, 900, 640);
        m_parent->show();
        // The parent must be mapped and placed before any dialog centres itself on it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_parent.get()));
    }

    std::unique_ptr<QWidget> m_parent;
};

TEST_F(WindowCentringTest, FramelessDialogsOnTheirParentAndOnTheWorkArea)
{
    // Each entry pairs a trace label with a factory. The plain QDialog shows that CentreWhenShown
    // alone centres any dialog, and its odd size exercises the one-pixel tolerance.
    const std::pair<const char*, std::function<QDialog*(QWidget*)>> dialogs[] = {
        {"confirmation", [](QWidget* parent) { return new CCheckDlg(parent); }},
        {"plain",
         [](QWidget* parent) {
             auto* dialog = new QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint);
             dialog->resize(301, 151);
             CentreWhenShown(dialog);
             return dialog;
         }},
    };
    for (const auto& [name, make] : dialogs) {
        SCOPED_TRACE(name);
        std::unique_ptr<QDialog> onParent(make(m_parent.get()));
        onParent->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(onParent.get()));
        ExpectCentredOn(onParent->frameGeometry(), m_parent->frameGeometry());

        // Shown again after the parent moved: centred where the parent is now.
        onParent->hide();
        // The move happens while the dialog is hidden, so a centre computed only at the first show
        // would fail here.
        m_parent->move(200, 100);
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_parent->pos() == QPoint(200, 100); }, kTimeoutMs));
        onParent->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(onParent.get()));
        ExpectCentredOn(onParent->frameGeometry(), m_parent->frameGeometry());
        // Moved back so the next factory starts from the same parent geometry.
        m_parent->move(90, 40);

        // Without a parent the expected frame is the primary screen's available geometry, which
        // leaves out panels.
        std::unique_ptr<QDialog> alone(make(nullptr));
        alone->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(alone.get()));
        ExpectCentredOn(alone->frameGeometry(), QGuiApplication::primaryScreen()->availableGeometry());
    }
}

TEST_F(WindowCentringTest, ExitQuestionOnItsOwnerWithYesAsTheDefault)
{
    QRect box;
    bool yesIsDefault = false;
    // AskExitQuestion runs a modal loop and returns only once answered. The checks therefore run
    // from this timer inside that loop: it finds the box by object name, records its frame and
    // default button, then answers No.
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* question = m_parent->findChild<QMessageBox*>(QStringLiteral("exitQuestion"));
        if (!question || !question->isVisible())
            return;
        poll.stop();
        box = question->frameGeometry();
        yesIsDefault =
            question->defaultButton() == static_cast<QAbstractButton*>(question->button(QMessageBox::Yes));
        EXPECT_EQ(question->windowModality(), Qt::WindowModal);
        question->button(QMessageBox::No)->click();
    });
    poll.start();
    EXPECT_FALSE(AskExitQuestion(m_parent.get()));
    // An empty box means the timer never saw the question visible.
    ASSERT_FALSE(box.isEmpty());
    EXPECT_TRUE(yesIsDefault);
    ExpectCentredOn(box, m_parent->frameGeometry());
}
} // namespace
