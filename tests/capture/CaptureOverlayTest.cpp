/*
 * Tests the capture overlay against a full-screen backdrop whose pixels encode their own position,
 * so every grab or copy can be compared with the exact region it should hold. SetUp shows the
 * backdrop, waits until a screen grab really shows it, parks the pointer and puts known text on
 * the clipboard. Each test then opens an overlay and moves and clicks the real pointer through
 * DesktopInput. Before checking anything it waits for the overlay's Selection state to catch up.
 * Screen colours are read back through GrabScreen, and dialogs the overlay raises are answered as
 * they are shown.
 */
#include "TestEnvironment.h"
#include "capture/CShowSreenDlg.h"
#include "controls/CCheckDlg.h"
#include "login/ChineseTranslations.h"
#include "support/DesktopInput.h"

#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyleHints>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace DesktopInput;

namespace {
constexpr int kWaitMs = 10000;
const QColor kKnownColour(12, 34, 56);
const QRect kKnownPatch(600, 400, 100, 100);

// Every pixel of the backdrop tells where it is, so a cut-out shows its origin.
QRgb Pattern(int x, int y)
{
    // Red and green give x and y within a 256-pixel tile and blue mixes the tile numbers: (300,
    // 10) gives (44, 10, 40), while (44, 10) gives (44, 10, 0).
    return qRgb(x % 256, y % 256, ((x / 256) * 40 + (y / 256) * 7) % 256);
}

// A window over the whole screen showing the pattern, with one patch of a known colour.
class Backdrop : public QWidget
{
public:
    Backdrop() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint)
    {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // The picture is made at the screen's size and placed over the screen, so At(p) is the
        // colour meant to show at screen point p.
        m_picture = QImage(screen.size(), QImage::Format_RGB32);
        for (int y = 0; y < m_picture.height(); ++y)
            for (int x = 0; x < m_picture.width(); ++x)
                m_picture.setPixel(x, y, Pattern(x, y));
        // The patch is painted over the pattern, which gives a single colour the tests can wait
        // for.
        QPainter(&m_picture).fillRect(kKnownPatch, kKnownColour);
        setGeometry(screen);
    }

    QRgb At(const QPoint& p) const { return m_picture.pixel(p); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).drawImage(0, 0, m_picture); }

private:
    QImage m_picture;
};

QImage GrabScreen()
{
    // Grabs the whole screen and converts it to RGB32 so its pixels compare directly with qRgb
    // values and with the backdrop's picture.
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

class CaptureOverlayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A loaded machine may space the two clicks of a double-click widely;
        // the presses of the tests lie far apart, so none pairs up by mistake.
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(1500);
        // As the program does at its start.
        InstallChineseTranslations();
        m_backdrop.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_backdrop));
        // A window can be exposed before its pixels reach the screen, so the wait reads the patch
        // back from a real grab.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return GrabScreen().pixel(kKnownPatch.center()) == kKnownColour.rgb(); }, kWaitMs));
        // Parks the pointer in a corner so that the first Hover of a test is a real move.
        ASSERT_TRUE(MoveTo({20, 20}));
        // Known text, so a test can tell whether the overlay changed the clipboard.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    }

    // Makes and shows an overlay, waiting until it is the window the pointer is over.
    std::unique_ptr<CShowSreenDlg> OpenOverlay()
    {
        auto dlg = std::make_unique<CShowSreenDlg>();
        dlg->show();
        dlg->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
        // The overlay must sit at the screen's origin before screen coordinates can stand for
        // overlay coordinates.
        EXPECT_TRUE(QTest::qWaitFor([&] { return dlg->geometry().topLeft() == QPoint(0, 0); }, kWaitMs));
        return dlg;
    }

    // Moves the pointer and waits until the overlay has seen it.
    void Hover(CShowSreenDlg& dlg, const QPoint& p)
    {
        ASSERT_TRUE(MoveTo(p));
        // Polls the overlay's recorded pointer so that later checks run only after the move has
        // been handled.
        ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.Selection().m_ptMouse == p; }, kWaitMs))
            << p.x() << "," << p.y();
    }

    void Press(CShowSreenDlg& dlg)
    {
        ASSERT_TRUE(ButtonDown());
        ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.Selection().m_bMouseDown; }, kWaitMs));
    }

    void Release(CShowSreenDlg& dlg)
    {
        ASSERT_TRUE(ButtonUp());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg.Selection().m_bMouseDown; }, kWaitMs));
    }

    void DragSelection(CShowSreenDlg& dlg, const QPoint& from, const QPoint& to)
    {
        Hover(dlg, from);
        Press(dlg);
        // The midpoint gives the overlay a move with the button down before the end point.
        Hover(dlg, (from + to) / 2);
        Hover(dlg, to);
        Release(dlg);
    }

    // Waits until the screen shows `colour` at `p` (the overlay has painted).
    bool ScreenShows(const QPoint& p, QRgb colour)
    {
        return QTest::qWaitFor([&] { return GrabScreen().pixel(p) == colour; }, kWaitMs);
    }

    // The picture a capture of the interior of `r` must hold.
    QImage Expected(const QRect& interior)
    {
        // Copied from the backdrop's own picture rather than a grab, so the expected image holds
        // no overlay drawing.
        QImage out(interior.size(), QImage::Format_RGB32);
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x)
                out.setPixel(x, y, m_backdrop.At(interior.topLeft() + QPoint(x, y)));
        return out;
    }

    Backdrop m_backdrop;
};

