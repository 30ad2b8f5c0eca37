#include "login/CVelquinDlg.h"

#include "app/ClientSlot.h"
#include "app/FileUtils.h"
#include "app/ProgramEnd.h"
#include "app/Texts.h"
#include "controls/ExitQuestion.h"
#include "controls/SkinImages.h"
#include "controls/WindowCentring.h"
#include "controls/WindowDrag.h"
#include "login/ChineseTranslations.h"
#include "login/FirstRunSetup.h"
#include "login/WebFormLogin.h"
#include "settings/SoundSwitch.h"

#include <QApplication>
#include <QBitmap>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QThread>
#include <QTimer>

namespace {
constexpr int kWidth = 640;
constexpr int kHeight = 414;
constexpr int kBackgroundBitmap = 129;
constexpr qreal kOpacity = 250.0 / 255.0;
constexpr int kProgramCopyDelayMs = 500;

// Keys that would confirm, cancel or move focus: the login page never sees them.
bool IsSwallowedKey(int key)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Space:
    case Qt::Key_Escape:
        return true;
    default:
        return false;
    }
}
} // namespace

CVelquinDlg::CVelquinDlg(QWidget* parent)
    : QDialog(parent,
              Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint),
      m_btnMin(this), m_btnClose(this)
{
    InstallChineseTranslations();
    OnInitDialog();
    CentreWhenShown(this);
    // Bare background drags the window, as a caption would.
    m_pDrag = new WindowDrag(this);
    // Every key and mouse event of this window passes here first, the page's included.
    qApp->installEventFilter(this);
}

CVelquinDlg::~CVelquinDlg()
{
    qApp->removeEventFilter(this);
    FinishProgramCopy();
}

void CVelquinDlg::StartProgramCopy()
{
    if (m_bProgramCopyStarted)
        return;
    m_bProgramCopyStarted = true;
    m_pInstallThread = QThread::create(InstallProgramCopy);
    m_pInstallThread->start();
}

// The launcher and the copy are made whatever happens to the page: a window
// that goes before its page was shown makes them here. Not when the client
// ends for an update's hand-over: the new program refreshes the copy itself.
void CVelquinDlg::FinishProgramCopy()
{
    if (!m_bProgramCopyStarted && !ProgramEnd::IsRequested()) {
        m_bProgramCopyStarted = true;
        InstallProgramCopy();
    }
    if (!m_pInstallThread)
        return;
    m_pInstallThread->wait();
    delete m_pInstallThread;
    m_pInstallThread = nullptr;
}

void CVelquinDlg::OnInitDialog()
{
    setWindowTitle(ClientSlot::WindowTitle());
    setWindowOpacity(kOpacity);
    setFixedSize(kWidth, kHeight);
    m_brush = ApplySkinnedBackground(*this, kBackgroundBitmap);

    m_pWebForm = std::make_unique<WebFormLogin>(this);
    connect(m_pWebForm.get(), &WebFormLogin::gameAddressTaken, this, &CVelquinDlg::OnGameAddressTaken);
    connect(m_pWebForm.get(), &WebFormLogin::updateEnded, this, &CVelquinDlg::OnUpdateEnded);
    m_pWebForm->ActivateInPlace();

    const QRect rc = rect();
    PlaceButton(m_btnMin, rc.width() - 52, 209, 210, 230);
    PlaceButton(m_btnClose, rc.width() - 28, 207, 208, 227);
    connect(&m_btnMin, &QAbstractButton::clicked, this, [this] { OnCommand(kMinButtonId); });
    connect(&m_btnClose, &QAbstractButton::clicked, this, [this] { OnCommand(kCloseButtonId); });

    // The page loads in the engine's own processes meanwhile: asked for first,
    // it waits for none of the set-up below.
    m_pWebForm->m_rcPage = QRect(rc.left() + 16, rc.top() + 18, 619, 380);
    m_pWebForm->NavigateTo(Texts::Text(Texts::LoginPage));
    // Nothing of the page shows until it has loaded.
    m_pWebForm->SetBrowserRect(QRect());

    PrepareDataFolder();
    connect(m_pWebForm.get(), &WebFormLogin::documentComplete, this, [this] {
        // A moment for the page's first frames to reach the screen.
        QTimer::singleShot(kProgramCopyDelayMs, this, &CVelquinDlg::StartProgramCopy);
    });

    ApplySoundSetting();
    m_strVersionText = GetOwnVersionText();
}

