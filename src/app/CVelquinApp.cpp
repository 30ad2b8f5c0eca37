#include "app/CVelquinApp.h"

#include "app/HandOver.h"
#include "app/StartupMode.h"
#include "game/CGameWnd.h"
#include "platform/Paths.h"
#include "platform/ProcessSetup.h"
#include "platform/XDisplay.h"

#include <QApplication>
#include <QCoreApplication>
#include <QIcon>

#include <cstdio>

namespace {
QStringList ArgumentsAfterProgram(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// False when an argument holds bytes that do not survive the trip into text and
// back: a file name made of them names another file once decoded.
bool ArgumentsIntact(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray raw(argv[i]);
        if (QString::fromLocal8Bit(raw).toLocal8Bit() != raw)
            return false;
    }
    return true;
}

int Refuse(const char* line)
{
    std::fprintf(stderr, "%s\n", line);
    return 1;
}
} // namespace

int CVelquinApp::Main(int argc, char* argv[])
{
    ProcessSetup::LimitMallocArenas();
    // Without a home the data folder would land at the root of the file system.
    if (Paths::AppDataFolder().isEmpty())
        return Refuse("no home folder: set HOME or XDG_DATA_HOME");
    const StartupMode mode = ParseStartupMode(RawCommandLine(ArgumentsAfterProgram(argc, argv)));
    if (mode.handOver) {
        // The hand-over needs no display: it runs before any window exists.
        QCoreApplication core(argc, argv);
        if (RunHandOver(mode.target, ArgumentsIntact(argc, argv)))
            return 0;
    }
    return RunClient(argc, argv);
}

int CVelquinApp::RunClient(int argc, char* argv[])
{
    // Global hotkeys and window masks are X11 things; under Wayland run through XWayland.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    // Qt would abort without one; a player or a script deserves a reason instead.
    if (qgetenv("QT_QPA_PLATFORM") == "xcb" && !CanOpenXDisplay())
        return Refuse("no X display: set DISPLAY or run scripts/demo");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // Every window, dialogs and message boxes included, shows the program's icon.
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icon/273.png")));
    // No application loop: the game window's modal run is the main loop, and a
    // hidden game window does not end the client.
    QApplication::setQuitOnLastWindowClosed(false);
    CGameWnd gameWnd;
    gameWnd.exec();
    return 0;
}
