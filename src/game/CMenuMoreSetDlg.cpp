#include "game/CMenuMoreSetDlg.h"

#include "controls/SkinImages.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPalette>

namespace {
// The two standard rows: the site row is 26 pixels high, the cache row takes
// the rest of the picture.
constexpr int kSiteHeight = 26;
constexpr int kCleanHeight = 24;
// Where the background's second row starts: extra rows repeat it.
constexpr int kLowerRowTop = 26;

// The part of a picture (drawn for any pixel ratio) at `area`, in 1x pixels.
QImage Part(const QImage& image, const QRect& area)
{
    const qreal ratio = image.devicePixelRatio();
    return image.copy(QRectF(QPointF(area.topLeft()) * ratio, QSizeF(area.size()) * ratio).toRect());
}

// The entries' dark words on the wood.
const QColor kWordsColor(0x3b, 0x24, 0x09);
constexpr int kWordsPixelSize = 12;

struct ZoomEntry
{
    CTouchButton CMenuMoreSetDlg::*button;
    const char* objectName;
    void (CMenuMoreSetDlg::*chosen)();
    CMenuMoreSetDlg::Pictures pictures;
    const char* toolTip;
};
} // namespace

CMenuMoreSetDlg::CMenuMoreSetDlg(QWidget* parent)
    : QDialog(parent, Qt::Popup | Qt::FramelessWindowHint), m_btnSite(this), m_btnCapture(this),
      m_btnClean(this), m_btnSettings(this), m_lblZoom(this), m_btnZoomIn(this), m_btnZoomOut(this),
      m_btnActualSize(this), m_btnFit(this)
{
    connect(&m_btnSite, &QAbstractButton::clicked, this, &CMenuMoreSetDlg::OfficialSiteChosen);
    connect(&m_btnCapture, &QAbstractButton::clicked, this, &CMenuMoreSetDlg::CaptureChosen);
    connect(&m_btnClean, &QAbstractButton::clicked, this, &CMenuMoreSetDlg::CleanCacheChosen);
    connect(&m_btnSettings, &QAbstractButton::clicked, this, &CMenuMoreSetDlg::SettingsChosen);
    OnInitDialog();
}

CMenuMoreSetDlg::~CMenuMoreSetDlg() = default;

void CMenuMoreSetDlg::OnInitDialog()
{
    setObjectName(QStringLiteral("moreMenu"));
    m_btnSite.setObjectName(QStringLiteral("btnSite"));
    m_btnClean.setObjectName(QStringLiteral("btnClean"));
    m_btnCapture.setObjectName(QStringLiteral("btnCapture"));
    m_btnSettings.setObjectName(QStringLiteral("btnSettings"));
    m_btnSite.SetImages(248, 249, 249);
    m_btnClean.SetImages(252, 253, 253);
    m_rows = {{&m_btnSite, kSiteHeight}, {&m_btnClean, kCleanHeight}};
    m_btnSite.setGeometry(kEntryX, 0, kEntryWidth, kSiteHeight);
    m_btnClean.setGeometry(kEntryX, kSiteHeight, kEntryWidth, kCleanHeight);
    // Not reachable in the standard menu; a deployment may add them as rows.
    m_btnCapture.hide();
    m_btnSettings.hide();
    m_imgBack = LoadPngImage(239, SkinRatio(this));
    setFixedSize(kWidth, kBaseHeight);
}

