// Every skin picture the client's windows show is drawn for the screen's
// density: at 1.5x and 2x none is its 1x picture enlarged, and the text the
// code draws is drawn in the screen's pixels. CTest runs this program at
// QT_SCALE_FACTOR 1, 1.5 and 2.
#include "GameTestSupport.h"

#include "controls/CCheckDlg.h"
#include "controls/SkinImages.h"
#include "update/UpdateProgressDlg.h"

#include <QBitmap>
#include <QDirIterator>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

using namespace GameTestSupport;

namespace {
qreal Ratio()
{
    return qApp->devicePixelRatio();
}

// Mean difference of two same-sized pictures, per channel (0..255).
double Difference(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32).scaled(x.size());
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row);
            const QRgb q = y.pixel(col, row);
            sum += qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) + qAbs(qBlue(p) - qBlue(q));
        }
    }
    return x.isNull() ? 0 : sum / (3.0 * x.width() * x.height());
}

// Of a picture at twice the density, the 2 x 2 blocks where there is detail
// (a block not alike inside, or unlike its right or lower neighbour): the
// share of them not alike inside. 0 for a 1x picture enlarged.
double FinerDetail(const QImage& picture)
{
    const QImage p = picture.convertToFormat(QImage::Format_ARGB32);
    int detail = 0;
    int finer = 0;
    for (int y = 0; y + 3 < p.height(); y += 2) {
        for (int x = 0; x + 3 < p.width(); x += 2) {
            const QRgb a = p.pixel(x, y);
            const bool alike = p.pixel(x + 1, y) == a && p.pixel(x, y + 1) == a && p.pixel(x + 1, y + 1) == a;
            if (alike && p.pixel(x + 2, y) == a && p.pixel(x, y + 2) == a)
                continue;
            ++detail;
            finer += alike ? 0 : 1;
        }
    }
    return detail ? double(finer) / detail : 1.0;
}

// The part `area` (1x pixels) of a picture drawn at any ratio.
QImage Part(const QImage& image, const QRect& area)
{
    const qreal r = image.devicePixelRatio();
    return image.copy(QRectF(QPointF(area.topLeft()) * r, QSizeF(area.size()) * r).toRect());
}

// What `widget` shows at `area` (its own 1x coordinates) in screen pixels.
QImage Shown(QWidget& widget, const QRect& area)
{
    return Part(widget.grab().toImage(), area);
}

// `shown` is the part `area` of skin picture `picture` (a loader: id and ratio
// to picture) as the screen shows it: from the picture drawn for this ratio,
// not from the 1x one enlarged.
void ExpectDrawnForTheRatio(const char* what, const QImage& shown,
                            const std::function<QImage(qreal)>& picture, const QRect& area)
{
    SCOPED_TRACE(what);
    ASSERT_FALSE(shown.isNull());
    const QImage own = Part(picture(Ratio()), area);
    if (Ratio() == 1) {
        EXPECT_LT(Difference(shown, own), 1.0) << "not its picture";
        return;
    }
    const QImage coarse = Part(picture(1), area);
    const double enlarged =
        qMin(Difference(shown, coarse.scaled(shown.size())),
             Difference(shown, coarse.scaled(shown.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    EXPECT_LT(Difference(shown, own), enlarged / 2) << "nearer to the 1x picture enlarged than to its own";
    if (Ratio() == 2) {
        EXPECT_GT(FinerDetail(shown), 0.3) << "blocks of 2 x 2 alike: the 1x picture enlarged";
    }
}

std::function<QImage(qreal)> Png(int id)
{
    return [id](qreal ratio) { return LoadPngImage(id, ratio); };
}

std::function<QImage(qreal)> Bitmap(int id)
{
    return [id](qreal ratio) { return LoadBitmapImage(id, ratio); };
}

template <class W> void ShowAndWait(W& window)
{
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
}

// The buttons compose their pictures just after they first show.
void WaitUntilPrepared(const QList<CTouchButton*>& buttons)
{
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return std::all_of(buttons.begin(), buttons.end(), [](CTouchButton* b) { return b->IsPrepared(); });
    }));
}

