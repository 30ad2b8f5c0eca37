// The smallest useful QtWebEngine program: one view of the given size showing one address.
// It is the yardstick the client's start-up time and memory are measured against.
//
//   bench_minimal_view URL [WIDTHxHEIGHT]      (default 640x414)
//   bench_minimal_view --versions              the Qt, Qt WebEngine and Chromium it runs on

#include <QApplication>
#include <QSize>
#include <QUrl>
#include <QWebEngineView>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>

#include <cstdio>

namespace {
QSize ParseSize(const char* text)
{
    int width = 0;
    int height = 0;
    if (std::sscanf(text, "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0)
        return {};
    return {width, height};
}
} // namespace

int main(int argc, char* argv[])
{
    if (argc == 2 && QByteArray(argv[1]) == "--versions") {
        std::printf("Qt %s, Qt WebEngine %s (Chromium %s)\n", qVersion(), qWebEngineVersion(),
                    qWebEngineChromiumVersion());
        return 0;
    }
    QApplication app(argc, argv);
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s URL [WIDTHxHEIGHT]\n", argv[0]);
        return 2;
    }
    const QSize size = argc == 3 ? ParseSize(argv[2]) : QSize(640, 414);
    if (!size.isValid()) {
        std::fprintf(stderr, "bad size: %s\n", argv[2]);
        return 2;
    }
    QWebEngineView view;
    view.resize(size);
    view.load(QUrl(QString::fromLocal8Bit(argv[1])));
    view.show();
    return app.exec();
}
