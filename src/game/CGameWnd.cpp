#include "game/CGameWnd.h"

#include "app/Texts.h"
#include "controls/SkinImages.h"
#include "game/CMenuMoreSetDlg.h"
#include "login/CVelquinDlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

namespace {
constexpr int kRefitDelayMs = 10;
constexpr int kCornerEllipse = 16;
// Row 30 of the strip, which no picture covers: a dark edge under the gold ground.
const QColor kStripEdgeColor(0x4a, 0x2e, 0x12);

struct TitleButton
{
    CTouchButton CGameWnd::*button;
    int command;
    int rightOffset; // x = client width - rightOffset
    int y;
    int width;
    int height;
    quint16 normal;
    quint16 hover;
    quint16 pressed;
    const char* toolTip;
};

// Placed from the right edge; maximise and restore share one place.
const TitleButton kTitleButtons[] = {
    {&CGameWnd::m_btnClose, CGameWnd::CloseCommand, 31, 4, 22, 22, 207, 208, 227, nullptr},
    {&CGameWnd::m_btnMax, CGameWnd::MaximizeCommand, 57, 4, 22, 22, 220, 213, 228, nullptr},
    {&CGameWnd::m_btnRestore, CGameWnd::RestoreCommand, 57, 4, 22, 22, 221, 217, 229, nullptr},
    {&CGameWnd::m_btnMin, CGameWnd::MinimizeCommand, 83, 4, 22, 22, 209, 210, 230, nullptr},
    {&CGameWnd::m_btnFullScreen, CGameWnd::FullScreenCommand, 145, 0, 60, 30, 224, 214, 234,
     "全屏/取消全屏（快捷键F11）"},
    {&CGameWnd::m_btnMore, CGameWnd::MoreCommand, 203, 0, 58, 30, 225, 216, 235, "更多功能"},
    {&CGameWnd::m_btnRecharge, CGameWnd::RechargeCommand, 261, 0, 58, 30, 222, 218, 232, "在线充值"},
    {&CGameWnd::m_btnHide, CGameWnd::HideCommand, 319, 0, 58, 30, 223, 215, 233,
     "隐藏/显示游戏（快捷键F10）"},
    {&CGameWnd::m_btnRefresh, CGameWnd::RefreshCommand, 377, 0, 59, 30, 226, 219, 236,
     "刷新游戏（快捷键F5）"},
};

// The server button, where the deployment shows it: x = client width - this.
constexpr int kServerButtonOffset = 435;

// The order in which the buttons are shown or hidden together.
constexpr CTouchButton CGameWnd::*kShowOrder[] = {
    &CGameWnd::m_btnClose,      &CGameWnd::m_btnMax,      &CGameWnd::m_btnRestore,
    &CGameWnd::m_btnMin,        &CGameWnd::m_btnRecharge, &CGameWnd::m_btnHide,
    &CGameWnd::m_btnFullScreen, &CGameWnd::m_btnMore,     &CGameWnd::m_btnRefresh,
};

void FillTextured(QPainter& painter, const QRect& rect, const QImage& image)
{
    if (image.isNull() || rect.isEmpty())
        return;
    painter.setBrushOrigin(rect.topLeft());
    painter.fillRect(rect, QBrush(image));
}

QRegion RoundedRegion(const QSize& size, int ellipse)
{
    const int w = size.width();
    const int h = size.height();
    if (ellipse <= 0 || w < ellipse || h < ellipse)
        return QRegion(0, 0, w, h);
    const int r = ellipse / 2;
    QRegion region(r, 0, w - ellipse, h);
    region += QRegion(0, r, w, h - ellipse);
    region += QRegion(0, 0, ellipse, ellipse, QRegion::Ellipse);
    region += QRegion(w - ellipse, 0, ellipse, ellipse, QRegion::Ellipse);
    region += QRegion(0, h - ellipse, ellipse, ellipse, QRegion::Ellipse);
    region += QRegion(w - ellipse, h - ellipse, ellipse, ellipse, QRegion::Ellipse);
    return region;
}

QString GameUrlFromLogin()
{
    CVelquinDlg login;
    login.exec();
    return login.GameUrl();
}
} // namespace