// Each picture the generator drew exists for 2x too: twice the size, with
// finer detail than its 1x picture, and the same picture when shrunk.
TEST(SkinScaleTest, EveryPictureIsDrawnForTwiceTheDensity)
{
    int pictures = 0;
    for (const QString& folder : {QStringLiteral(":/png"), QStringLiteral(":/bmp")}) {
        QDirIterator it(folder);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.contains(u'@'))
                continue;
            SCOPED_TRACE(path.toStdString());
            ++pictures;
            const int id = QFileInfo(path).baseName().toInt();
            const QImage coarse = folder.endsWith(u"png") ? LoadPngImage(id) : LoadBitmapImage(id);
            const QImage fine = folder.endsWith(u"png") ? LoadPngImage(id, 2) : LoadBitmapImage(id, 2);
            ASSERT_EQ(fine.devicePixelRatio(), 2);
            ASSERT_EQ(fine.size(), coarse.size() * 2);
            // A flat picture (the shade) has no detail to draw finer.
            if (coarse.size() != QSize(1, 1)) {
                EXPECT_GT(FinerDetail(fine), 0.1);
            }
            EXPECT_LT(Difference(coarse,
                                 fine.scaled(coarse.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)),
                      20);
        }
    }
    EXPECT_GE(pictures, 50);
}

TEST(SkinScaleTest, ConfirmationAndUpdateDialogs)
{
    CCheckDlg check;
    ShowAndWait(check);
    WaitUntilPrepared({&check.m_btnOk, &check.m_btnCancel});
    // The title band and the question, which is part of the picture.
    ExpectDrawnForTheRatio("confirmation", Shown(check, QRect(0, 0, 430, 100)), Bitmap(155),
                           QRect(0, 0, 430, 100));
    // The inside of 确定, away from its rounded corners.
    const QRect face(4, 4, 68, 18);
    ExpectDrawnForTheRatio("确定", Shown(check.m_btnOk, face), Png(245), face);

    UpdateProgressDlg update(nullptr);
    ShowAndWait(update);
    ExpectDrawnForTheRatio("update title band", Shown(update, QRect(0, 0, 300, 30)), Bitmap(157),
                           QRect(0, 0, 300, 30));
}

TEST(SkinScaleTest, TheSkinnedWindowsKeepTheirShape)
{
    // The login window's background: its rounded corners are see-through.
    QWidget window(nullptr, Qt::FramelessWindowHint);
    window.resize(640, 414);
    const QBrush brush = ApplySkinnedBackground(window, 129);
    const QImage coarse = LoadBitmapImage(129).convertToFormat(QImage::Format_RGB32);
    const QRegion shape(QBitmap::fromImage(
        QPixmap::fromImage(coarse).createMaskFromColor(QColor(0, 255, 0), Qt::MaskInColor).toImage()));
    EXPECT_EQ(window.mask(), shape);
    EXPECT_EQ(brush.texture().devicePixelRatio(), Ratio() > 1 ? Ratio() : 1.0);
}

TEST(SkinScaleTest, GameWindowStripAndShade)
{
    CGameWnd wnd;
    ShowAndWait(wnd);
    auto* close = Button(wnd, "btnClose");
    WaitUntilPrepared({close});
    ExpectDrawnForTheRatio("title strip's left piece", Shown(wnd, QRect(0, 0, 74, 30)), Png(203),
                           QRect(0, 0, 74, 30));
    // The round close button's inside.
    const QRect ball(6, 6, 10, 10);
    ExpectDrawnForTheRatio("close button", Shown(*close, ball), Png(207), ball);

    // The cache overlay's text, which the code draws.
    CMenbanDlg shade(&wnd);
    shade.setGeometry(wnd.geometry());
    ShowAndWait(shade);
    const QSize text = CMenbanDlg::kTextBox;
    const QImage words = Shown(
        shade, QRect(QPoint((shade.width() - text.width()) / 2, (shade.height() - text.height()) / 2), text));
    if (Ratio() == 2) {
        EXPECT_GT(FinerDetail(words), 0.3) << "the overlay's text is the 1x text enlarged";
    }
}
} // namespace
