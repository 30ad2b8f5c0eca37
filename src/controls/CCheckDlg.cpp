/*
 * Builds a frameless, modal, slightly translucent OK/Cancel dialog from skin pictures. The
 * constructor sets it up once: fixed size, masked background brush, and three picture buttons
 * placed from the bottom-right corner. OK is wired to accept, and Cancel and close to reject.
 * paintEvent fills the window with the brush. Enter accepts.
 */
#include "controls/CCheckDlg.h"

#include "app/ClientSlot.h"
#include "app/Texts.h"
#include "controls/SkinImages.h"
#include "controls/WindowCentring.h"
#include "platform/TaskbarHint.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>

namespace {
constexpr int kBackgroundBitmap = 155;
constexpr qreal kOpacity = 250.0 / 255.0;
} // namespace

CCheckDlg::CCheckDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint), m_btnClose(this),
      m_btnOk(this), m_btnCancel(this)
{
    OnInitDialog();
    CentreWhenShown(this);
    // Part of its owner's window: no taskbar entry of its own.
    KeepOffTaskbarWhenOwned(this);
}

CCheckDlg::~CCheckDlg()
{
    m_btnClose.ReleaseImages();
    m_btnOk.ReleaseImages();
    m_btnCancel.ReleaseImages();
}

void CCheckDlg::OnInitDialog()
{
    setWindowTitle(ClientSlot::WindowTitle());
    setModal(true);
    setFixedSize(kSize);
    // The brush has no style when the background picture is missing, and paintEvent then draws
    // nothing.
    m_brush = ApplySkinnedBackground(*this, kBackgroundBitmap);
    setWindowOpacity(kOpacity);

    const QRect rc = rect();
    const int right = rc.x() + rc.width();
    const int bottom = rc.y() + rc.height();
    // With the 430 x 183 size, OK sits at (258,147), Cancel at (344,147) and close at (404,4).
    m_btnOk.setGeometry(right - 172, bottom - 36, 76, 26);
    m_btnOk.SetImages(245, 246, 247);
    m_btnCancel.setGeometry(right - 86, bottom - 36, 76, 26);
    m_btnCancel.SetImages(242, 243, 244);
    m_btnClose.setGeometry(right - 26, 4, 22, 22);
    m_btnClose.SetImages(207, 208, 227);

    connect(&m_btnOk, &QAbstractButton::clicked, this, &QDialog::accept);
    connect(&m_btnCancel, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(&m_btnClose, &QAbstractButton::clicked, this, &QDialog::reject);
}

void CCheckDlg::paintEvent(QPaintEvent*)
{
    if (m_brush.style() == Qt::NoBrush)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), m_brush);
}

void CCheckDlg::keyPressEvent(QKeyEvent* event)
{
    // Enter answers as the default button would; Escape stays the dialog's cancel.
    if (!(event->modifiers() & ~Qt::KeypadModifier) &&
        (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
