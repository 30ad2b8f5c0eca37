// The game window's commands: title buttons, Escape and close, F5, the global
// hotkeys, the tray, the drop-down and cache cleaning. Geometry and painting
// live in CGameWnd.cpp.
#include "game/CGameWnd.h"

#include "app/Texts.h"
#include "app/UpdateLog.h"
#include "capture/CShowSreenDlg.h"
#include "game/CMenbanDlg.h"
#include "game/CMenuMoreSetDlg.h"
#include "game/GameHotkeys.h"
#include "game/GameTray.h"
#include "login/CSelectServer.h"
#include "settings/CSetting.h"
#include "update/CacheCleaner.h"
#include "webform/WebProfile.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QEventLoop>
#include <QMessageBox>
#include <QShortcut>
#include <QTimer>
#include <QUrl>
#include <QWebEngineProfile>

Q_LOGGING_CATEGORY(lcGameWnd, "velquin.gamewnd")

namespace {
// The drop-down's place under the more-functions button.
constexpr int kMenuLeftOfCentre = 53;
constexpr int kMenuOverlap = 3;
constexpr int kCaptureRowHeight = 24;
constexpr int kSettingsRowHeight = 24;
} // namespace

void CGameWnd::SetUpCommands()
{
    m_trayIcon = new GameTray(windowIcon(), windowTitle(), this);
    connect(m_trayIcon, &GameTray::ShowRequested, this, &CGameWnd::OnTrayShow);
    connect(m_trayIcon, &GameTray::CommandChosen, this, &CGameWnd::OnCommand);
    m_trayIcon->Add();

    m_pMoreMenu = new CMenuMoreSetDlg(this);
    connect(m_pMoreMenu, &CMenuMoreSetDlg::OfficialSiteChosen, this, &CGameWnd::OpenOfficialSite);
    connect(m_pMoreMenu, &CMenuMoreSetDlg::CaptureChosen, this, &CGameWnd::RunCapture);
    connect(m_pMoreMenu, &CMenuMoreSetDlg::CleanCacheChosen, this, &CGameWnd::StartCacheCleanup);
    connect(m_pMoreMenu, &CMenuMoreSetDlg::SettingsChosen, this, &CGameWnd::OpenSettings);
    // The deployment may show the settings and screen capture entries, as the
    // third and fourth rows.
    if (Texts::ExtrasEnabled()) {
        m_pMoreMenu->m_btnSettings.SetImages(294, 295, 295);
        m_pMoreMenu->AppendRow(m_pMoreMenu->m_btnSettings, kSettingsRowHeight);
        m_pMoreMenu->m_btnCapture.SetImages(296, 297, 297);
        m_pMoreMenu->AppendRow(m_pMoreMenu->m_btnCapture, kCaptureRowHeight);
    }
    m_pMoreMenu->hide();

    m_pOverlay = new CMenbanDlg(this);
    m_pOverlay->hide();
    m_pCacheCleaner = new CacheCleaner(this);
    connect(m_pCacheCleaner, &CacheCleaner::Finished, this, [this] { OnCommand(CleanupFinishedCommand); });

    m_pRefreshKey = new QShortcut(QKeySequence(Qt::Key_F5), this);
    m_pRefreshKey->setContext(Qt::WindowShortcut);
    connect(m_pRefreshKey, &QShortcut::activated, this, [this] { OnCommand(RefreshKeyCommand); });

    m_pHotkeys = new GameHotkeys(this);
    connect(m_pHotkeys, &GameHotkeys::HotkeyPressed, this, &CGameWnd::OnHotkey);
    RegisterHotkeysFromSettings();
}