CGameWnd::CGameWnd(GameUrlSource gameUrlSource, QWidget* parent)
    : QDialog(parent,
              Qt::Window | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint),
      m_view(this), m_btnClose(this), m_btnMax(this), m_btnRestore(this), m_btnRecharge(this), m_btnMin(this),
      m_btnServer(this), m_btnHide(this), m_btnFullScreen(this), m_btnMore(this), m_btnRefresh(this),
      m_gameUrlSource(gameUrlSource ? std::move(gameUrlSource) : GameUrlSource(GameUrlFromLogin))
{
    m_timerRefit.setSingleShot(true);
    m_timerRefit.setInterval(kRefitDelayMs);
    // Only a window still maximised and on screen when the timer fires is refitted:
    // the player may have restored or minimised it again meanwhile.
    connect(&m_timerRefit, &QTimer::timeout, this, [this] {
        if (m_bMaximized && !m_bFullScreen && !isMinimized())
            FitToWorkArea();
    });
    for (const TitleButton& entry : kTitleButtons) {
        const int command = entry.command;
        connect(&(this->*entry.button), &QAbstractButton::clicked, this,
                [this, command] { OnCommand(command); });
    }
    connect(&m_btnServer, &QAbstractButton::clicked, this, [this] { OnCommand(ServerCommand); });
}

CGameWnd::~CGameWnd()
{
    m_view.m_pGameWnd = nullptr;
}

void CGameWnd::setVisible(bool visible)
{
    if (visible && !m_bInitialised) {
        m_bInitialised = true;
        OnInitDialog();
    }
    QDialog::setVisible(visible);
}

void CGameWnd::OnInitDialog()
{
    m_bMinimized = false;
    setWindowTitle(Texts::Text(Texts::ProductTitle));
    resize(kNormalSize);

    // The login window runs first; leaving there ends the process inside it.
    const QString gameUrl = m_gameUrlSource();

    setWindowIcon(QIcon(QStringLiteral(":/icon/273.png")));
    SetUpTitleButtons();
    m_imgTitleLeft = LoadPngImage(203);
    m_imgTitleMid = LoadPngImage(172);
    m_imgTitleRight = LoadPngImage(206);

    m_view.setObjectName(QStringLiteral("MyWebBrowser"));
    m_view.setGeometry(0, kTitleHeight, kNormalSize.width(), kNormalSize.height() - kTitleHeight);
    if (!gameUrl.isEmpty())
        m_view.load(QUrl(gameUrl));

    m_rcNormal = QRect(QPoint(), kNormalSize);
    m_rcNormal.moveCenter(WorkArea().center());
    move(m_rcNormal.topLeft());

    m_bMaximized = true;
    ApplyMaximized();
    m_view.setFocus();
    // The tray icon, the two pop-ups, F5 and the global hotkeys.
    SetUpCommands();
    m_view.m_pGameWnd = this;
}

void CGameWnd::SetUpTitleButtons()
{
    for (const TitleButton& entry : kTitleButtons) {
        CTouchButton& button = this->*entry.button;
        button.SetImages(entry.normal, entry.hover, entry.pressed);
        if (entry.toolTip)
            button.SetToolTipText(QString::fromUtf8(entry.toolTip), true);
    }
    m_bServerButtonShown = Texts::ExtrasEnabled();
    if (m_bServerButtonShown) {
        m_btnServer.SetImages(290, 291, 292);
        m_btnServer.SetToolTipText(QStringLiteral("选择服务器"), true);
    }
    m_btnServer.setVisible(m_bServerButtonShown);
}

void CGameWnd::LayoutTitleButtons()
{
    const int w = width();
    for (const TitleButton& entry : kTitleButtons)
        (this->*entry.button).setGeometry(w - entry.rightOffset, entry.y, entry.width, entry.height);
    // Left of the refresh button, where it is shown at all.
    if (m_bServerButtonShown)
        m_btnServer.setGeometry(w - kServerButtonOffset, 0, 58, 30);
}

void CGameWnd::ShowTitleButtons(bool show)
{
    for (CTouchButton CGameWnd::*button : kShowOrder)
        (this->*button).setVisible(show);
    if (m_bServerButtonShown)
        m_btnServer.setVisible(show);
}

QRect CGameWnd::WorkArea() const
{
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect(QPoint(), kNormalSize);
}

QRect CGameWnd::ScreenArea() const
{
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    return s ? s->geometry() : QRect(QPoint(), kNormalSize);
}

// At the work area's own origin, so that a panel at the top of the screen
// never covers the title strip.
void CGameWnd::FitToWorkArea()
{
    setGeometry(WorkArea());
    m_view.setGeometry(0, kTitleHeight, width(), height() - kTitleHeight);
    update();
}

void CGameWnd::ShowMaxOrRestoreButton()
{
    m_btnMax.setVisible(!m_bMaximized);
    m_btnRestore.setVisible(m_bMaximized);
}

// Maximised is this window's own state (geometry = work area), not the window
// manager's: the window has no frame for the manager to maximise.
void CGameWnd::ApplyMaximized()
{
    if (windowState() & Qt::WindowMinimized)
        setWindowState(windowState() & ~Qt::WindowMinimized);
    FitToWorkArea();
    LayoutTitleButtons();
    ShowMaxOrRestoreButton();
    update();
}

