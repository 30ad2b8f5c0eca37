#include "game/GameCommands.h"

#include "app/ProgramEnd.h"
#include "app/SettingsFile.h"
#include "app/Texts.h"
#include "app/UpdateLog.h"
#include "capture/CShowSreenDlg.h"
#include "controls/CTouchButton.h"
#include "controls/ExitQuestion.h"
#include "game/CMenbanDlg.h"
#include "game/CMenuMoreSetDlg.h"
#include "game/CMyHtmlView.h"
#include "game/GameHotkeys.h"
#include "game/GamePlacement.h"
#include "game/GameTray.h"
#include "game/GameViewZoom.h"
#include "game/HotkeyRelay.h"
#include "login/CSelectServer.h"
#include "settings/CSetting.h"
#include "settings/WebFormSetting.h"
#include "update/CacheCleaner.h"
#include "webform/WebProfile.h"

#include <QDesktopServices>
#include <QEventLoop>
#include <QShortcut>
#include <QTimer>
#include <QUrl>
#include <QWebEngineProfile>
#include <QWidget>

Q_LOGGING_CATEGORY(lcGameWnd, "velquin.gamewnd", QtWarningMsg)

namespace {
// The drop-down's place under the more-functions button.
constexpr int kMenuLeftOfCentre = 53;
constexpr int kMenuOverlap = 3;
constexpr int kCaptureRowHeight = 24;
constexpr int kSettingsRowHeight = 24;
// Lets the window below repaint where the drop-down was before the screen is frozen.
constexpr int kSettleMs = 50;
} // namespace

GameCommands::GameCommands(QWidget* window, CMyHtmlView* view, CTouchButton* moreButton,
                           const GamePlacement* placement, QObject* parent)
    : QObject(parent), m_pWindow(window), m_pView(view), m_pMoreButton(moreButton), m_pPlacement(placement)
{
    m_trayIcon = new GameTray(window->windowIcon(), window->windowTitle(), this);
    connect(m_trayIcon, &GameTray::ShowRequested, this, &GameCommands::ShowFromTray);
    connect(m_trayIcon, &GameTray::CommandChosen, this, &GameCommands::OnCommand);
    m_trayIcon->Add();

    m_pZoom = new GameViewZoom(view, this);
    SetUpMoreMenu();

    m_pOverlay = new CMenbanDlg(window);
    m_pOverlay->hide();
    m_pCacheCleaner = new CacheCleaner(this);
    connect(m_pCacheCleaner, &CacheCleaner::Finished, this, [this] { OnCommand(CleanupFinishedCommand); });

    m_pRefreshKey = new QShortcut(QKeySequence(Qt::Key_F5), window);
    m_pRefreshKey->setContext(Qt::WindowShortcut);
    connect(m_pRefreshKey, &QShortcut::activated, this, [this] { OnCommand(RefreshKeyCommand); });

    m_pHotkeys = new GameHotkeys(this);
    connect(m_pHotkeys, &GameHotkeys::HotkeyPressed, this, &GameCommands::OnGrabbedHotkey);
    m_pRelay = new HotkeyRelay(this);
    connect(m_pRelay, &HotkeyRelay::Passed, this,
            [this](HotkeyRelay::Command command) { OnPassedHotkey(int(command)); });
    connect(m_pRelay, &HotkeyRelay::LeaderGone, this, &GameCommands::TakeOverGrab);
    connect(m_pHotkeys, &GameHotkeys::SourceChanged, this, &GameCommands::TakeRelayPart);
    connect(m_pHotkeys, &GameHotkeys::TriggersChanged, this, &GameCommands::ShowBoundTriggers);
    RegisterHotkeysFromSettings();
}

// The grabs go before the relay: a follower that takes over finds the keys free.
GameCommands::~GameCommands()
{
    delete m_pHotkeys;
    m_pHotkeys = nullptr;
}