void CGameWnd::OnCommand(int id)
{
    switch (id) {
    case CancelCommand:
        CloseMoreMenu();
        if (m_bFullScreen)
            LeaveFullScreen();
        break;
    case MaximizeCommand:
        Maximize();
        break;
    case RestoreCommand:
        Restore();
        break;
    case MinimizeCommand:
        m_view.setFocus();
        CloseMoreMenu();
        m_bMinimized = true;
        m_timerRefit.stop();
        showMinimized();
        break;
    case FullScreenCommand:
        CloseMoreMenu();
        m_bMinimized = false;
        EnterFullScreen();
        break;
    case HideCommand:
        CloseMoreMenu();
        HideWindow();
        break;
    case ServerCommand:
        SelectServer();
        break;
    case CloseCommand:
        CloseMoreMenu();
        AskExitQuestion();
        break;
    case GameTray::ExitCommand:
        AskExitQuestion();
        break;
    case GameTray::CleanCacheCommand:
        StartCacheCleanup();
        break;
    case GameTray::ToggleCommand:
        ToggleVisible();
        break;
    case RefreshKeyCommand:
        CloseMoreMenu();
        m_view.reload();
        repaint();
        break;
    case RechargeCommand:
        OpenPayPage();
        break;
    case MoreCommand:
        OpenMoreMenu();
        break;
    case RefreshCommand:
        m_view.reload();
        break;
    case CleanupFinishedCommand:
        FinishCacheCleanup();
        break;
    default:
        break;
    }
}

void CGameWnd::reject()
{
    OnCommand(CancelCommand);
}

// Alt+F4 and the window manager's close: the exit question, then what Escape
// does (leave full screen) when the player stays.
void CGameWnd::closeEvent(QCloseEvent* event)
{
    event->ignore();
    if (!AskExitQuestion())
        OnCommand(CancelCommand);
}

bool CGameWnd::AskExitQuestion()
{
    QMessageBox question(QMessageBox::NoIcon, QStringLiteral("关闭提示"),
                         QStringLiteral("是否退出%1？").arg(Texts::Text(Texts::ProductTitle)),
                         QMessageBox::Yes | QMessageBox::No, this);
    question.setWindowIcon(windowIcon());
    if (question.exec() != QMessageBox::Yes)
        return false;
    if (m_trayIcon && m_trayIcon->IsAdded())
        m_trayIcon->Remove();
    // Ends the modal run, which is the client's main loop.
    done(0);
    return true;
}

// Without a tray to bring it back and without the hide/show key, a hidden
// window could never be seen again: then it is only minimised.
void CGameWnd::HideWindow()
{
    const bool canComeBack =
        GameTray::IsTrayAvailable() || (m_pHotkeys && m_pHotkeys->IsRegistered(GameHotkeys::ToggleKey));
    if (canComeBack) {
        hide();
        return;
    }
    qCDebug(lcGameWnd) << "no tray and no hide/show key: minimising instead of hiding";
    m_bMinimized = true;
    m_timerRefit.stop();
    showMinimized();
}

void CGameWnd::ToggleVisible()
{
    if (isVisible())
        HideWindow();
    else
        show();
}

void CGameWnd::OnHotkey(int id)
{
    switch (id) {
    case GameHotkeys::RefreshKey:
        if (isActiveWindow()) {
            CloseMoreMenu();
            m_view.reload();
        }
        break;
    case GameHotkeys::ToggleKey:
        CloseMoreMenu();
        if (m_bMinimized) {
            show();
            if (m_bMaximized)
                Maximize();
            else
                Restore();
            raise();
            activateWindow();
        } else {
            ToggleVisible();
        }
        break;
    case GameHotkeys::FullScreenKey:
        if (isActiveWindow()) {
            CloseMoreMenu();
            if (m_bFullScreen)
                LeaveFullScreen();
            else
                EnterFullScreen();
        }
        break;
    case GameHotkeys::CaptureKey:
        RunCapture();
        break;
    default:
        break;
    }
}

