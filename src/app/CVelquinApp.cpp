#include "app/CVelquinApp.h"

#include "app/HandOver.h"
#include "app/StartupMode.h"
#include "game/CGameWnd.h"

#include <QApplication>
#include <QCoreApplication>

#include <malloc.h>

namespace {
QStringList ArgumentsAfterProgram(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}
} // namespace

int CVelquinApp::Main(int argc, char* argv[])
{
    // The web engine's browser side runs many threads in this process; with a
    // malloc arena per thread its freed memory scatters and stays. Two arenas
    // keep the idle client tens of megabytes smaller.
    mallopt(M_ARENA_MAX, 2);
    const StartupMode mode = ParseStartupMode(RawCommandLine(ArgumentsAfterProgram(argc, argv)));
    if (mode.handOver) {
        // The hand-over needs no display: it runs before any window exists.
        QCoreApplication core(argc, argv);
        if (RunHandOver(mode.target))
            return 0;
    }
    return RunClient(argc, argv);
}

int CVelquinApp::RunClient(int argc, char* argv[])
{
    // Global hotkeys and window masks are X11 things; under Wayland run through XWayland.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // No application loop: the game window's modal run is the main loop, and a
    // hidden game window does not end the client.
    QApplication::setQuitOnLastWindowClosed(false);
    CGameWnd gameWnd;
    gameWnd.exec();
    return 0;
}