void GameCommands::SetUpMoreMenu()
{
    m_pMoreMenu = new CMenuMoreSetDlg(m_pWindow);
    connect(m_pMoreMenu, &CMenuMoreSetDlg::OfficialSiteChosen, this, &GameCommands::OpenOfficialSite);
    connect(m_pMoreMenu, &CMenuMoreSetDlg::CaptureChosen, this, &GameCommands::RunCapture);
    connect(m_pMoreMenu, &CMenuMoreSetDlg::CleanCacheChosen, this, &GameCommands::StartCacheCleanup);
    connect(m_pMoreMenu, &CMenuMoreSetDlg::SettingsChosen, this, &GameCommands::OpenSettings);
    connect(m_pMoreMenu, &CMenuMoreSetDlg::ZoomInChosen, m_pZoom, &GameViewZoom::ZoomIn);
    connect(m_pMoreMenu, &CMenuMoreSetDlg::ZoomOutChosen, m_pZoom, &GameViewZoom::ZoomOut);
    connect(m_pMoreMenu, &CMenuMoreSetDlg::ActualSizeChosen, m_pZoom, &GameViewZoom::Reset);
    connect(m_pMoreMenu, &CMenuMoreSetDlg::FitChosen, m_pZoom, &GameViewZoom::Fit);
    const auto showZoom = [this] { m_pMoreMenu->ShowZoom(m_pZoom->ShownPercent(), m_pZoom->IsFit()); };
    connect(m_pZoom, &GameViewZoom::changed, m_pMoreMenu, showZoom);
    showZoom();
    // However it went (a click elsewhere, Escape, a choice), the button comes up with it.
    connect(m_pMoreMenu, &CMenuMoreSetDlg::Hidden, this, &GameCommands::CloseMoreMenu);
    // The deployment may show the settings and screen capture entries, as the
    // third and fourth rows; the zoom's rows come last.
    if (Texts::ExtrasEnabled()) {
        m_pMoreMenu->AppendRow(m_pMoreMenu->SettingsEntry(), kSettingsRowHeight, {294, 295, 295});
        m_pMoreMenu->AppendRow(m_pMoreMenu->CaptureEntry(), kCaptureRowHeight, {296, 297, 297});
    }
    m_pMoreMenu->AppendZoomRows();
    m_pMoreMenu->hide();
}

void GameCommands::OnCommand(int id)
{
    switch (id) {
    case HideCommand:
        CloseMoreMenu();
        HideWindow();
        break;
    case ServerCommand:
        SelectServer();
        break;
    case CloseCommand:
        CloseMoreMenu();
        AskToExit();
        break;
    case GameTray::ExitCommand:
        AskToExit();
        break;
    case GameTray::CleanCacheCommand:
        StartCacheCleanup();
        break;
    case GameTray::ToggleCommand:
        ToggleVisible();
        break;
    case RefreshKeyCommand:
        CloseMoreMenu();
        Refresh();
        m_pWindow->repaint();
        break;
    case RechargeCommand:
        OpenPayPage();
        break;
    case MoreCommand:
        OpenMoreMenu();
        break;
    case RefreshCommand:
        Refresh();
        break;
    case CleanupFinishedCommand:
        FinishCacheCleanup();
        break;
    default:
        break;
    }
}

void GameCommands::Refresh()
{
    m_pView->reload();
}

bool GameCommands::AskToExit()
{
    if (!AskExitQuestion(m_pWindow))
        return false;
    if (m_trayIcon->IsAdded())
        m_trayIcon->Remove();
    ProgramEnd::Request(0);
    return true;
}

// Without a tray to bring it back and without the hide/show key, a hidden
// window could never be seen again: then it is only minimised.
void GameCommands::HideWindow()
{
    const bool canComeBack = GameTray::IsTrayAvailable() ||
                             m_pHotkeys->IsRegistered(GameHotkeys::ToggleKey) || m_pRelay->IsFollowing();
    if (canComeBack) {
        m_pWindow->hide();
        return;
    }
    qCDebug(lcGameWnd) << "no tray and no hide/show key: minimising instead of hiding";
    Q_EMIT minimizeRequested();
}

void GameCommands::ToggleVisible()
{
    if (m_pWindow->isVisible())
        HideWindow();
    else
        ShowFromTray();
}

void GameCommands::OnHotkey(int id)
{
    switch (id) {
    case GameHotkeys::RefreshKey:
        if (m_pWindow->isActiveWindow()) {
            CloseMoreMenu();
            Refresh();
        }
        break;
    case GameHotkeys::ToggleKey:
        CloseMoreMenu();
        if (m_pPlacement->IsMinimized())
            Q_EMIT comeBackRequested();
        else if (m_pWindow->isVisible())
            HideWindow();
        else
            ShowFromTray();
        break;
    case GameHotkeys::FullScreenKey:
        if (m_pWindow->isActiveWindow()) {
            CloseMoreMenu();
            Q_EMIT fullScreenToggleRequested();
        }
        break;
    case GameHotkeys::CaptureKey:
        RunCapture();
        break;
    default:
        break;
    }
}

