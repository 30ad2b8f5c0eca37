// Draws the client's skin pictures into PNG files below the folder given on
// the command line, each at 1x ("png/207.png") and at 2x ("png/207@2x.png");
// the build compiles them into the program as resources.
#include "SkinArt.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QSaveFile>
#include <cstdio>

namespace {
const QRgb kKeyGreen = qRgb(0, 255, 0);

// The windows cut their shape from the 1x picture's key green, whatever the
// scale (a shape has whole pixels of the window). So a finer picture is green
// exactly where its 1x picture is: no green fringe inside the shape, no
// stray pixel outside it.
void AlignKeyColour(QImage& fine, const QImage& coarse)
{
    const int scale = fine.width() / coarse.width();
    for (int y = 0; y < fine.height(); ++y) {
        for (int x = 0; x < fine.width(); ++x) {
            const QRgb below = coarse.pixel(x / scale, y / scale);
            if (below == kKeyGreen)
                fine.setPixel(x, y, kKeyGreen);
            else if (fine.pixel(x, y) == kKeyGreen)
                fine.setPixel(x, y, below);
        }
    }
}

bool WritePicture(const QDir& root, const SkinPicture& picture)
{
    const QString path = root.filePath(picture.path);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && picture.image.save(&file, "PNG") && file.commit();
}
} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));

    QList<SkinPicture> pictures;
    QHash<QString, QImage> oneX;
    for (const int scale : {1, 2}) {
        SkinArt::SetScale(scale);
        QList<SkinPicture> drawn;
        AddTitlePictures(drawn);
        AddPopupPictures(drawn);
        AddWindowPictures(drawn);
        for (SkinPicture& picture : drawn) {
            if (scale == 1) {
                oneX.insert(picture.path, picture.image);
                pictures.append(picture);
                continue;
            }
            // The icon comes in sizes of its own rather than scales.
            if (picture.path.startsWith(QStringLiteral("icon/")))
                continue;
            if (!picture.image.hasAlphaChannel())
                AlignKeyColour(picture.image, oneX.value(picture.path));
            // Qt's name for a picture of twice the density: "png/207@2x.png".
            picture.path.insert(picture.path.lastIndexOf(u'.'), QStringLiteral("@%1x").arg(scale));
            pictures.append(picture);
        }
    }
    for (const SkinPicture& picture : pictures) {
        if (!WritePicture(root, picture)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(root.filePath(picture.path)));
            return 1;
        }
    }
    return 0;
}