// These frame and label colours are read back from grabs to tell which part of the overlay is
// drawn where.
const QRgb kInfoFrame = qRgb(191, 140, 77);
const QRgb kSelectionFrame = qRgb(0, 174, 255);
const QRgb kLabelGround = qRgb(57, 57, 57);
} // namespace

TEST_F(CaptureOverlayTest, CoversTheScreenWithTheFrozenPicture)
{
    auto dlg = OpenOverlay();
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Solvane截图"));
    EXPECT_FALSE(dlg->windowIcon().isNull());
    EXPECT_EQ(dlg->geometry(), QGuiApplication::primaryScreen()->geometry());
    // The frozen picture stays even when what lay below changes.
    m_backdrop.hide();
    // Read from the overlay's own copy after the backdrop is hidden; both the frozen picture and
    // the screen must still show the patch.
    EXPECT_EQ(dlg->FrozenScreen().pixel(kKnownPatch.center()), kKnownColour.rgb());
    EXPECT_TRUE(ScreenShows(kKnownPatch.center(), kKnownColour.rgb()));
}

TEST_F(CaptureOverlayTest, InformationBoxFollowsThePointerAndReadsTheColour)
{
    auto dlg = OpenOverlay();
    Hover(*dlg, {640, 440});
    Hover(*dlg, {650, 450});
    EXPECT_EQ(dlg->InfoColourText(), "RGB:(12,34,56)");
    EXPECT_EQ(dlg->InfoSizeText(), "0 x 0");
    // The box's frame starts 5 right of and 25 below the pointer (650, 450), and its far corner
    // lies 110 across and 119 down from there.
    EXPECT_TRUE(ScreenShows({655, 475}, kInfoFrame));
    EXPECT_EQ(GrabScreen().pixel(655 + 110, 475 + 119), kInfoFrame);

    // Near the work area's bottom-right corner it jumps left and up.
    Hover(*dlg, {1250, 780});
    // The box moves 152 left of and 180 above where it would normally sit, and its old place shows
    // the backdrop again.
    EXPECT_TRUE(ScreenShows({1255 - 152, 805 - 180}, kInfoFrame));
    EXPECT_EQ(GrabScreen().pixel(655, 475), m_backdrop.At({655, 475}));
}