void GameCommands::ShowFromTray()
{
    m_pView->setFocus();
    if (m_pWindow->isMinimized())
        m_pWindow->setWindowState(m_pWindow->windowState() & ~Qt::WindowMinimized);
    m_pWindow->show();
    m_pWindow->raise();
    m_pWindow->activateWindow();
}

void GameCommands::CloseMoreMenu()
{
    m_pMoreButton->m_bLatchedPressed = false;
    m_pMoreButton->update();
    if (m_pMoreMenu->isVisible()) {
        m_pMoreMenu->hide();
        m_pWindow->update();
    }
}

void GameCommands::OpenMoreMenu()
{
    m_pMoreButton->m_bLatchedPressed = true;
    m_pMoreButton->update();
    const QRect button(m_pMoreButton->mapToGlobal(QPoint()), m_pMoreButton->size());
    m_pMoreMenu->setGeometry(button.x() + button.width() / 2 - kMenuLeftOfCentre,
                             button.y() + button.height() - kMenuOverlap, CMenuMoreSetDlg::kWidth,
                             m_pMoreMenu->MenuHeight());
    m_pMoreMenu->show();
}

// Moving over the strip, away from the drop-down's corner, closes it.
void GameCommands::PointerMovedOverStrip(const QPoint& pos)
{
    if (m_pMoreMenu->isVisible() && !QRect(QPoint(), m_pMoreMenu->size()).contains(pos))
        CloseMoreMenu();
}

void GameCommands::OpenPayPage()
{
    OpenOutside(Texts::PayPage, "Try OnBnClickedBtnCharge Exception");
}

void GameCommands::OpenOfficialSite()
{
    OpenOutside(Texts::OfficialSite, "Try OnBnClickedBtnOpenOfficeNet Exception");
}

// In the desktop's default browser, never inside the client.
void GameCommands::OpenOutside(int textId, const char* failureLine)
{
    CloseMoreMenu();
    const QUrl address(Texts::Text(textId));
    if (QDesktopServices::openUrl(address))
        return;
    WriteUpdateLog(QString::fromLatin1(failureLine));
    WriteUpdateLog(QStringLiteral("no web browser could be started for %1").arg(address.toString()));
}

void GameCommands::RunCapture()
{
    // One overlay at a time: the hotkey still arrives while one is open.
    if (m_bCapturing)
        return;
    m_bCapturing = true;
    const bool menuWasOpen = m_pMoreMenu->isVisible();
    CloseMoreMenu();
    if (menuWasOpen) {
        QEventLoop settle;
        QTimer::singleShot(kSettleMs, &settle, &QEventLoop::quit);
        settle.exec(QEventLoop::ExcludeUserInputEvents);
    }
    {
        CShowSreenDlg overlay;
        overlay.DoModal();
    }
    m_bCapturing = false;
}

// Beside the game, not over it: the tray and the hotkeys keep working. Only the
// hotkeys whose text the settings changed are grabbed again.
void GameCommands::OpenSettings()
{
    CloseMoreMenu();
    if (m_pSettings) {
        m_pSettings->raise();
        m_pSettings->activateWindow();
        return;
    }
    TakeHotkeySnapshot();
    auto* settings = new CSetting(m_pWindow);
    m_pSettings = settings;
    ShowBoundTriggers();
    connect(settings, &QDialog::finished, this, [this, settings](int result) {
        m_pSettings = nullptr;
        settings->deleteLater();
        if (result == QDialog::Accepted)
            RegisterHotkeysFromSettings();
    });
    settings->show();
}

// The keys the desktop bound where it binds them: the settings window shows
// them beside the player's texts, and follows the player's changes there.
void GameCommands::ShowBoundTriggers()
{
    auto* settings = qobject_cast<CSetting*>(m_pSettings);
    if (!settings)
        return;
    QMap<QString, QString> triggers;
    const struct
    {
        const char* key;
        int id;
    } keys[] = {
        {"screenshots", GameHotkeys::CaptureKey},
        {"screentoggle", GameHotkeys::ToggleKey},
        {"fullscreen", GameHotkeys::FullScreenKey},
    };
    for (const auto& key : keys) {
        const QString trigger = m_pHotkeys->TriggerDescription(key.id);
        if (!trigger.isEmpty())
            triggers.insert(QString::fromLatin1(key.key), trigger);
    }
    settings->WebForm()->ShowBoundTriggers(triggers);
}

