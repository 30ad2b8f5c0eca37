#include "CVelquinApp.h"

#include "app/HandOver.h"
#include "app/ProgramEnd.h"
#include "app/StartupMode.h"
#include "app/Texts.h"
#include "controls/SkinImages.h"
#include "game/CGameWnd.h"
#include "login/CVelquinDlg.h"
#include "login/ChineseTranslations.h"
#include "platform/Paths.h"
#include "platform/ProcessSetup.h"
#include "platform/XDisplay.h"
#include "update/InstalledUpdate.h"
#include "webform/WebEngineArguments.h"
#include "webform/WebProfile.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>
#include <optional>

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

// Opens the X display ahead of Qt, which would abort without one, and holds it
// until Qt has its own connection. False when there is none.
bool HoldDisplay(std::optional<XDisplayHold>& display)
{
    // Global hotkeys and window masks are X11 things; under Wayland run through XWayland.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    if (qgetenv("QT_QPA_PLATFORM") != "xcb")
        return true;
    display.emplace();
    return display->IsOpen();
}

// A folder variable whose bytes text cannot carry: every file would land in a
// folder of another name. Said on standard error, and to the player in a
// message box where a display is at hand.
int RefuseFolderName(int argc, char* argv[], const QString& variable)
{
    std::fprintf(stderr,
                 "%s holds bytes that are not UTF-8: the client would write to a folder of another name; "
                 "give it a UTF-8 path\n",
                 qPrintable(variable));
    std::optional<XDisplayHold> display;
    if (!HoldDisplay(display))
        return 1;
    QApplication app(argc, argv);
    display.reset();
    QMessageBox box(QMessageBox::Critical, Texts::Text(Texts::ProductTitle),
                    QStringLiteral("%1 指定的文件夹路径含有无法识别的字符，无法在其中保存文件。"
                                   "请改用只含 UTF-8 字符的路径后重新启动。")
                        .arg(variable),
                    QMessageBox::Ok);
    box.setObjectName(QStringLiteral("folderNameRefusal"));
    box.exec();
    return 1;
}
} // namespace

int CVelquinApp::Main(int argc, char* argv[])
{
    ProcessSetup::LimitMallocArenas();
    const QString unfaithful = Paths::UnfaithfulFolderVariable();
    if (!unfaithful.isEmpty())
        return RefuseFolderName(argc, argv, unfaithful);
    // Without a home the data folder would land at the root of the file system.
    if (Paths::AppDataFolder().isEmpty())
        return Refuse("no home folder: set HOME or XDG_DATA_HOME");
    const StartupMode mode = ParseStartupMode(RawCommandLine(ArgumentsAfterProgram(argc, argv)));
    // A verified update already installed a newer program in the data folder:
    // it runs in this one's place, with the same arguments, before anything shows.
    if (!mode.handOver)
        RunInstalledUpdate(argv + 1);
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
    // Qt would abort without a display; a player or a script deserves a reason instead.
    std::optional<XDisplayHold> display;
    if (!HoldDisplay(display))
        return Refuse("no X display: set DISPLAY or run scripts/demo");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    WebEngineArguments arguments(argc, argv);
    QApplication app(arguments.Count(), arguments.Values());
    // The window class that desktops group and match windows by: the same
    // whatever the program file is called (a downloaded update runs as VELTtmp).
    QCoreApplication::setApplicationName(QStringLiteral("velquin"));
    // The desktop entry it was started from: desktops match windows and trays to it.
    QGuiApplication::setDesktopFileName(QStringLiteral(VELQUIN_APP_ID));
    // Qt's own connection keeps the X server up from here.
    display.reset();
    // Chinese texts in every window, dialogs and message boxes included, in
    // the font of the skin pictures: a Latin first choice would draw their
    // "……" and "？" in its own, narrow forms.
    InstallChineseTranslations();
    QFont font = QApplication::font();
    font.setFamilies(ChineseFontFamilies());
    QApplication::setFont(font);
    // Every window, dialogs and message boxes included, shows the program's icon.
    QApplication::setWindowIcon(LoadApplicationIcon());
    // A hidden or closed window never ends the client: only ProgramEnd does.
    QApplication::setQuitOnLastWindowClosed(false);
    int exitCode = 0;
    {
        CVelquinApp client;
        client.ShowLogin();
        exitCode = ProgramEnd::IsRequested() ? ProgramEnd::ExitCode() : QApplication::exec();
    }
    WebProfile::Release();
    return exitCode;
}

CVelquinApp::CVelquinApp() = default;

// The game window goes first; the login window, if still there, then finishes
// what it writes (the program copy).
CVelquinApp::~CVelquinApp()
{
    m_pGameWnd.reset();
    m_pLogin.reset();
}

void CVelquinApp::ShowLogin()
{
    m_pLogin = std::make_unique<CVelquinDlg>();
    connect(m_pLogin.get(), &QDialog::accepted, this, [this] {
        const QString gameUrl = m_pLogin->GameUrl();
        // The login window goes once the call that accepted it has returned.
        QTimer::singleShot(0, this, [this, gameUrl] { StartGame(gameUrl); });
    });
    if (!ProgramEnd::IsRequested())
        m_pLogin->show();
}

void CVelquinApp::StartGame(const QString& gameUrl)
{
    m_pLogin.reset();
    if (ProgramEnd::IsRequested())
        return;
    m_pGameWnd = std::make_unique<CGameWnd>(gameUrl);
    m_pGameWnd->show();
}