TEST_F(CaptureOverlayTest, DragMoveAndStartOver)
{
    auto dlg = OpenOverlay();
    Hover(*dlg, {100, 100});
    Press(*dlg);
    Hover(*dlg, {200, 150});
    Hover(*dlg, {300, 200});
    // The size is the drag's span: 300 − 100 by 200 − 100.
    EXPECT_EQ(dlg->InfoSizeText(), "200 x 100");
    EXPECT_TRUE(ScreenShows({305, 225}, kInfoFrame));
    // (200, 100) lies on the selection's top edge.
    EXPECT_EQ(GrabScreen().pixel(200, 100), kSelectionFrame);
    Release(*dlg);

    // From the next move on: the label above the frame, and no box.
    Hover(*dlg, {310, 210});
    // The first move after release brings up the label above the frame; at (315, 235) the old box
    // position shows plain backdrop.
    EXPECT_TRUE(ScreenShows({101, 85}, kLabelGround));
    const QImage shown = GrabScreen();
    EXPECT_EQ(shown.pixel(100, 150), kSelectionFrame);
    EXPECT_EQ(shown.pixel(300, 150), kSelectionFrame);
    EXPECT_EQ(shown.pixel(200, 200), kSelectionFrame);
    EXPECT_EQ(shown.pixel(315, 235), m_backdrop.At({315, 235}));

    // Inside a finished selection: the size-all cursor, and a drag moves it.
    Hover(*dlg, {150, 150});
    EXPECT_EQ(dlg->cursor().shape(), Qt::SizeAllCursor);
    Press(*dlg);
    Hover(*dlg, {155, 152});
    Hover(*dlg, {160, 155});
    Release(*dlg);
    // A drag of (10, 5) shifts the whole rectangle from 100,100–300,200 by that amount.
    EXPECT_EQ(dlg->Selection().m_rcSelect, (SelectRect{110, 105, 310, 205}));
    Hover(*dlg, {165, 160});
    EXPECT_TRUE(ScreenShows({111, 90}, kLabelGround));
    EXPECT_EQ(GrabScreen().pixel(110, 150), kSelectionFrame);

    // A press outside starts over.
    Hover(*dlg, {50, 50});
    EXPECT_EQ(dlg->cursor().shape(), Qt::ArrowCursor);
    Press(*dlg);
    // A press outside collapses the selection to the press point.
    EXPECT_EQ(dlg->Selection().m_rcSelect, (SelectRect{50, 50, 50, 50}));
    Release(*dlg);
}

TEST_F(CaptureOverlayTest, ReverseDragDrawsTheFrameWithoutALabel)
{
    auto dlg = OpenOverlay();
    // Dragged from the bottom-right to the top-left: the frame is still drawn, but no label
    // appears at (101, 85) or at (301, 185).
    DragSelection(*dlg, {300, 200}, {100, 100});
    Hover(*dlg, {400, 400});
    EXPECT_TRUE(ScreenShows({200, 100}, kSelectionFrame));
    const QImage shown = GrabScreen();
    EXPECT_EQ(shown.pixel(200, 200), kSelectionFrame);
    EXPECT_EQ(shown.pixel(301, 185), m_backdrop.At({301, 185}));
    EXPECT_EQ(shown.pixel(101, 85), m_backdrop.At({101, 85}));
}

TEST_F(CaptureOverlayTest, EscapeEndsAndEnterDoesNothing)
{
    auto dlg = OpenOverlay();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    Hover(*dlg, {100, 100});
    ASSERT_TRUE(Key("Return"));
    // There is no event to wait for, so a fixed pause gives Return time to act before the overlay
    // is checked as still visible.
    QTest::qWait(300);
    EXPECT_TRUE(dlg->isVisible());
    ASSERT_TRUE(Key("Escape"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dlg->isVisible(); }, kWaitMs));
}