void CVelquinDlg::PlaceButton(CTouchButton& button, int x, quint16 normal, quint16 hover, quint16 pressed)
{
    button.setGeometry(x, 18, 22, 22);
    // Round buttons over the login page: their corners show the page.
    button.SetSeeThrough(true);
    button.SetImages(normal, hover, pressed);
    button.raise();
}

void CVelquinDlg::OnCommand(int commandId)
{
    switch (commandId) {
    case kMinButtonId:
        showMinimized();
        break;
    case kCloseButtonId:
        OnExitQuestion();
        break;
    default:
        break;
    }
}

void CVelquinDlg::OnGameAddressTaken(const QString& url)
{
    // The first address is the one the game opens; a page may go on asking.
    if (!m_strGameUrl.isEmpty())
        return;
    m_strGameUrl = url;
    // An update under way ends first, whatever the page does: the address waits
    // for it, and goes to the game only when no new program took over.
    if (m_pWebForm->IsUpdateRunning())
        return;
    accept();
}

void CVelquinDlg::OnUpdateEnded()
{
    if (!m_strGameUrl.isEmpty() && !ProgramEnd::IsRequested())
        accept();
}

void CVelquinDlg::OnExitQuestion()
{
    if (!AskExitQuestion(this))
        return;
    hide();
    m_btnClose.ReleaseImages();
    m_btnMin.ReleaseImages();
    m_pWebForm.reset();
    // The copy ends first: cut off, it would leave its temporary file behind.
    FinishProgramCopy();
    // The player chose to leave: no later window (the game window) may show.
    ProgramEnd::Request(0);
}

bool CVelquinDlg::IsInDragBand(const QPoint& globalPos) const
{
    const QRect window = frameGeometry();
    const QRect band(window.topLeft(), QSize(window.width(), kDragBandHeight));
    const auto screenRect = [](const QWidget& w) { return QRect(w.mapToGlobal(QPoint(0, 0)), w.size()); };
    return band.contains(globalPos) && !screenRect(m_btnClose).contains(globalPos) &&
           !screenRect(m_btnMin).contains(globalPos);
}

bool CVelquinDlg::BelongsToThisWindow(QObject* object) const
{
    if (!object->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(object);
    return widget == this || isAncestorOf(widget);
}

bool CVelquinDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && BelongsToThisWindow(watched))
        return IsSwallowedKey(static_cast<QKeyEvent*>(event)->key());
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        if (watched != this && BelongsToThisWindow(watched))
            FollowBandDrag(*static_cast<QMouseEvent*>(event));
        break;
    default:
        break;
    }
    return false;
}

// The band at the top drags the window over the page and its controls too.
void CVelquinDlg::FollowBandDrag(const QMouseEvent& event)
{
    if (event.type() != QEvent::MouseButtonPress || IsInDragBand(event.globalPosition().toPoint()))
        m_pDrag->Follow(event);
}

void CVelquinDlg::closeEvent(QCloseEvent* event)
{
    event->ignore();
    OnExitQuestion();
}

void CVelquinDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_brush.style() != Qt::NoBrush)
        painter.fillRect(rect(), m_brush);

    const QRect layout(width() - 80, height() - 15, 200, 31);
    painter.setFont(CreateArialFont(10));
    painter.setPen(QColor(252, 204, 119));
    const QString text = painter.fontMetrics().elidedText(m_strVersionText, Qt::ElideRight, layout.width());
    painter.drawText(layout, Qt::AlignLeft | Qt::AlignTop, text);
}
