#include "login/CSelectServer.h"

#include "app/ClientSlot.h"
#include "app/ProgramEnd.h"
#include "app/Texts.h"
#include "controls/ExitQuestion.h"
#include "controls/SkinImages.h"
#include "controls/WindowCentring.h"
#include "controls/WindowDrag.h"
#include "login/ChineseTranslations.h"
#include "login/WebFormServer.h"
#include "platform/TaskbarHint.h"

#include <QBitmap>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>

namespace {
constexpr int kBackgroundBitmap = 258;
constexpr qreal kOpacity = 250.0 / 255.0;
} // namespace

CSelectServer::CSelectServer(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    InstallChineseTranslations();
    OnInitDialog();
    CentreWhenShown(this);
    // Part of its owner's window: no taskbar entry of its own.
    KeepOffTaskbarWhenOwned(this);
    // Bare background drags the window, as a caption would.
    new WindowDrag(this);
}

CSelectServer::~CSelectServer() = default;

void CSelectServer::OnInitDialog()
{
    setWindowTitle(ClientSlot::WindowTitle());
    setWindowOpacity(kOpacity);
    setFixedSize(kSize);
    m_brush = ApplySkinnedBackground(*this, kBackgroundBitmap);

    m_pWebForm = std::make_unique<WebFormServer>(this);
    m_pWebForm->ActivateInPlace();
    connect(m_pWebForm.get(), &WebFormServer::closeClicked, this, [this] { OnCommand(kCloseCommand); });
    connect(m_pWebForm.get(), &WebFormServer::gameAddressTaken, this, &CSelectServer::OnGameAddressTaken);

    m_pWebForm->m_rcPage = kPageRect.translated(rect().topLeft());
    m_pWebForm->NavigateTo(Texts::Text(Texts::ServerListPage));
    // Nothing of the page shows until it has loaded.
    m_pWebForm->SetBrowserRect(QRect());
}

void CSelectServer::OnCommand(int commandId)
{
    switch (commandId) {
    case kCloseCommand:
        accept();
        break;
    case kMinimizeCommand:
        showMinimized();
        break;
    default:
        break;
    }
}

void CSelectServer::OnGameAddressTaken(const QString& url)
{
    m_strGameUrl = url;
    accept();
}

void CSelectServer::reject() {}

void CSelectServer::done(int result)
{
    QDialog::done(result);
    // The page may be the caller (its click, its navigation request): it goes later.
    if (m_pWebForm) {
        disconnect(m_pWebForm.get(), nullptr, this, nullptr);
        m_pWebForm.release()->deleteLater();
    }
}

void CSelectServer::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void CSelectServer::closeEvent(QCloseEvent* event)
{
    event->ignore();
    OnExitQuestion();
}

void CSelectServer::OnExitQuestion()
{
    if (!AskExitQuestion(this))
        return;
    hide();
    m_pWebForm.reset();
    // The player chose to leave the client, the game window behind this one included.
    ProgramEnd::Request(0);
}

void CSelectServer::paintEvent(QPaintEvent*)
{
    if (m_brush.style() == Qt::NoBrush)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), m_brush);
}
