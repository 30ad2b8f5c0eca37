// Puts a capture on the clipboard and ends the way the client ends: by
// returning from main, which closes the application object.
#include "ClipboardPicture.h"

#include <QApplication>
#include <QClipboard>
#include <QTimer>

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    QGuiApplication::clipboard()->setImage(ClipboardPicture());
    QTimer::singleShot(300, &app, &QCoreApplication::quit);
    return app.exec();
}
