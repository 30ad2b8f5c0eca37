#include "game/CMenbanDlg.h"

#include "app/ClientSlot.h"
#include "app/Texts.h"
#include "controls/SkinImages.h"
#include "platform/TaskbarHint.h"

#include <QPainter>
#include <QTimerEvent>

namespace {
const QColor kTextColor = QColor::fromRgba(0xFFFFF5D3);
constexpr qreal kFontPixels = 14;
} // namespace

CMenbanDlg::CMenbanDlg(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    // The game keeps the keyboard; the overlay only shades it.
    setAttribute(Qt::WA_ShowWithoutActivating);
    OnInitDialog();
    // Named as the game window, for a panel that lists it all the same.
    setWindowTitle(ClientSlot::WindowTitle());
}

CMenbanDlg::~CMenbanDlg() = default;

void CMenbanDlg::OnInitDialog()
{
    const qreal ratio = SkinRatio(this);
    m_imgShade = LoadPngImage(275, ratio);
    m_imgFrame1 = LoadPngImage(276, ratio);
    m_imgFrame2 = LoadPngImage(277, ratio);
    m_imgFrame3 = LoadPngImage(278, ratio);
    m_imgFrame4 = LoadPngImage(279, ratio);
    m_pCurFrame = &m_imgFrame1;
    m_nFrame = 1;
    setWindowOpacity(kAlpha / 255.0);
}

// It belongs to the game window: no taskbar entry of its own.
void CMenbanDlg::showEvent(QShowEvent* event)
{
    KeepOffTaskbar(this);
    QDialog::showEvent(event);
}

void CMenbanDlg::StartAnimation()
{
    m_timer.start(kTimerPeriodMs, this);
}

void CMenbanDlg::StopAnimation()
{
    m_timer.stop();
}

QRect CMenbanDlg::FrameRect(const QSize& clientSize) const
{
    const QSize frame = m_pCurFrame ? m_pCurFrame->deviceIndependentSize().toSize() : QSize();
    const int left = (clientSize.width() - frame.width()) / 2;
    const int top = (clientSize.height() - frame.height()) / 2 - kFrameLift;
    return QRect(QPoint(left, top), frame);
}

void CMenbanDlg::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timer.timerId())
        return;
    const QImage* frames[] = {&m_imgFrame1, &m_imgFrame2, &m_imgFrame3, &m_imgFrame4};
    if (m_nFrame < 1 || m_nFrame > 4)
        m_nFrame = 1;
    m_pCurFrame = frames[m_nFrame - 1];
    repaint(FrameRect(size()));
    ++m_nFrame;
}

void CMenbanDlg::paintEvent(QPaintEvent*)
{
    const QSize client = size();
    // In the screen's pixels, so that the text is drawn as sharp as the screen shows it.
    const qreal ratio = devicePixelRatioF();
    QImage offscreen((QSizeF(client) * ratio).toSize(), QImage::Format_RGB32);
    offscreen.setDevicePixelRatio(ratio);
    offscreen.fill(Qt::white);
    {
        QPainter painter(&offscreen);
        // One semi-transparent black pixel tiled over white: a uniform dark grey.
        if (!m_imgShade.isNull())
            painter.fillRect(QRect(QPoint(0, 0), client), QBrush(m_imgShade));
        if (m_pCurFrame && !m_pCurFrame->isNull())
            painter.drawImage(FrameRect(client).topLeft(), *m_pCurFrame);
        painter.setFont(CreateChineseFont(kFontPixels));
        painter.setPen(kTextColor);
        const QRect box((client.width() - kTextBox.width()) / 2, (client.height() - kTextBox.height()) / 2,
                        kTextBox.width(), kTextBox.height());
        const QString text =
            painter.fontMetrics().elidedText(Texts::Text(Texts::OverlayText), Qt::ElideRight, box.width());
        painter.drawText(box, Qt::AlignHCenter | Qt::AlignTop, text);
    }
    QPainter(this).drawImage(0, 0, offscreen);
}