void GameCommands::SelectServer()
{
    CloseMoreMenu();
    if (m_pServers) {
        m_pServers->raise();
        m_pServers->activateWindow();
        return;
    }
    auto* servers = new CSelectServer(m_pWindow);
    m_pServers = servers;
    connect(servers, &QDialog::finished, this, [this, servers] {
        m_pServers = nullptr;
        const QString gameUrl = servers->GameUrl();
        servers->deleteLater();
        if (!gameUrl.isEmpty())
            m_pView->load(QUrl(gameUrl));
    });
    servers->show();
}

void GameCommands::TakeHotkeySnapshot()
{
    m_pHotkeys->TakeHotkeySnapshot();
}

void GameCommands::RegisterHotkeysFromSettings()
{
    m_pHotkeys->RegisterHotkeysFromSettings();
    TakeRelayPart();
}

void GameCommands::TakeRelayPart()
{
    if (m_pHotkeys->IsRegistered(GameHotkeys::ToggleKey))
        m_pRelay->Lead();
    else if (GameHotkeys::IsGrabbable(
                 ReadSetting(QStringLiteral("Setting"), QStringLiteral("screentoggle"), QStringLiteral("0"))))
        m_pRelay->Follow();
}

void GameCommands::TakeOverGrab()
{
    m_pHotkeys->RetryGrabs();
    TakeRelayPart();
}

void GameCommands::OnGrabbedHotkey(int id)
{
    using Command = HotkeyRelay::Command;
    switch (id) {
    case GameHotkeys::ToggleKey:
        // The others go the way this one goes: all hide, or all show.
        m_pRelay->Pass(m_pWindow->isVisible() && !m_pPlacement->IsMinimized() ? Command::Hide
                                                                              : Command::Show);
        break;
    case GameHotkeys::FullScreenKey:
        m_pRelay->Pass(Command::FullScreen);
        break;
    case GameHotkeys::RefreshKey:
        m_pRelay->Pass(Command::Refresh);
        break;
    default:
        break;
    }
    OnHotkey(id);
}

// Each client keeps its own state: a minimised one stays minimised, and only
// the active one goes full screen or reloads.
void GameCommands::OnPassedHotkey(int command)
{
    switch (HotkeyRelay::Command(command)) {
    case HotkeyRelay::Command::Hide:
        if (m_pWindow->isVisible() && !m_pPlacement->IsMinimized()) {
            CloseMoreMenu();
            HideWindow();
        }
        break;
    case HotkeyRelay::Command::Show:
        if (!m_pWindow->isVisible()) {
            CloseMoreMenu();
            ShowFromTray();
        }
        break;
    case HotkeyRelay::Command::FullScreen:
        OnHotkey(GameHotkeys::FullScreenKey);
        break;
    case HotkeyRelay::Command::Refresh:
        OnHotkey(GameHotkeys::RefreshKey);
        break;
    }
}

void GameCommands::StartCacheCleanup()
{
    CloseMoreMenu();
    m_pOverlay->setGeometry(m_pWindow->geometry());
    m_pOverlay->StartAnimation();
    m_pOverlay->show();
    m_pOverlay->raise();
    // The engine's disk cache is swapped for a memory one while its folder is
    // emptied: files pulled from under a live disk cache can stall the next page
    // load for good. The swap empties the engine's own cache too. Cookies and
    // local storage are not part of it. The profile belongs to this thread, so
    // the worker waits for each swap here.
    QWebEngineProfile* profile = m_pView->page()->profile();
    const auto setCacheType = [profile](QWebEngineProfile::HttpCacheType type) {
        QMetaObject::invokeMethod(
            profile, [profile, type] { profile->setHttpCacheType(type); }, Qt::BlockingQueuedConnection);
    };
    const QWebEngineProfile::HttpCacheType usual = profile->httpCacheType();
    m_pCacheCleaner->Start(
        WebProfile::CacheFolder(), [setCacheType] { setCacheType(QWebEngineProfile::MemoryHttpCache); },
        [setCacheType, usual] { setCacheType(usual); });
}

void GameCommands::FinishCacheCleanup()
{
    m_pOverlay->StopAnimation();
    m_pOverlay->hide();
}
