#include "controls/CGdiPlusBitmapResource.h"
#include "controls/SkinImages.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <algorithm>
#include <gtest/gtest.h>

namespace {
// A picture compiled into this test only, whose bytes are not a PNG.
constexpr int BrokenPictureId = 60000;

struct SizedIds
{
    QList<int> ids;
    QSize size;
};

const QList<SizedIds>& PngTable()
{
    static const QList<SizedIds> table = {
        {{172}, {96, 30}},
        {{203}, {74, 30}},
        {{206}, {87, 30}},
        {{207, 208, 209, 210, 213, 217, 220, 221, 227, 228, 229, 230}, {22, 22}},
        {{214, 224, 234}, {60, 31}},
        {{215, 216, 218, 222, 223, 225, 232, 233, 235, 290, 291, 292}, {58, 31}},
        {{219, 226, 236}, {59, 31}},
        {{239}, {82, 49}},
        {{242, 243, 244, 245, 246, 247}, {76, 26}},
        {{248, 249}, {79, 26}},
        {{252}, {79, 24}},
        {{253}, {79, 23}},
        {{296, 297}, {79, 24}},
        {{294, 295}, {79, 24}},
        {{298, 299, 300, 301, 302, 303, 304, 305}, {79, 24}},
        {{275}, {1, 1}},
        {{276, 277, 278, 279}, {23, 23}},
    };
    return table;
}

bool IsKeyGreen(QRgb c)
{
    return qRed(c) == 0 && qGreen(c) == 255 && qBlue(c) == 0;
}

bool LooksGreenish(QRgb c)
{
    return qGreen(c) > qRed(c) + 40 && qGreen(c) > qBlue(c) + 40;
}
} // namespace

TEST(SkinResources, EveryPngPictureHasItsSize)
{
    for (const SizedIds& row : PngTable()) {
        for (int id : row.ids) {
            const QImage image = LoadPngImage(id);
            ASSERT_FALSE(image.isNull()) << id;
            EXPECT_EQ(image.size(), row.size) << id;
            EXPECT_TRUE(image.hasAlphaChannel()) << id;
        }
    }
}

TEST(SkinResources, WindowBackgroundsHaveTheirSizes)
{
    const QList<QPair<int, QSize>> table = {{129, {640, 414}}, {155, {430, 183}}, {156, {111, 120}},
                                            {157, {430, 183}}, {258, {430, 414}}, {280, {429, 421}}};
    for (const auto& [id, size] : table) {
        const QImage image = LoadBitmapImage(id);
        ASSERT_FALSE(image.isNull()) << id;
        EXPECT_EQ(image.size(), size) << id;
        EXPECT_FALSE(image.hasAlphaChannel()) << id;
    }
    EXPECT_TRUE(LoadBitmapImage(130).isNull());
}

// Rounded windows cut their corners by the pure-green pixels; a blended edge
// pixel would show as a green fringe.
TEST(SkinResources, RoundedBackgroundsHaveCleanKeyColourCorners)
{
    // The confirmation dialog rounds its top corners only.
    const QList<QPair<int, bool>> table = {{129, true}, {280, true}, {155, false}, {157, false}};
    for (const auto& [id, roundBottom] : table) {
        const QImage image = LoadBitmapImage(id).convertToFormat(QImage::Format_RGB32);
        const int w = image.width();
        const int h = image.height();
        for (const QPoint corner : {QPoint(0, 0), QPoint(w - 1, 0)})
            EXPECT_TRUE(IsKeyGreen(image.pixel(corner))) << id << " corner " << corner.x() << ",0";
        for (const QPoint corner : {QPoint(0, h - 1), QPoint(w - 1, h - 1)})
            EXPECT_EQ(IsKeyGreen(image.pixel(corner)), roundBottom)
                << id << " corner " << corner.x() << "," << corner.y();
        EXPECT_FALSE(IsKeyGreen(image.pixel(w / 2, 0))) << id;
        EXPECT_FALSE(IsKeyGreen(image.pixel(w / 2, h / 2))) << id;
        int fringe = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                fringe += !IsKeyGreen(image.pixel(x, y)) && LooksGreenish(image.pixel(x, y));
        EXPECT_EQ(fringe, 0) << id;
    }
}

