#include "settings/CSetting.h"

#include "app/ClientSlot.h"
#include "app/Texts.h"
#include "controls/SkinImages.h"
#include "controls/WindowCentring.h"
#include "controls/WindowDrag.h"
#include "platform/TaskbarHint.h"
#include "settings/KeyEventCapture.h"
#include "settings/WebFormSetting.h"

#include <QApplication>
#include <QBitmap>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>

namespace {
constexpr int kBackgroundBitmap = 280;
constexpr qreal kOpacity = 250.0 / 255.0;
} // namespace

CSetting::CSetting(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_btnClose(this)
{
    OnInitDialog();
    CentreWhenShown(this);
    // Part of its owner's window: no taskbar entry of its own.
    KeepOffTaskbarWhenOwned(this);
    // Any bare point drags the window, as a caption would.
    new WindowDrag(this);
    // Every key of this window passes here first, the page's included.
    qApp->installEventFilter(this);
}

CSetting::~CSetting()
{
    qApp->removeEventFilter(this);
}

void CSetting::OnInitDialog()
{
    setWindowTitle(ClientSlot::WindowTitle());
    setWindowOpacity(kOpacity);
    setFixedSize(kSize);
    m_brush = ApplySkinnedBackground(*this, kBackgroundBitmap);

    m_pWebForm = std::make_unique<WebFormSetting>(this);
    m_pWebForm->ActivateInPlace();
    connect(m_pWebForm.get(), &WebFormSetting::saved, this, &QDialog::accept);
    connect(m_pWebForm.get(), &WebFormSetting::cancelled, this, &QDialog::reject);

    m_pWebForm->m_rcPage = kPageRect.translated(rect().topLeft());
    // Nothing of the page shows until it has loaded.
    m_pWebForm->SetBrowserRect(QRect());
    m_pWebForm->NavigateTo(Texts::Text(Texts::SettingsPage));

    const QRect page = m_pWebForm->m_rcPage;
    m_btnClose.setGeometry(page.x() + page.width() - 26, 4, 22, 22);
    m_btnClose.SetImages(207, 208, 227);
    m_btnClose.raise();
    connect(&m_btnClose, &QAbstractButton::clicked, this, &QDialog::reject);
}

bool CSetting::BelongsToThisWindow(QObject* object) const
{
    if (!object->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(object);
    return widget == this || isAncestorOf(widget);
}

// Key capture: a combination for the active hotkey field goes to the form;
// Enter, Escape, Alt+F4 and plain keys other than F1..F12 go nowhere.
bool CSetting::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !BelongsToThisWindow(watched))
        return false;
    const HotkeyCaptureResult capture = CaptureHotkey(m_hotkeyCodec, *static_cast<QKeyEvent*>(event));
    if (capture.text && m_pWebForm)
        m_pWebForm->SetHotkeyText(*capture.text);
    return capture.consumed;
}

// A window manager's close (Alt+F4 included) leaves the window open: it ends
// only through the page or the close button.
void CSetting::closeEvent(QCloseEvent* event)
{
    event->ignore();
}

void CSetting::paintEvent(QPaintEvent*)
{
    if (m_brush.style() == Qt::NoBrush)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), m_brush);
}