void CGameWnd::ApplyRestored()
{
    if (windowState() & Qt::WindowMinimized)
        setWindowState(windowState() & ~Qt::WindowMinimized);
    setGeometry(m_rcNormal);
    LayoutTitleButtons();
    m_view.setGeometry(0, kTitleHeight, kNormalSize.width(), kNormalSize.height() - kTitleHeight);
    ShowMaxOrRestoreButton();
    update();
}

void CGameWnd::Maximize()
{
    m_bMinimized = false;
    m_bMaximized = true;
    ApplyMaximized();
    setFocus();
}

void CGameWnd::Restore()
{
    CloseMoreMenu();
    m_bMinimized = false;
    m_bMaximized = false;
    ApplyRestored();
}

void CGameWnd::EnterFullScreen()
{
    m_bFullScreen = true;
    const QRect screenArea = ScreenArea();
    setGeometry(screenArea);
    m_view.setGeometry(0, 0, screenArea.width(), screenArea.height());
    ShowTitleButtons(false);
    // The size may not change (no panel), so the region is set here, not only on resize.
    UpdateWindowRegion();
    repaint();
}

void CGameWnd::LeaveFullScreen()
{
    m_bFullScreen = false;
    m_bMaximized = true;
    ShowTitleButtons(true);
    ApplyMaximized();
    UpdateWindowRegion();
}

QImage CGameWnd::ComposeTitleStrip() const
{
    const int w = width();
    QImage band(qMax(w, 1), kTitleHeight, QImage::Format_ARGB32_Premultiplied);
    band.fill(kStripEdgeColor);
    QPainter painter(&band);
    const int leftW = m_imgTitleLeft.width();
    const int rightW = m_imgTitleRight.width();
    FillTextured(painter, QRect(QPoint(0, 0), m_imgTitleLeft.size()), m_imgTitleLeft);
    FillTextured(painter, QRect(leftW, 0, w - leftW - rightW, m_imgTitleMid.height()), m_imgTitleMid);
    FillTextured(painter, QRect(QPoint(w - rightW, 0), m_imgTitleRight.size()), m_imgTitleRight);
    return band;
}

void CGameWnd::paintEvent(QPaintEvent*)
{
    if (m_bFullScreen)
        return;
    QPainter painter(this);
    painter.drawImage(0, 0, ComposeTitleStrip());
}

void CGameWnd::UpdateWindowRegion()
{
    setMask(RoundedRegion(size(), m_bFullScreen ? 0 : kCornerEllipse));
}

void CGameWnd::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    UpdateWindowRegion();
    LayoutTitleButtons();
}

void CGameWnd::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    // The restored placement follows the player's drags of the restored window.
    if (m_bInitialised && !m_bMaximized && !m_bFullScreen && !isMinimized() && size() == kNormalSize)
        m_rcNormal.moveTopLeft(pos());
}

void CGameWnd::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_ptPress = event->position().toPoint();
    QDialog::mousePressEvent(event);
}

// The strip drags a window that is neither maximised nor full screen. The move
// starts once the pointer really moves, so a click or double click on the strip
// never hands the pointer to the window manager.
void CGameWnd::mouseMoveEvent(QMouseEvent* event)
{
    const bool dragging =
        (event->buttons() & Qt::LeftButton) &&
        (event->position().toPoint() - m_ptPress).manhattanLength() >= QApplication::startDragDistance();
    if (dragging && !m_bMaximized && !m_bFullScreen && windowHandle()) {
        windowHandle()->startSystemMove();
        event->accept();
        return;
    }
    // Moving over the strip, away from the drop-down's corner, closes it.
    if (m_pMoreMenu && m_pMoreMenu->isVisible() &&
        !QRect(QPoint(), m_pMoreMenu->size()).contains(event->position().toPoint()))
        CloseMoreMenu();
    QDialog::mouseMoveEvent(event);
}

void CGameWnd::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_bFullScreen) {
        QDialog::mouseDoubleClickEvent(event);
        return;
    }
    m_view.setFocus();
    m_bMaximized = !m_bMaximized;
    if (m_bMaximized)
        ApplyMaximized();
    else
        ApplyRestored();
    event->accept();
}

void CGameWnd::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::WindowStateChange) {
        const auto* change = static_cast<QWindowStateChangeEvent*>(event);
        const bool unminimised = (change->oldState() & Qt::WindowMinimized) && !isMinimized();
        if (unminimised && m_bMaximized)
            m_timerRefit.start();
        // Back by any way (the taskbar included): the hide/show key hides again
        // at its next press instead of bringing back a window already back.
        if (unminimised)
            m_bMinimized = false;
    } else if (event->type() == QEvent::ActivationChange) {
        if (isActiveWindow() && m_bFullScreen && !isMinimized())
            repaint();
    }
    QDialog::changeEvent(event);
}
