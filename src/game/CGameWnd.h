#pragma once

#include "controls/CTouchButton.h"
#include "game/CMyHtmlView.h"
#include "game/GameCommands.h"
#include "game/GamePlacement.h"

#include <QImage>
#include <QPoint>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <vector>

class QShortcut;

// The client's main window: frameless, with a 31-pixel skinned title strip of
// image buttons and the game view below it. It is shown, never run as a loop of
// its own, and hiding it ends nothing. Where it stands is decided by its
// GamePlacement; what its buttons, keys and tray do beyond that, by its
// GameCommands.
class CGameWnd : public QWidget
{
    Q_OBJECT
public:
    // Commands of the title strip, the accelerator and the cleaner's notice.
    using enum GameCommands::Command;

    static constexpr int kTitleHeight = GamePlacement::kTitleHeight;
    static constexpr QSize kNormalSize = GamePlacement::kNormalSize;

    // Opens `gameUrl` in the game view when the window first shows; an empty
    // address leaves the view blank.
    explicit CGameWnd(const QString& gameUrl = QString(), QWidget* parent = nullptr);
    ~CGameWnd() override;

    void Maximize();
    void Restore();
    void EnterFullScreen();
    void LeaveFullScreen();
    void FitToWorkArea();

    // A command of the title strip, the tray, the drop-down or a key.
    void OnCommand(int id);

    const GamePlacement& Placement() const { return m_placement; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct TitleButton;
    static const std::vector<TitleButton>& TitleButtons();
    void OnInitDialog(const QString& gameUrl);
    void SetUpTitleButtons();
    void LayoutTitleButtons();
    void ShowTitleButtons(bool show);
    void ApplyPlacement();
    void UpdateWindowRegion();
    void Minimize();
    void ComeBack();
    void OnEscape();
    void LoadTitlePictures();
    QImage ComposeTitleStrip() const;
    // The work area and the screen, for the placement.
    void TakeScreenAreas();

    CMyHtmlView m_view;
    CTouchButton m_btnClose;
    CTouchButton m_btnMax;
    CTouchButton m_btnRestore;
    CTouchButton m_btnRecharge;
    CTouchButton m_btnMin;
    CTouchButton m_btnServer;
    CTouchButton m_btnHide;
    CTouchButton m_btnFullScreen;
    CTouchButton m_btnMore;
    CTouchButton m_btnRefresh;
    // The deployment shows the server button (VELQUIN_EXTRAS); hidden otherwise.
    bool m_bServerButtonShown = false;
    // The game's address until the window first shows.
    QUrl m_gameUrl;
    GamePlacement m_placement;
    QImage m_imgTitleLeft;
    QImage m_imgTitleMid;
    QImage m_imgTitleRight;
    qreal m_skinRatio = 1;
    GameCommands* m_pCommands = nullptr;
    // Escape leaves full screen, also with the focus in the page; otherwise the
    // page has the key.
    QShortcut* m_pEscapeKey = nullptr;
    QPoint m_ptPress;
    // Refits to the work area shortly after the window comes back from the taskbar.
    QTimer m_timerRefit;
};
