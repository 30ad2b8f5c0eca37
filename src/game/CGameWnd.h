#pragma once

#include "controls/CTouchButton.h"
#include "game/CMyHtmlView.h"

#include <QDialog>
#include <QImage>
#include <QLoggingCategory>
#include <QRect>
#include <QString>
#include <QTimer>

#include <functional>

class CMenuMoreSetDlg;
class CMenbanDlg;
class CacheCleaner;
class GameHotkeys;
class GameTray;
class QShortcut;

Q_DECLARE_LOGGING_CATEGORY(lcGameWnd)

// The client's main window: a frameless dialog with a 31-pixel skinned title
// strip of image buttons and the game view below it. Its modal run is the
// client's main loop. Its initialisation first runs the login window, so the
// player sees this window only after logging in.
class CGameWnd : public QDialog
{
    Q_OBJECT
public:
    // Where the game address comes from; by default the login window, run
    // modally. Tests hand in their own source.
    using GameUrlSource = std::function<QString()>;

    // Commands of the title strip, the accelerator and the cleaner's notice.
    enum Command
    {
        CancelCommand = 2, // Escape and the window manager's close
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

    static constexpr int kTitleHeight = 31;
    static constexpr QSize kNormalSize{1000, 700};

    explicit CGameWnd(GameUrlSource gameUrlSource = {}, QWidget* parent = nullptr);
    ~CGameWnd() override;

    // The initialisation runs once, right before the window first shows.
    void setVisible(bool visible) override;

    void LayoutTitleButtons();
    void ShowTitleButtons(bool show);
    void FitToWorkArea();
    void Maximize();
    void Restore();
    void EnterFullScreen();
    void LeaveFullScreen();

    // Commands, hotkeys and the tray (CGameWndCommands.cpp).
    void OnCommand(int id);
    void OnHotkey(int id);
    void OnTrayShow();
    // Hides the drop-down and unlatches the more-functions button.
    void CloseMoreMenu();
    void OpenMoreMenu();
    void OpenPayPage();
    void OpenOfficialSite();
    void RunCapture();
    void OpenSettings();
    void SelectServer();
    void StartCacheCleanup();
    void TakeHotkeySnapshot();
    void RegisterHotkeysFromSettings();
    // The yes/no exit question; Yes removes the tray icon and ends the modal run with 0.
    bool AskExitQuestion();

    CMyHtmlView m_view;
    CTouchButton m_btnClose;
    CTouchButton m_btnMax;
    CTouchButton m_btnRestore;
    CTouchButton m_btnRecharge;
    CTouchButton m_btnMin;
    CTouchButton m_btnServer;
    // The deployment shows the server button (VELQUIN_EXTRAS); hidden otherwise.
    bool m_bServerButtonShown = false;
    CTouchButton m_btnHide;
    CTouchButton m_btnFullScreen;
    CTouchButton m_btnMore;
    CTouchButton m_btnRefresh;
    bool m_bFullScreen = false;
    bool m_bMaximized = false;
    CMenuMoreSetDlg* m_pMoreMenu = nullptr;
    CMenbanDlg* m_pOverlay = nullptr;
    QImage m_imgTitleLeft;
    QImage m_imgTitleMid;
    QImage m_imgTitleRight;
    bool m_bMinimized = false;
    bool m_bCapturing = false;
    GameTray* m_trayIcon = nullptr;
    GameHotkeys* m_pHotkeys = nullptr;
    CacheCleaner* m_pCacheCleaner = nullptr;
    // F5, for the whole window, the game page included.
    QShortcut* m_pRefreshKey = nullptr;

public Q_SLOTS:
    // Escape: leaves full screen; the window itself stays.
    void reject() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void OnInitDialog();
    void SetUpCommands();
    void SetUpTitleButtons();
    void HideWindow();
    void ToggleVisible();
    void OpenOutside(int textId, const char* failureLine);
    void FinishCacheCleanup();
    QImage ComposeTitleStrip() const;
    void UpdateWindowRegion();
    QRect WorkArea() const;
    QRect ScreenArea() const;
    void ApplyMaximized();
    void ApplyRestored();
    void ShowMaxOrRestoreButton();

    GameUrlSource m_gameUrlSource;
    bool m_bInitialised = false;
    // The restored placement: 1000 x 700, centred at start, following the player's moves.
    QRect m_rcNormal;
    QPoint m_ptPress;
    // Refits to the work area shortly after the window comes back from the taskbar.
    QTimer m_timerRefit;
};