// The zoom's entries stay open for the next step; the keys are in their tips.
void CMenuMoreSetDlg::AppendZoomRows()
{
    static const ZoomEntry entries[] = {
        {&CMenuMoreSetDlg::m_btnZoomIn,
         "btnZoomIn",
         &CMenuMoreSetDlg::ZoomInChosen,
         {298, 299, 299},
         "放大游戏（Ctrl+= 或 Ctrl+向上滚动滚轮）"},
        {&CMenuMoreSetDlg::m_btnZoomOut,
         "btnZoomOut",
         &CMenuMoreSetDlg::ZoomOutChosen,
         {300, 301, 301},
         "缩小游戏（Ctrl+- 或 Ctrl+向下滚动滚轮）"},
        {&CMenuMoreSetDlg::m_btnActualSize,
         "btnActualSize",
         &CMenuMoreSetDlg::ActualSizeChosen,
         {302, 303, 303},
         "游戏恢复实际大小 100%（Ctrl+0）"},
        {&CMenuMoreSetDlg::m_btnFit,
         "btnFit",
         &CMenuMoreSetDlg::FitChosen,
         {304, 305, 305},
         "游戏随窗口缩放，铺满窗口而不裁切"},
    };
    m_lblZoom.setObjectName(QStringLiteral("zoomShown"));
    m_lblZoom.setAlignment(Qt::AlignCenter);
    QFont font = m_lblZoom.font();
    font.setPixelSize(kWordsPixelSize);
    m_lblZoom.setFont(font);
    QPalette palette = m_lblZoom.palette();
    palette.setColor(QPalette::WindowText, kWordsColor);
    m_lblZoom.setPalette(palette);
    AppendWidgetRow(m_lblZoom, kZoomLabelHeight);
    ShowZoom(100, false);
    for (const ZoomEntry& entry : entries) {
        CTouchButton& button = this->*entry.button;
        button.setObjectName(QString::fromLatin1(entry.objectName));
        button.SetToolTipText(QString::fromUtf8(entry.toolTip), true);
        connect(&button, &QAbstractButton::clicked, this, entry.chosen);
        AppendRow(button, kZoomRowHeight, entry.pictures);
    }
}

void CMenuMoreSetDlg::ShowZoom(int percent, bool fit)
{
    m_lblZoom.setText((fit ? QStringLiteral("适应 %1%") : QStringLiteral("缩放 %1%")).arg(percent));
    m_btnFit.m_bLatchedPressed = fit;
    m_btnFit.update();
}

void CMenuMoreSetDlg::AppendRow(CTouchButton& button, int height, const Pictures& pictures)
{
    button.SetImages(pictures.normal, pictures.hover, pictures.pressed);
    AppendWidgetRow(button, height);
}

void CMenuMoreSetDlg::AppendWidgetRow(QWidget& widget, int height)
{
    const int top = MenuHeight();
    m_rows.append({&widget, height});
    widget.setGeometry(kEntryX, top, kEntryWidth, height);
    widget.show();
    setFixedSize(kWidth, MenuHeight());
}

int CMenuMoreSetDlg::MenuHeight() const
{
    // The two standard rows overlap the picture's last pixel row by one.
    int extra = 0;
    for (qsizetype i = 2; i < m_rows.size(); ++i)
        extra += m_rows[i].height;
    return kBaseHeight + extra;
}

bool CMenuMoreSetDlg::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Escape) {
            hide();
            event->accept();
            return true;
        }
        break;
    }
    case QEvent::WindowDeactivate:
        hide();
        break;
    default:
        break;
    }
    return QDialog::event(event);
}

void CMenuMoreSetDlg::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    Q_EMIT Hidden();
}

void CMenuMoreSetDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_imgBack.isNull())
        return;
    const QSize picture = m_imgBack.deviceIndependentSize().toSize();
    const int frameBottom = picture.height() - 1;
    if (height() <= picture.height()) {
        painter.drawImage(0, 0, m_imgBack);
        return;
    }
    // Added rows: the wood of the lower row runs on below the picture (without
    // its bottom frame line), each added row gets the separator above it, and
    // the frame line closes the menu at its own bottom edge.
    const int w = picture.width();
    painter.drawImage(0, 0, Part(m_imgBack, QRect(0, 0, w, frameBottom)));
    const int woodHeight = frameBottom - kLowerRowTop - 1;
    const QImage wood = Part(m_imgBack, QRect(0, kLowerRowTop + 1, w, woodHeight));
    for (int y = frameBottom; y < height() - 1 && woodHeight > 0; y += woodHeight)
        painter.drawImage(0, y, wood);
    const QImage separator = Part(m_imgBack, QRect(0, kLowerRowTop - 1, w, 2));
    for (qsizetype i = 2; i < m_rows.size(); ++i)
        painter.drawImage(0, m_rows[i].widget->y() - 1, separator);
    painter.drawImage(0, height() - 1, Part(m_imgBack, QRect(0, frameBottom, w, 1)));
}