void CGameWnd::OnTrayShow()
{
    m_view.setFocus();
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void CGameWnd::CloseMoreMenu()
{
    m_btnMore.m_bLatchedPressed = false;
    m_btnMore.update();
    if (m_pMoreMenu && m_pMoreMenu->isVisible()) {
        m_pMoreMenu->hide();
        update();
    }
}

void CGameWnd::OpenMoreMenu()
{
    if (!m_pMoreMenu)
        return;
    m_btnMore.m_bLatchedPressed = true;
    m_btnMore.update();
    const QRect button(m_btnMore.mapToGlobal(QPoint()), m_btnMore.size());
    m_pMoreMenu->setGeometry(button.x() + button.width() / 2 - kMenuLeftOfCentre,
                             button.y() + button.height() - kMenuOverlap, CMenuMoreSetDlg::kWidth,
                             m_pMoreMenu->MenuHeight());
    m_pMoreMenu->show();
}

void CGameWnd::OpenPayPage()
{
    OpenOutside(Texts::PayPage, "Try OnBnClickedBtnCharge Exception");
}

void CGameWnd::OpenOfficialSite()
{
    OpenOutside(Texts::OfficialSite, "Try OnBnClickedBtnOpenOfficeNet Exception");
}

// In the desktop's default browser, never inside the client.
void CGameWnd::OpenOutside(int textId, const char* failureLine)
{
    CloseMoreMenu();
    const QUrl address(Texts::Text(textId));
    if (QDesktopServices::openUrl(address))
        return;
    WriteUpdateLog(QString::fromLatin1(failureLine));
    WriteUpdateLog(QStringLiteral("no web browser could be started for %1").arg(address.toString()));
}

void CGameWnd::RunCapture()
{
    // One overlay at a time: the hotkey still arrives while one is open.
    if (m_bCapturing)
        return;
    m_bCapturing = true;
    const bool menuWasOpen = m_pMoreMenu && m_pMoreMenu->isVisible();
    CloseMoreMenu();
    if (menuWasOpen) {
        // The screen is frozen next: let the window below repaint where the drop-down was.
        QEventLoop settle;
        QTimer::singleShot(50, &settle, &QEventLoop::quit);
        settle.exec(QEventLoop::ExcludeUserInputEvents);
    }
    {
        CShowSreenDlg overlay;
        overlay.DoModal();
    }
    m_bCapturing = false;
}

// Only the hotkeys whose text the settings changed are grabbed again.
void CGameWnd::OpenSettings()
{
    CloseMoreMenu();
    TakeHotkeySnapshot();
    CSetting settings(this);
    if (settings.exec() == QDialog::Accepted)
        RegisterHotkeysFromSettings();
}

void CGameWnd::SelectServer()
{
    CloseMoreMenu();
    QString gameUrl;
    {
        CSelectServer servers(this);
        servers.exec();
        gameUrl = servers.GameUrl();
    }
    if (!gameUrl.isEmpty())
        m_view.load(QUrl(gameUrl));
}

void CGameWnd::TakeHotkeySnapshot()
{
    if (m_pHotkeys)
        m_pHotkeys->TakeHotkeySnapshot();
}

void CGameWnd::RegisterHotkeysFromSettings()
{
    if (m_pHotkeys)
        m_pHotkeys->RegisterHotkeysFromSettings();
}

void CGameWnd::StartCacheCleanup()
{
    CloseMoreMenu();
    m_pOverlay->setGeometry(geometry());
    m_pOverlay->StartAnimation();
    m_pOverlay->show();
    m_pOverlay->raise();
    // The engine's disk cache is swapped for a memory one while its folder is
    // emptied: files pulled from under a live disk cache can stall the next page
    // load for good. The swap empties the engine's own cache too. Cookies and
    // local storage are not part of it. The profile belongs to this thread, so
    // the worker waits for each swap here.
    QWebEngineProfile* profile = m_view.page()->profile();
    const auto setCacheType = [profile](QWebEngineProfile::HttpCacheType type) {
        QMetaObject::invokeMethod(
            profile, [profile, type] { profile->setHttpCacheType(type); }, Qt::BlockingQueuedConnection);
    };
    const QWebEngineProfile::HttpCacheType usual = profile->httpCacheType();
    m_pCacheCleaner->Start(
        WebProfile::CacheFolder(), [setCacheType] { setCacheType(QWebEngineProfile::MemoryHttpCache); },
        [setCacheType, usual] { setCacheType(usual); });
}

void CGameWnd::FinishCacheCleanup()
{
    m_pOverlay->StopAnimation();
    m_pOverlay->hide();
}
