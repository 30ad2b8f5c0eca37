#include "capture/CShowSreenDlg.h"

#include "app/ClientSlot.h"
#include "app/Texts.h"
#include "app/Words.h"
#include "capture/CaptureInfoBox.h"
#include "controls/CCheckDlg.h"
#include "controls/SkinImages.h"
#include "controls/WindowCentring.h"

#include <QClipboard>
#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QStandardPaths>
#include <QTreeView>

Q_LOGGING_CATEGORY(lcCapture, "velquin.capture", QtWarningMsg)

namespace {
constexpr int kInfoBitmap = 156;
const QColor kSelectionFrame(0, 174, 255);
const QColor kLabelGround(57, 57, 57);

QScreen* ScreenUnderPointer()
{
    if (QScreen* screen = QGuiApplication::screenAt(QCursor::pos()))
        return screen;
    return QGuiApplication::primaryScreen();
}

// The toolkit's own save dialog opens too narrow for Chinese texts: its date
// column and its places would show cut. The columns fit their contents and the
// places their names; the dialog is made wide enough for both.
void FitSaveDialog(QFileDialog& dialog)
{
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    auto* places = dialog.findChild<QListView*>(QStringLiteral("sidebar"));
    if (!view || !places)
        return;
    for (int column = 1; column < view->header()->count(); ++column)
        view->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    view->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    places->setMinimumWidth(places->sizeHintForColumn(0) + 2 * places->frameWidth() + 8);
    dialog.resize(qMax(dialog.width(), 820), qMax(dialog.height(), 500));
}

QString SaveFilters()
{
    return QString::fromUtf16(Words::kBitmapFiles) + QStringLiteral("(*.bmp);;") +
           QString::fromUtf16(Words::kAllFiles) + QStringLiteral("(*.*)");
}
} // namespace

CShowSreenDlg::CShowSreenDlg(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint), m_hIcon(LoadApplicationIcon()),
      m_clock([] { return QDateTime::currentDateTime(); })
{
    setWindowTitle(ClientSlot::Titled(QStringLiteral("%1截图").arg(Texts::Text(Texts::GameName))));
    setWindowIcon(m_hIcon);
    // Arial with a 14-pixel text cell.
    m_font = CreateArialFont(12);
    setFont(CreateArialFont(11));
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    FreezeScreen();
    // Drawn for the screen it shows on, as the frozen picture is.
    m_bmpInfo = LoadBitmapImage(kInfoBitmap, m_bmpScreen.devicePixelRatio());
}

CShowSreenDlg::~CShowSreenDlg() = default;

void CShowSreenDlg::FreezeScreen()
{
    m_pScreen = ScreenUnderPointer();
    const QRect geometry = m_pScreen->geometry();

    QImage grab = m_pScreen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    const qreal ratio = m_pScreen->devicePixelRatio();
    const QSize deviceSize = (QSizeF(geometry.size()) * ratio).toSize();
    // Some systems hand back the whole desktop rather than this screen alone.
    if (grab.size() != deviceSize && grab.width() >= deviceSize.width() &&
        grab.height() >= deviceSize.height()) {
        const QPoint origin = geometry.topLeft() - m_pScreen->virtualGeometry().topLeft();
        grab = grab.copy(QRect((QPointF(origin) * ratio).toPoint(), deviceSize));
    }
    if (grab.isNull()) {
        grab = QImage(deviceSize, QImage::Format_RGB32);
        grab.fill(Qt::black);
    }
    grab.setDevicePixelRatio(ratio);
    m_bmpScreen = grab;
    m_imgShown = m_bmpScreen.copy();

    // The overlay covers this screen from its origin, so its coordinates are
    // the screen's own.
    setGeometry(geometry);
    setWindowState(Qt::WindowFullScreen);
}

QRect CShowSreenDlg::WorkArea() const
{
    if (!m_pScreen)
        return rect();
    return m_pScreen->availableGeometry().translated(-m_pScreen->geometry().topLeft());
}

QColor CShowSreenDlg::ShownColour(const QPoint& p) const
{
    const QPoint device = (QPointF(p) * m_imgShown.devicePixelRatio()).toPoint();
    if (!m_imgShown.valid(device))
        return QColor(Qt::black);
    return QColor(m_imgShown.pixel(device));
}

