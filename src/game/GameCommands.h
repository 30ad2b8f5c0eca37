#pragma once

#include <QLoggingCategory>
#include <QObject>
#include <QPoint>

class CMenbanDlg;
class CMenuMoreSetDlg;
class CMyHtmlView;
class CTouchButton;
class CacheCleaner;
class GameHotkeys;
class GamePlacement;
class GameTray;
class GameViewZoom;
class HotkeyRelay;
class QShortcut;
class QWidget;

Q_DECLARE_LOGGING_CATEGORY(lcGameWnd)

// What the game window's buttons, keys, tray icon and drop-down do beyond
// placing the window: hide and show, the exit question, the drop-down and the
// cache-cleaning overlay, the pages opened outside, settings, servers, screen
// capture and the global hotkeys. It acts on the window through QWidget alone
// and asks the window for a placement change by a signal.
class GameCommands : public QObject
{
    Q_OBJECT
public:
    // Commands of the title strip, the accelerator and the cleaner's notice.
    enum Command
    {
        CancelCommand = 2, // Escape
        CloseCommand = 1001,
        RestoreCommand = 1004,
        MinimizeCommand = 1005,
        FullScreenCommand = 1006,
        HideCommand = 1007,
        ServerCommand = 1009,
        MaximizeCommand = 1010,
        MoreCommand = 1014,
        RechargeCommand = 1015,
        RefreshCommand = 1020,
        CleanupFinishedCommand = 10002,
        RefreshKeyCommand = 32778, // F5
    };

    // `window` shows `view`, has `moreButton` on its strip and stands where
    // `placement` says; none of them is owned.
    GameCommands(QWidget* window, CMyHtmlView* view, CTouchButton* moreButton, const GamePlacement* placement,
                 QObject* parent = nullptr);
    ~GameCommands() override;

    // Every command that is not a placement change.
    void OnCommand(int id);
    // A global hotkey acted on by this client alone.
    void OnHotkey(int id);

    // Hides the drop-down and unlatches the more-functions button.
    void CloseMoreMenu();
    void OpenMoreMenu();
    // The game page's zoom: keys, wheel and the drop-down's rows.
    GameViewZoom* Zoom() const { return m_pZoom; }
    // The pointer moved over the title strip, at `pos` in the window.
    void PointerMovedOverStrip(const QPoint& pos);
    // The exit question; 是 removes the tray icon and ends the client. True on 是.
    bool AskToExit();

    void OpenPayPage();
    void OpenOfficialSite();
    void RunCapture();
    void OpenSettings();
    void SelectServer();
    void StartCacheCleanup();
    void TakeHotkeySnapshot();
    void RegisterHotkeysFromSettings();

Q_SIGNALS:
    // The full-screen key: in or out of full screen.
    void fullScreenToggleRequested();
    // The hide/show key on a window that its minimise button sent away.
    void comeBackRequested();
    // Hiding would lose the window for good (no tray, no hide/show key).
    void minimizeRequested();

private:
    void SetUpMoreMenu();
    void HideWindow();
    void ToggleVisible();
    void ShowFromTray();
    void Refresh();
    void OpenOutside(int textId, const char* failureLine);
    void FinishCacheCleanup();
    // A hotkey that this client grabbed: it acts, and the other clients follow.
    void OnGrabbedHotkey(int id);
    void OnPassedHotkey(int command);
    // Leads the other clients while it holds the hide/show key, else follows the one that does.
    void TakeRelayPart();
    void TakeOverGrab();
    void ShowBoundTriggers();

    QWidget* m_pWindow;
    CMyHtmlView* m_pView;
    CTouchButton* m_pMoreButton;
    const GamePlacement* m_pPlacement;
    GameTray* m_trayIcon = nullptr;
    GameViewZoom* m_pZoom = nullptr;
    CMenuMoreSetDlg* m_pMoreMenu = nullptr;
    CMenbanDlg* m_pOverlay = nullptr;
    CacheCleaner* m_pCacheCleaner = nullptr;
    GameHotkeys* m_pHotkeys = nullptr;
    HotkeyRelay* m_pRelay = nullptr;
    // F5, for the whole window, the game page included.
    QShortcut* m_pRefreshKey = nullptr;
    bool m_bCapturing = false;
    // The settings and server windows stay open beside the game, one of each.
    QWidget* m_pSettings = nullptr;
    QWidget* m_pServers = nullptr;
};
