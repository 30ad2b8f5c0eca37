/*
 * Paints the update download's progress over a skinned background: the wait line, the size text, a
 * bar filled with a gold gradient, and the percentage. SetProgress is the only way the shown state
 * changes. It stores the size text and the percent from DownloadProgress and schedules a repaint,
 * and paintEvent draws from those two fields alone. The two buttons end in reject, as Escape and a
 * window close do under QDialog; reject hides the dialog and emits canceled instead of closing it.
 */
#include "update/UpdateProgressDlg.h"

#include "app/ClientSlot.h"
#include "app/Words.h"
#include "controls/SkinImages.h"
#include "controls/WindowCentring.h"
#include "platform/TaskbarHint.h"
#include "update/DownloadProgress.h"

#include <QPainter>

namespace {
constexpr int kBackgroundBitmap = 157;
constexpr qreal kOpacity = 250.0 / 255.0;
const QColor kText(0xf3, 0xe2, 0xb8);
const QColor kTrack(0x1a, 0x10, 0x06);
const QColor kTrackEdge(0x8a, 0x63, 0x28);
// Layout rectangles in dialog coordinates across the full 430 px width; the bar is 300 by 12 px
// with the percent cell to its right.
const QRect kWaitLine(0, 46, 430, 24);
const QRect kSizeLine(0, 74, 430, 22);
const QRect kBar(40, 108, 300, 12);
const QRect kPercentCell(350, 102, 60, 24);
} // namespace

UpdateProgressDlg::UpdateProgressDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint), m_btnClose(this),
      m_btnCancel(this)
{
    setObjectName(QStringLiteral("updateProgress"));
    setWindowTitle(ClientSlot::WindowTitle());
    setAccessibleDescription(WaitText());
    setFixedSize(kSize);
    // Over the login window only: the rest of the desktop stays usable.
    setWindowModality(Qt::WindowModal);
    // The brush is kept for paintEvent, which fills with it only when its style is not NoBrush.
    m_brush = ApplySkinnedBackground(*this, kBackgroundBitmap);
    setWindowOpacity(kOpacity);

    m_btnCancel.setObjectName(QStringLiteral("btnCancel"));
    m_btnCancel.setGeometry(kSize.width() - 86, kSize.height() - 36, 76, 26);
    m_btnCancel.SetImages(242, 243, 244);
    m_btnClose.setGeometry(kSize.width() - 26, 4, 22, 22);
    m_btnClose.SetImages(207, 208, 227);
    connect(&m_btnCancel, &QAbstractButton::clicked, this, &UpdateProgressDlg::reject);
    connect(&m_btnClose, &QAbstractButton::clicked, this, &UpdateProgressDlg::reject);

    // Starts with the total unknown: the size text reads 0.0 MB and the percent is -1, so there is
    // neither bar fill nor percent text until the first report.
    SetProgress(0, 0);
    CentreWhenShown(this);
    // Part of its owner's window: no taskbar entry of its own.
    KeepOffTaskbarWhenOwned(this);
}

UpdateProgressDlg::~UpdateProgressDlg()
{
    m_btnClose.ReleaseImages();
    m_btnCancel.ReleaseImages();
}

QString UpdateProgressDlg::WaitText()
{
    return QStringLiteral("正在下载新版本，") + QString::fromUtf16(Words::kPleaseWait);
}

void UpdateProgressDlg::SetProgress(qint64 received, qint64 total)
{
    m_strSize = QStringLiteral("已下载 ") + DownloadProgress::SizeText(received, total);
    m_nPercent = DownloadProgress::Percent(received, total);
    update();
}

void UpdateProgressDlg::reject()
{
    // Hides rather than finishing the dialog, so it stays alive; RunUpdateCheck deletes it once
    // the check has finished.
    hide();
    Q_EMIT canceled();
}

void UpdateProgressDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_brush.style() != Qt::NoBrush)
        painter.fillRect(rect(), m_brush);
    painter.setPen(kText);
    painter.setFont(CreateChineseFont(15));
    painter.drawText(kWaitLine, Qt::AlignCenter, WaitText());
    painter.setFont(CreateChineseFont(13));
    painter.drawText(kSizeLine, Qt::AlignCenter, m_strSize);
    DrawBar(painter);
    // A percent of -1, meaning the total is unknown, draws no percent text at all.
    if (m_nPercent >= 0)
        painter.drawText(kPercentCell, Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("%1%").arg(m_nPercent));
}

void UpdateProgressDlg::DrawBar(QPainter& painter) const
{
    // save and restore keep this pen and brush from reaching the percent text that paintEvent
    // draws afterwards.
    painter.save();
    painter.setPen(kTrackEdge);
    painter.setBrush(kTrack);
    // Shrinking by one pixel keeps the outline drawn by the pen within the 300 by 12 rectangle.
    painter.drawRect(kBar.adjusted(0, 0, -1, -1));
    if (m_nPercent > 0) {
        const QRect inside = kBar.adjusted(1, 1, -1, -1);
        QRect filled = inside;
        // Integer width of the 298 px inside: 50 percent fills 149 px, and only 100 percent fills
        // all 298.
        filled.setWidth(inside.width() * m_nPercent / 100);
        QLinearGradient gold(filled.topLeft(), filled.bottomLeft());
        gold.setColorAt(0.0, QColor(0xfb, 0xe6, 0xa2));
        gold.setColorAt(1.0, QColor(0xc8, 0x8c, 0x34));
        painter.fillRect(filled, gold);
    }
    painter.restore();
}
