#include "game/CGameWnd.h"

#include "app/ClientSlot.h"
#include "app/SettingsFile.h"
#include "app/Texts.h"
#include "controls/SkinImages.h"
#include "game/GameCommands.h"
#include "game/GameViewZoom.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHideEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QShortcut>
#include <QShowEvent>
#include <QWindow>

#include <utility>

namespace {
constexpr int kRefitDelayMs = 10;
const QString kPlacementSection = QString::fromLatin1(ClientSlot::kWindowSection);
// Row 30 of the strip, which no picture covers: a dark edge under the gold ground.
const QColor kStripEdgeColor(0x4a, 0x2e, 0x12);
// The server button, where the deployment shows it: x = client width - this.
constexpr int kServerButtonOffset = 435;

void FillTextured(QPainter& painter, const QRectF& rect, const QImage& image)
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
} // namespace

struct CGameWnd::TitleButton
{
    CTouchButton CGameWnd::*button;
    const char* objectName;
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

// Placed from the right edge; maximise and restore share one place. The order
// is the one in which they are shown or hidden together.
const std::vector<CGameWnd::TitleButton>& CGameWnd::TitleButtons()
{
    static const std::vector<TitleButton> buttons = {
        {&CGameWnd::m_btnClose, "btnClose", CloseCommand, 31, 4, 22, 22, 207, 208, 227, nullptr},
        {&CGameWnd::m_btnMax, "btnMax", MaximizeCommand, 57, 4, 22, 22, 220, 213, 228, nullptr},
        {&CGameWnd::m_btnRestore, "btnRestore", RestoreCommand, 57, 4, 22, 22, 221, 217, 229, nullptr},
        {&CGameWnd::m_btnMin, "btnMin", MinimizeCommand, 83, 4, 22, 22, 209, 210, 230, nullptr},
        {&CGameWnd::m_btnRecharge, "btnRecharge", RechargeCommand, 261, 0, 58, 30, 222, 218, 232, "在线充值"},
        {&CGameWnd::m_btnHide, "btnHide", HideCommand, 319, 0, 58, 30, 223, 215, 233,
         "隐藏/显示游戏（快捷键F10）"},
        {&CGameWnd::m_btnFullScreen, "btnFullScreen", FullScreenCommand, 145, 0, 60, 30, 224, 214, 234,
         "全屏/取消全屏（快捷键F11）"},
        {&CGameWnd::m_btnMore, "btnMore", MoreCommand, 203, 0, 58, 30, 225, 216, 235, "更多功能"},
        {&CGameWnd::m_btnRefresh, "btnRefresh", RefreshCommand, 377, 0, 59, 30, 226, 219, 236,
         "刷新游戏（快捷键F5）"},
    };
    return buttons;
}

CGameWnd::CGameWnd(const QString& gameUrl, QWidget* parent)
    : QWidget(parent,
              Qt::Window | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint),
      m_view(this), m_btnClose(this), m_btnMax(this), m_btnRestore(this), m_btnRecharge(this), m_btnMin(this),
      m_btnServer(this), m_btnHide(this), m_btnFullScreen(this), m_btnMore(this), m_btnRefresh(this)
{
    m_timerRefit.setSingleShot(true);
    m_timerRefit.setInterval(kRefitDelayMs);
    // Only a window still maximised and on screen when the timer fires is refitted:
    // the player may have restored or minimised it again meanwhile.
    connect(&m_timerRefit, &QTimer::timeout, this, [this] {
        if (m_placement.RefitsWhenBack() && !isMinimized())
            FitToWorkArea();
    });
    for (const TitleButton& entry : TitleButtons()) {
        const int command = entry.command;
        connect(&(this->*entry.button), &QAbstractButton::clicked, this,
                [this, command] { OnCommand(command); });
    }
    connect(&m_btnServer, &QAbstractButton::clicked, this, [this] { OnCommand(ServerCommand); });
    OnInitDialog(gameUrl);
}

// Each client slot opens its window next time as the player left it.
CGameWnd::~CGameWnd()
{
    WriteSetting(kPlacementSection, ClientSlot::PlacementKey(), GamePlacement::ToText(m_placement.Memory()));
}

void CGameWnd::OnInitDialog(const QString& gameUrl)
{
    setObjectName(QStringLiteral("gameWindow"));
    setWindowTitle(ClientSlot::WindowTitle());
    setWindowIcon(LoadApplicationIcon());
    SetUpTitleButtons();
    LoadTitlePictures();

    m_view.setObjectName(QStringLiteral("MyWebBrowser"));
    TakeScreenAreas();
    QList<QRect> screens;
    for (const QScreen* s : QGuiApplication::screens())
        screens << s->availableGeometry();
    m_placement.Start(
        m_placement.WorkArea(), m_placement.ScreenArea(),
        GamePlacement::FromText(ReadSetting(kPlacementSection, ClientSlot::PlacementKey(), QString())),
        screens);
    // The page loads once the view shows at its place: a game lays itself out
    // in the size it finds at its start, and newer engines give a page that
    // loads in a hidden view the hidden view's size.
    m_gameUrl = QUrl(gameUrl);
    ApplyPlacement();
    m_view.setFocus();

    // The tray icon, the two pop-ups, F5 and the global hotkeys.
    m_pCommands = new GameCommands(this, &m_view, &m_btnMore, &m_placement, this);
    connect(m_pCommands, &GameCommands::fullScreenToggleRequested, this,
            [this] { m_placement.IsFullScreen() ? LeaveFullScreen() : EnterFullScreen(); });
    connect(m_pCommands, &GameCommands::comeBackRequested, this, &CGameWnd::ComeBack);
    connect(m_pCommands, &GameCommands::minimizeRequested, this, &CGameWnd::Minimize);
    connect(&m_view, &CMyHtmlView::leftPressInPage, m_pCommands, [this] {
        if (isVisible())
            m_pCommands->CloseMoreMenu();
    });

    m_pEscapeKey = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    m_pEscapeKey->setContext(Qt::WindowShortcut);
    m_pEscapeKey->setEnabled(false);
    connect(m_pEscapeKey, &QShortcut::activated, this, &CGameWnd::OnEscape);
}

void CGameWnd::SetUpTitleButtons()
{
    for (const TitleButton& entry : TitleButtons()) {
        CTouchButton& button = this->*entry.button;
        button.setObjectName(QString::fromLatin1(entry.objectName));
        button.SetImages(entry.normal, entry.hover, entry.pressed);
        if (entry.toolTip)
            button.SetToolTipText(QString::fromUtf8(entry.toolTip), true);
    }
    m_btnServer.setObjectName(QStringLiteral("btnServer"));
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
    for (const TitleButton& entry : TitleButtons())
        (this->*entry.button).setGeometry(w - entry.rightOffset, entry.y, entry.width, entry.height);
    // Left of the refresh button, where it is shown at all.
    if (m_bServerButtonShown)
        m_btnServer.setGeometry(w - kServerButtonOffset, 0, 58, 30);
}

void CGameWnd::ShowTitleButtons(bool show)
{
    for (const TitleButton& entry : TitleButtons())
        (this->*entry.button).setVisible(show);
    if (m_bServerButtonShown)
        m_btnServer.setVisible(show);
}

void CGameWnd::TakeScreenAreas()
{
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (s)
        m_placement.SetAreas(s->availableGeometry(), s->geometry());
}

// Everything the placement decides, applied in one go. Maximised is this
// window's own state (geometry = work area), not the window manager's: the
// window has no frame for the manager to maximise.
void CGameWnd::ApplyPlacement()
{
    if (isMinimized() && !m_placement.IsMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    setGeometry(m_placement.WindowRect());
    m_view.setGeometry(m_placement.ViewRect());
    ShowTitleButtons(m_placement.ShowsTitleStrip());
    if (m_placement.ShowsTitleStrip()) {
        m_btnMax.setVisible(!m_placement.ShowsRestoreButton());
        m_btnRestore.setVisible(m_placement.ShowsRestoreButton());
    }
    LayoutTitleButtons();
    // The size may not change (no panel), so the region is set here, not only on resize.
    UpdateWindowRegion();
    if (m_pEscapeKey)
        m_pEscapeKey->setEnabled(m_placement.IsFullScreen());
    update();
}

void CGameWnd::FitToWorkArea()
{
    TakeScreenAreas();
    ApplyPlacement();
}

void CGameWnd::Maximize()
{
    m_placement.Maximize();
    FitToWorkArea();
    setFocus();
}

void CGameWnd::Restore()
{
    m_pCommands->CloseMoreMenu();
    m_placement.Restore();
    ApplyPlacement();
}

void CGameWnd::EnterFullScreen()
{
    m_placement.EnterFullScreen();
    FitToWorkArea();
    repaint();
}

void CGameWnd::LeaveFullScreen()
{
    m_placement.LeaveFullScreen();
    FitToWorkArea();
}

void CGameWnd::Minimize()
{
    m_view.setFocus();
    m_pCommands->CloseMoreMenu();
    m_placement.MinimizeByButton();
    m_timerRefit.stop();
    showMinimized();
}

// The hide/show key on a window that its minimise button sent to the taskbar:
// back as it was, in front.
void CGameWnd::ComeBack()
{
    show();
    if (m_placement.IsMaximized())
        Maximize();
    else
        Restore();
    raise();
    activateWindow();
}

void CGameWnd::OnEscape()
{
    m_pCommands->CloseMoreMenu();
    if (m_placement.IsFullScreen())
        LeaveFullScreen();
}

void CGameWnd::OnCommand(int id)
{
    switch (id) {
    case CancelCommand:
        OnEscape();
        break;
    case MaximizeCommand:
        Maximize();
        break;
    case RestoreCommand:
        Restore();
        break;
    case MinimizeCommand:
        Minimize();
        break;
    case FullScreenCommand:
        m_pCommands->CloseMoreMenu();
        EnterFullScreen();
        break;
    default:
        m_pCommands->OnCommand(id);
        break;
    }
}

// Alt+F4 and the window manager's close: the exit question, then what Escape
// does (leave full screen) when the player stays.
void CGameWnd::closeEvent(QCloseEvent* event)
{
    event->ignore();
    if (!m_pCommands->AskToExit())
        OnEscape();
}

// Hidden by the player (boss key, hide button, tray): the game goes quiet.
// Minimising arrives as a spontaneous hide and leaves the sound alone.
void CGameWnd::hideEvent(QHideEvent* event)
{
    if (!event->spontaneous())
        m_view.SilenceWhileHidden(true);
    QWidget::hideEvent(event);
}

void CGameWnd::showEvent(QShowEvent* event)
{
    if (!event->spontaneous())
        m_view.SilenceWhileHidden(false);
    QWidget::showEvent(event);
    if (!m_gameUrl.isEmpty())
        m_view.load(std::exchange(m_gameUrl, QUrl()));
}

// The strip's pictures for the screen the window is on.
void CGameWnd::LoadTitlePictures()
{
    m_skinRatio = SkinRatio(this);
    m_imgTitleLeft = LoadPngImage(203, m_skinRatio);
    m_imgTitleMid = LoadPngImage(172, m_skinRatio);
    m_imgTitleRight = LoadPngImage(206, m_skinRatio);
}

QImage CGameWnd::ComposeTitleStrip() const
{
    const int w = width();
    // Composed in the screen's pixels, as the pictures are.
    QImage band((QSizeF(qMax(w, 1), kTitleHeight) * m_skinRatio).toSize(),
                QImage::Format_ARGB32_Premultiplied);
    band.setDevicePixelRatio(m_skinRatio);
    band.fill(kStripEdgeColor);
    QPainter painter(&band);
    const QSizeF left = m_imgTitleLeft.deviceIndependentSize();
    const QSizeF right = m_imgTitleRight.deviceIndependentSize();
    FillTextured(painter, QRectF(QPointF(0, 0), left), m_imgTitleLeft);
    FillTextured(painter,
                 QRectF(left.width(), 0, w - left.width() - right.width(),
                        m_imgTitleMid.deviceIndependentSize().height()),
                 m_imgTitleMid);
    FillTextured(painter, QRectF(QPointF(w - right.width(), 0), right), m_imgTitleRight);
    return band;
}

void CGameWnd::paintEvent(QPaintEvent*)
{
    if (!m_placement.ShowsTitleStrip())
        return;
    if (!qFuzzyCompare(m_skinRatio, SkinRatio(this)))
        LoadTitlePictures();
    QPainter painter(this);
    painter.drawImage(0, 0, ComposeTitleStrip());
}

void CGameWnd::UpdateWindowRegion()
{
    setMask(RoundedRegion(size(), m_placement.CornerEllipse()));
}

void CGameWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    UpdateWindowRegion();
    LayoutTitleButtons();
}

void CGameWnd::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    // The restored placement follows the player's drags of the restored window.
    if (!isMinimized() && size() == kNormalSize)
        m_placement.Moved(pos());
}