// Around the bottom corners of the well where a page shows, only the dark
// wood: no stray bit of gold from the frame's ornaments peeks out.
TEST(SkinResources, NoGoldBesideThePageWellsBottomCorners)
{
    const auto goldish = [](QRgb c) { return qRed(c) >= 0xa0 && qGreen(c) >= 0x70 && qBlue(c) < qRed(c); };
    struct Well
    {
        int id;
        QRect page;
    };
    // The login window's: its frame line runs well clear of the well.
    const Well wells[] = {{129, QRect(16, 18, 619, 380)}};
    for (const Well& well : wells) {
        const QImage image = LoadBitmapImage(well.id).convertToFormat(QImage::Format_RGB32);
        // The well's own one-pixel border lies just outside the page.
        const QRect bordered = well.page.adjusted(-1, -1, 1, 1);
        // Below the well's bottom edge and left of its lower left corner; right
        // of the well runs the window's own frame line.
        const QRect around(bordered.left() - 3, bordered.bottom() - 3, bordered.width() + 3, 8);
        for (int y = around.top(); y <= around.bottom(); ++y) {
            for (int x = around.left(); x <= around.right(); ++x) {
                if (bordered.contains(x, y))
                    continue;
                EXPECT_FALSE(goldish(image.pixel(x, y))) << well.id << ": gold at " << x << "," << y;
            }
        }
    }
}

TEST(SkinResources, ShadeIsOneTranslucentBlackPixel)
{
    const QImage shade = LoadPngImage(275).convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(shade.pixel(0, 0), qRgba(0, 0, 0, 230));
}

// Panels ask for small icons: each size is there as a picture of its own, not
// one picture scaled down at run time.
TEST(SkinResources, ApplicationIconOffersEverySize)
{
    const QList<int> sizes = {16, 24, 32, 48, 64, 128, 256};
    for (int size : sizes) {
        const QString path =
            size == 256 ? QStringLiteral(":/icon/273.png") : QStringLiteral(":/icon/273-%1.png").arg(size);
        const QImage picture(path);
        EXPECT_EQ(picture.size(), QSize(size, size)) << path.toStdString();
        if (!picture.isNull()) {
            EXPECT_GT(qAlpha(picture.pixel(size / 2, size / 2)), 0) << path.toStdString();
        }
    }
    QList<int> offered;
    for (const QSize& size : LoadApplicationIcon().availableSizes())
        offered << size.width();
    std::sort(offered.begin(), offered.end());
    EXPECT_EQ(offered, sizes);
}

TEST(SkinResources, UndecodableBytesGiveNoImage)
{
    EXPECT_TRUE(LoadPngImage(BrokenPictureId).isNull());
    CGdiPlusBitmapResource bitmap;
    ASSERT_TRUE(bitmap.LoadPngResource(207));
    EXPECT_FALSE(bitmap.LoadPngResource(BrokenPictureId));
    EXPECT_FALSE(bitmap.IsLoaded());
    EXPECT_TRUE(bitmap.Bitmap().isNull());
}

TEST(SkinResources, LoadingAgainReplacesTheBitmap)
{
    CGdiPlusBitmapResource bitmap;
    ASSERT_TRUE(bitmap.LoadPngResource(207));
    ASSERT_TRUE(bitmap.LoadPngResource(172));
    EXPECT_EQ(bitmap.Bitmap().size(), QSize(96, 30));
    EXPECT_EQ(bitmap.Bitmap(), LoadPngImage(172));

    EXPECT_FALSE(bitmap.LoadPngResource(241));
    EXPECT_FALSE(bitmap.IsLoaded());

    ASSERT_TRUE(bitmap.LoadPngResource(207));
    bitmap.Clear();
    EXPECT_FALSE(bitmap.IsLoaded());
}

TEST(SkinResources, ArialFontHasThePixelSizeAndARegularFace)
{
    const QFont font = CreateArialFont(14);
    const QFontInfo info(font);
    EXPECT_EQ(info.pixelSize(), 14);
    EXPECT_FALSE(info.italic());
    EXPECT_EQ(info.weight(), QFont::Normal);
    EXPECT_GT(QFontMetrics(font).horizontalAdvance(QStringLiteral("1.0.0.9")), 0);
    EXPECT_EQ(QFontInfo(CreateArialFont(9.6)).pixelSize(), 10);
}
