// Draws the client's skin pictures into PNG files below the folder given on
// the command line; the build compiles them into the program as resources.
#include "SkinArt.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>
#include <cstdio>

namespace {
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
    AddTitlePictures(pictures);
    AddPopupPictures(pictures);
    AddWindowPictures(pictures);
    for (const SkinPicture& picture : pictures) {
        if (!WritePicture(root, picture)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(root.filePath(picture.path)));
            return 1;
        }
    }
    return 0;
}