// The view hands on the keys that its page did not take: a zoom key that the
// game cancels stays the game's.
void CGameWnd::keyPressEvent(QKeyEvent* event)
{
    if (m_pCommands->Zoom()->HandleKey(event)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CGameWnd::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_ptPress = event->position().toPoint();
    QWidget::mousePressEvent(event);
}

// The strip drags a window that is neither maximised nor full screen. The move
// starts once the pointer really moves, so a click or double click on the strip
// never hands the pointer to the window manager.
void CGameWnd::mouseMoveEvent(QMouseEvent* event)
{
    const bool dragging =
        (event->buttons() & Qt::LeftButton) &&
        (event->position().toPoint() - m_ptPress).manhattanLength() >= QApplication::startDragDistance();
    if (dragging && m_placement.CanDrag() && windowHandle()) {
        windowHandle()->startSystemMove();
        event->accept();
        return;
    }
    m_pCommands->PointerMovedOverStrip(event->position().toPoint());
    QWidget::mouseMoveEvent(event);
}

void CGameWnd::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_placement.IsFullScreen()) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    m_view.setFocus();
    m_placement.ToggleMaximized();
    FitToWorkArea();
    event->accept();
}

void CGameWnd::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::WindowStateChange) {
        const auto* change = static_cast<QWindowStateChangeEvent*>(event);
        const bool unminimised = (change->oldState() & Qt::WindowMinimized) && !isMinimized();
        if (unminimised && m_placement.RefitsWhenBack())
            m_timerRefit.start();
        // Back by any way (the taskbar included): the hide/show key hides again
        // at its next press instead of bringing back a window already back.
        if (unminimised)
            m_placement.CameBack();
    } else if (event->type() == QEvent::ActivationChange) {
        if (isActiveWindow() && m_placement.IsFullScreen() && !isMinimized())
            repaint();
    }
    QWidget::changeEvent(event);
}