TEST_F(CaptureOverlayTest, DoubleClickInsideCopiesTheInteriorAndCancelSavesNothing)
{
    auto dlg = OpenOverlay();
    DragSelection(*dlg, {100, 100}, {300, 200});
    Hover(*dlg, {200, 150});
    int asked = 0;
    // Answers the question with Cancel; the save dialog handler fails the test if a save dialog
    // opens anyway.
    auto cancel = WhenShown<CCheckDlg>([&](CCheckDlg* check) {
        ++asked;
        check->m_btnCancel.click();
    });
    auto noSave = WhenShown<QFileDialog>([&](QFileDialog* files) {
        ADD_FAILURE() << "save dialog after Cancel";
        files->reject();
    });
    ASSERT_TRUE(DoubleClick());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg->isVisible(); }, kWaitMs));
    EXPECT_EQ(asked, 1);
    const QImage copied = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
    // The copy holds only the interior, without the 1-pixel frame at x 100 and 300 and y 100 and
    // 200, which gives 199 × 99 from (101, 101).
    EXPECT_EQ(copied.size(), QSize(199, 99));
    EXPECT_EQ(copied, Expected(QRect(101, 101, 199, 99)));
}

TEST_F(CaptureOverlayTest, DoubleClickOutsideOnTheFrameOrWithoutSelectionEndsWithoutOutput)
{
    struct Case
    {
        const char* name;
        bool select;
        QPoint at;
    };
    // The three ways a double-click ends the overlay without asking: outside the selection, on its
    // frame at x 100, and with no selection at all.
    const Case cases[] = {
        {"outside", true, {50, 50}},
        {"on the frame", true, {100, 150}},
        {"size 0", false, {200, 150}},
    };
    for (const Case& c : cases) {
        // Reset for each case, because each case checks that the clipboard still holds this text.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        auto dlg = OpenOverlay();
        if (c.select)
            DragSelection(*dlg, {100, 100}, {300, 200});
        Hover(*dlg, c.at);
        auto noQuestion = WhenShown<CCheckDlg>([&](CCheckDlg* check) {
            ADD_FAILURE() << "question shown: " << c.name;
            check->reject();
        });
        ASSERT_TRUE(DoubleClick()) << c.name;
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dlg->isVisible(); }, kWaitMs)) << c.name;
        EXPECT_EQ(QGuiApplication::clipboard()->text(), "before") << c.name;
        EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->hasImage()) << c.name;
    }
}

