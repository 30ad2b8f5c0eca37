#include "CTouchButton.h"

#include "CGdiPlusBitmapResource.h"

#include <QCursor>
#include <QEnterEvent>
#include <QPainter>
#include <QShowEvent>
#include <QToolTip>

namespace {
// Set while a button renders its parent to capture the background; buttons
// painted into that capture draw no half-made pictures of their own.
int s_captureDepth = 0;

int Lift(int channel)
{
    return qMin(255, qRound(1.05 * channel + 0.05 * 255));
}

// The hover colour matrix: every colour channel c -> 1.05 c + 0.05, alpha kept.
QImage Brightened(const QImage& image)
{
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb c = line[x];
            line[x] = qRgba(Lift(qRed(c)), Lift(qGreen(c)), Lift(qBlue(c)), qAlpha(c));
        }
    }
    return out;
}

// The image at its own 1x size over the background; a larger image is cut at
// the background's edge, a missing one leaves the plain background.
QPixmap Compose(const QPixmap& background, const QImage& image)
{
    QPixmap picture = background.copy();
    if (!image.isNull()) {
        QPainter painter(&picture);
        painter.drawImage(QRectF(QPointF(0, 0), image.deviceIndependentSize()), image);
    }
    return picture;
}
} // namespace

CTouchButton::CTouchButton(QWidget* parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

CTouchButton::~CTouchButton()
{
    ReleaseImages();
}

bool CTouchButton::SetImages(quint16 normalId, quint16 hoverId, quint16 pressedId)
{
    m_pHoverImage = std::make_unique<CGdiPlusBitmapResource>();
    m_pNormalImage = std::make_unique<CGdiPlusBitmapResource>();
    m_pPressedImage = std::make_unique<CGdiPlusBitmapResource>();
    // Drawn for the screen's density: a 1x picture would show its pixels.
    const qreal ratio = devicePixelRatioF();
    const bool hoverLoaded = m_pHoverImage->LoadPngResource(hoverId, ratio);
    m_pNormalImage->LoadPngResource(normalId, ratio);
    m_pPressedImage->LoadPngResource(pressedId, ratio);
    if (isVisible())
        RequestPreparation();
    return hoverLoaded;
}

void CTouchButton::SetToolTipText(const QString& text, bool activate)
{
    if (text.isEmpty())
        return;
    m_strToolTip = text;
    setToolTip(text);
    m_bToolTipActive = activate;
}

void CTouchButton::ReleaseImages()
{
    m_pHoverImage.reset();
    m_pNormalImage.reset();
    m_pPressedImage.reset();
    m_toolTipTimer.stop();
    m_bToolTipActive = false;
    setToolTip(QString());
}

bool CTouchButton::event(QEvent* event)
{
    // The tooltip keeps its own, longer delay (timerEvent).
    if (event->type() == QEvent::ToolTip)
        return true;
    return QAbstractButton::event(event);
}

void CTouchButton::paintEvent(QPaintEvent*)
{
    if (!m_bPrepared) {
        if (s_captureDepth == 0)
            RequestPreparation();
        return;
    }
    m_pCurrentDC = ChoosePicture();
    QPainter painter(this);
    painter.drawPixmap(0, 0, *m_pCurrentDC);
}

void CTouchButton::showEvent(QShowEvent* event)
{
    // Usually ready before the first frame; the parent's own set-up has run by then.
    RequestPreparation();
    QAbstractButton::showEvent(event);
}

// Rendering the parent from inside a paint event would re-enter the window's
// painting, so the pictures are composed right after it, then shown.
void CTouchButton::RequestPreparation()
{
    if (m_bPrepared || m_bPreparationQueued || !m_pHoverImage || !m_pNormalImage || !m_pPressedImage)
        return;
    m_bPreparationQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_bPreparationQueued = false;
            PreparePictures();
        },
        Qt::QueuedConnection);
}

void CTouchButton::PreparePictures()
{
    if (m_bPrepared || !m_pHoverImage || !m_pNormalImage || !m_pPressedImage)
        return;
    m_dcBackground = CaptureParentBackground();
    m_dcNormal = Compose(m_dcBackground, m_pNormalImage->Bitmap());
    m_dcPressed = Compose(m_dcBackground, m_pPressedImage->Bitmap());
    m_dcHover = Compose(m_dcBackground, Brightened(m_pHoverImage->Bitmap()));
    m_bPrepared = true;
    update();
}

QPixmap CTouchButton::CaptureParentBackground()
{
    const qreal ratio = devicePixelRatioF();
    QPixmap background((QSizeF(size()) * ratio).toSize());
    background.setDevicePixelRatio(ratio);
    background.fill(Qt::transparent);
    QWidget* parent = parentWidget();
    if (parent && !m_bSeeThrough) {
        ++s_captureDepth;
        parent->render(&background, QPoint(), QRegion(geometry()),
                       QWidget::DrawWindowBackground | QWidget::DrawChildren);
        --s_captureDepth;
    }
    return background;
}

const QPixmap* CTouchButton::ChoosePicture() const
{
    if (isDown() || m_bLatchedPressed)
        return &m_dcPressed;
    if (m_bHover)
        return &m_dcHover;
    return &m_dcNormal;
}

void CTouchButton::enterEvent(QEnterEvent* event)
{
    m_bHover = true;
    update();
    // Every visit rebuilds the tooltip from the stored text and switches it on.
    if (!m_strToolTip.isEmpty()) {
        setToolTip(m_strToolTip);
        m_bToolTipActive = true;
        m_toolTipTimer.start(ToolTipDelayMs, this);
    }
    QAbstractButton::enterEvent(event);
}

void CTouchButton::leaveEvent(QEvent* event)
{
    m_bHover = false;
    m_toolTipTimer.stop();
    if (QToolTip::isVisible() && QToolTip::text() == toolTip())
        QToolTip::hideText();
    update();
    QAbstractButton::leaveEvent(event);
}

void CTouchButton::mousePressEvent(QMouseEvent* event)
{
    m_toolTipTimer.stop();
    QAbstractButton::mousePressEvent(event);
}

void CTouchButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A quick second click is a second press, so it clicks again.
    mousePressEvent(event);
}

void CTouchButton::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_toolTipTimer.timerId()) {
        QAbstractButton::timerEvent(event);
        return;
    }
    m_toolTipTimer.stop();
    if (m_bHover && m_bToolTipActive && !toolTip().isEmpty())
        QToolTip::showText(QCursor::pos(), toolTip(), this);
}