void CShowSreenDlg::Redraw()
{
    // The read-out names what the player sees under the pointer: the picture as
    // last shown, with any frame line that crosses it.
    const QColor colour = ShownColour(m_selection.m_ptMouse);
    m_strColour = ColourText(colour.red(), colour.green(), colour.blue());
    m_strSize = m_selection.InfoSizeText();

    QPainter painter(&m_imgShown);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, m_bmpScreen);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (m_selection.ShowsInfoBox())
        DrawInfoBox(painter);
    if (m_selection.ShowsSelection())
        DrawSelection(painter);
    painter.end();
    update();
}

void CShowSreenDlg::DrawInfoBox(QPainter& painter)
{
    CaptureInfoBox::Draw(painter, m_selection.m_rcInfo, m_bmpInfo, font(), m_strSize, m_strColour);
}

void CShowSreenDlg::DrawSelection(QPainter& painter)
{
    const SelectRect& r = m_selection.m_rcSelect;
    painter.save();
    const qreal ratio = m_bmpScreen.devicePixelRatio();
    const QString label = m_selection.LabelText(ratio, (QSizeF(m_bmpScreen.size()) / ratio).toSize());
    if (m_selection.ShowsLabel() && !label.isEmpty()) {
        painter.setFont(m_font);
        const QFontMetrics metrics(m_font);
        const QRect cell(m_selection.LabelPos(), QSize(metrics.horizontalAdvance(label), metrics.height()));
        painter.fillRect(cell, kLabelGround);
        painter.setPen(Qt::white);
        painter.drawText(cell, Qt::AlignLeft | Qt::AlignTop, label);
    }
    // Through the corners as stored: a selection dragged up or left is drawn too.
    painter.setPen(QPen(kSelectionFrame, 1));
    const QPoint corners[] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
    painter.drawPolygon(corners, 4);
    painter.restore();
}

void CShowSreenDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, m_imgShown);
}

void CShowSreenDlg::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QDialog::mousePressEvent(event);
        return;
    }
    qCDebug(lcCapture) << "正在单击鼠标左键";
    m_selection.Press(event->position().toPoint());
}

void CShowSreenDlg::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QDialog::mouseReleaseEvent(event);
        return;
    }
    qCDebug(lcCapture) << "正在释放鼠标左键";
    m_selection.Release();
}

void CShowSreenDlg::mouseMoveEvent(QMouseEvent* event)
{
    const bool overSelection = m_selection.Move(event->position().toPoint(), WorkArea());
    setCursor(overSelection ? Qt::SizeAllCursor : Qt::ArrowCursor);
    Redraw();
}

void CShowSreenDlg::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double-click arrives only here, not as a press.
    if (event->button() == Qt::LeftButton)
        OnDoubleClick(event->position().toPoint());
}

void CShowSreenDlg::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        accept();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        break;
    default:
        QDialog::keyPressEvent(event);
        break;
    }
}

void CShowSreenDlg::OnDoubleClick(const QPoint& p)
{
    qCDebug(lcCapture) << "正在双击鼠标左键";
    const SelectRect r = m_selection.m_rcSelect.Normalized();
    if (!r.StrictlyContains(p)) {
        reject();
        return;
    }
    const QImage picture = m_capture.CopyScreenToBitmap(m_bmpScreen, r);
    if (picture.isNull()) {
        reject();
        return;
    }
    QGuiApplication::clipboard()->setImage(picture, QClipboard::Clipboard);
    qCDebug(lcCapture) << "放置剪切板成功" << picture.size();

    CCheckDlg question(this);
    if (question.DoModal() == QDialog::Accepted) {
        const QString path = AskSavePath();
        // Saved from the picture itself, not read back from the clipboard,
        // which another program may have taken over meanwhile.
        if (!path.isEmpty() && !CCapture::SaveBitmap(picture, path))
            qCWarning(lcCapture) << "cannot save the capture to" << path;
    }
    accept();
}

QString CShowSreenDlg::AskSavePath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    const QString proposed = QDir(folder).filePath(ProposedCaptureFileName(m_clock()));
    QFileDialog dialog(this, QString(), proposed, SaveFilters());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // A name typed without an extension gets ".bmp"; a typed extension stays.
    dialog.setDefaultSuffix(QStringLiteral("bmp"));
    FitSaveDialog(dialog);
    CentreWhenShown(&dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}