TEST_F(CaptureOverlayTest, OkOffersTheTimedNameAndWritesBmpWhateverTheExtension)
{
    auto dlg = OpenOverlay();
    // A fixed clock makes the proposed name predictable: 2026-01-05 08:07:09 gives "202615879",
    // with no zero padding.
    dlg->SetClock([] { return QDateTime(QDate(2026, 1, 5), QTime(8, 7, 9)); });
    DragSelection(*dlg, {100, 100}, {300, 200});
    Hover(*dlg, {200, 150});

    auto ok = WhenShown<CCheckDlg>([](CCheckDlg* check) { check->m_btnOk.click(); });
    QString proposed;
    QStringList filters;
    QString path;
    // A folder beside the proposed file: its type reads in Chinese, and no
    // column or place shows cut.
    const QString folder = QFileInfo(QDir::home().filePath(QStringLiteral("Pictures"))).isDir()
                               ? QDir::home().filePath(QStringLiteral("Pictures"))
                               : QDir::homePath();
    // A sub-folder with a Chinese name gives the dialog a row whose type column can be checked.
    ASSERT_TRUE(QDir(folder).mkpath(QStringLiteral("存档")));
    QString folderType;
    QString sizeColumn;
    QStringList halfWidthLabels;
    QPoint offCentre;
    QList<int> cutColumns;
    int placesWidth = 0;
    int placesNeed = 0;
    auto save = WhenShown<QFileDialog>([&](QFileDialog* files) {
        auto* view = files->findChild<QTreeView*>(QStringLiteral("treeView"));
        auto* places = files->findChild<QListView*>(QStringLiteral("sidebar"));
        ASSERT_TRUE(view && places);
        QModelIndex row;
        // The listing fills in over time, so the test polls until the row appears.
        const bool listed = QTest::qWaitFor(
            [&] {
                const QModelIndexList found =
                    view->model()->match(view->model()->index(0, 0, view->rootIndex()), Qt::DisplayRole,
                                         QStringLiteral("存档"), 1, Qt::MatchExactly);
                row = found.value(0);
                return row.isValid();
            },
            kWaitMs);
        ASSERT_TRUE(listed) << "the folder is not listed";
        // The columns fit once the listing's details have come in.
        const auto cut = [&] {
            QList<int> columns;
            for (int column = 0; column < view->header()->count(); ++column) {
                if (!view->header()->isSectionHidden(column) &&
                    view->header()->sectionSize(column) <
                        static_cast<QAbstractItemView*>(view)->sizeHintForColumn(column))
                    columns << column;
            }
            return columns;
        };
        (void)QTest::qWaitFor(
            [&] { return !row.siblingAtColumn(2).data().toString().isEmpty() && cut().isEmpty(); }, kWaitMs);
        folderType = row.siblingAtColumn(2).data().toString();
        sizeColumn = view->model()->headerData(1, Qt::Horizontal).toString();
        // Collects labels that end in an ASCII colon; the expectation is that none do.
        for (const QLabel* label : files->findChildren<QLabel*>()) {
            if (label->text().endsWith(u':'))
                halfWidthLabels << label->text();
        }
        // Centred on the screen as the client's other dialogs are, once placed.
        const QPoint screenCentre = QGuiApplication::primaryScreen()->geometry().center();
        (void)QTest::qWaitFor(
            [&] {
                // Within 2 pixels of the screen's centre counts as centred, which allows for
                // rounding.
                offCentre = files->frameGeometry().center() - screenCentre;
                return offCentre.manhattanLength() <= 2;
            },
            kWaitMs);
        cutColumns = cut();
        placesWidth = places->viewport()->width();
        placesNeed = places->sizeHintForColumn(0);
        proposed = QFileInfo(files->selectedFiles().value(0)).fileName();
        filters = files->nameFilters();
        // An older file of that name: the dialog asks before replacing it.
        path = files->directory().filePath(QStringLiteral("shot.png"));
        TestEnvironment::WriteFile(path, "old");
        // Typed by the player, as the name to save under.
        auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(QStringLiteral("shot.png"));
        // Return in the name field submits the typed name in place of the proposed one.
        QTest::keyClick(name, Qt::Key_Return);
    });
    int replaceAsked = 0;
    auto replace = WhenShown<QMessageBox>([&](QMessageBox* box) {
        ++replaceAsked;
        box->button(QMessageBox::Yes)->click();
    });
    ASSERT_TRUE(DoubleClick());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg->isVisible(); }, kWaitMs));
    // The offered name ends in .bmp, yet the file saved as shot.png must still begin with the BMP
    // signature.
    EXPECT_EQ(proposed, "202615879.bmp");
    EXPECT_EQ(filters, QStringList({"位图文件(*.bmp)", "所有文件(*.*)"}));
    EXPECT_EQ(sizeColumn, QStringLiteral("大小"));
    EXPECT_TRUE(halfWidthLabels.isEmpty()) << halfWidthLabels.join(u' ').toStdString();
    EXPECT_LE(offCentre.manhattanLength(), 2)
        << "off the screen's centre by " << offCentre.x() << "," << offCentre.y();
    EXPECT_EQ(replaceAsked, 1);
    EXPECT_EQ(folderType, QStringLiteral("文件夹"));
    EXPECT_TRUE(cutColumns.isEmpty()) << "columns shown cut: " << cutColumns.size();
    EXPECT_GE(placesWidth, placesNeed) << "the places are cut";

    const QByteArray bytes = TestEnvironment::ReadFile(path);
    EXPECT_TRUE(bytes.startsWith("BM"));
    // Decoded as BMP and compared with the same 199 × 99 interior that the clipboard copy held.
    const QImage saved = QImage::fromData(bytes, "BMP").convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(saved, Expected(QRect(101, 101, 199, 99)));
    // The clipboard keeps the picture after saving.
    EXPECT_EQ(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32), saved);
}
