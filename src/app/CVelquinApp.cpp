#include "app/CVelquinApp.h"

#include "app/HandOver.h"
#include "app/StartupMode.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>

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
    QMessageBox::information(nullptr, QStringLiteral("Solvane极速登录器"),
                             QStringLiteral("游戏窗口即将推出。"));
    return 0;
}
