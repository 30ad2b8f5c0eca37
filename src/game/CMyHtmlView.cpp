#include "game/CMyHtmlView.h"

#include "game/SDocEvtHandler.h"
#include "webform/WebPage.h"

#include <QChildEvent>
#include <QDesktopServices>
#include <QFile>
#include <QMouseEvent>
#include <QWebChannel>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

Q_LOGGING_CATEGORY(lcGameView, "velquin.gameview", QtWarningMsg)

namespace {
const QString kSinkName = QStringLiteral("clickSink");

// Runs in the isolated world of every document and frame: the page's own
// scripts neither see the channel nor this listener's variables. Clicks that
// happen before the channel is up are queued, not lost.
const char kClickTraceScript[] = R"JS(
(function () {
    if (window.__velquinClickTrace)
        return;
    window.__velquinClickTrace = true;
    var sink = null;
    var pending = [];
    window.addEventListener('click', function (event) {
        for (var el = event.target; el; el = el.parentElement) {
            if (el.tagName === 'a' || el.tagName === 'A') {
                var href = el.getAttribute('href') || '';
                if (sink)
                    sink.OnDocumentClick(href);
                else
                    pending.push(href);
                return;
            }
        }
    }, true);
    if (typeof qt === 'undefined' || !qt.webChannelTransport)
        return;
    new QWebChannel(qt.webChannelTransport, function (channel) {
        sink = channel.objects.%1;
        pending.forEach(function (href) { sink.OnDocumentClick(href); });
        pending = [];
    });
})();
)JS";

QString ReadChannelLibrary()
{
    QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcGameView) << "qwebchannel.js is missing; link clicks are not traced";
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

bool IsRightButtonPress(const QEvent* event)
{
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick)
        return false;
    return static_cast<const QMouseEvent*>(event)->button() == Qt::RightButton;
}

bool IsLeftButtonPress(const QEvent* event)
{
    return event->type() == QEvent::MouseButtonPress &&
           static_cast<const QMouseEvent*>(event)->button() == Qt::LeftButton;
}
} // namespace

void SDocEvtHandler::OnDocumentClick(const QString& href)
{
    qCDebug(lcGameView, "单击事件:%s", qUtf8Printable(href));
}

CMyHtmlView::CMyHtmlView(QWidget* parent)
    : QWebEngineView(parent), m_pEventSink(new SDocEvtHandler(this)), m_pChannel(new QWebChannel(this))
{
    setPage(new WebPage(lcGameView(), this));
    setContextMenuPolicy(Qt::NoContextMenu);
    InstallClickTracing();

    connect(page(), &QWebEnginePage::newWindowRequested, this, &CMyHtmlView::OnNewWindowRequested);

    for (QObject* child : children())
        WatchInputWidget(child);
}

CMyHtmlView::~CMyHtmlView() = default;

void CMyHtmlView::SilenceWhileHidden(bool hidden)
{
    if (hidden == m_bSilencedByHide)
        return;
    if (hidden)
        m_bMutedBeforeHide = page()->isAudioMuted();
    page()->setAudioMuted(hidden || m_bMutedBeforeHide);
    m_bSilencedByHide = hidden;
}

void CMyHtmlView::InstallClickTracing()
{
    const QString library = ReadChannelLibrary();
    if (library.isEmpty())
        return;
    m_pChannel->registerObject(kSinkName, m_pEventSink);
    page()->setWebChannel(m_pChannel, QWebEngineScript::ApplicationWorld);

    QWebEngineScript script;
    script.setName(QStringLiteral("velquin-click-trace"));
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setInjectionPoint(QWebEngineScript::DocumentReady);
    script.setRunsOnSubFrames(true);
    script.setSourceCode(library + QString::fromLatin1(kClickTraceScript).arg(kSinkName));
    page()->scripts().insert(script);
}

// The page's input arrives at a child widget that WebEngine creates, and
// replaces after a renderer restart; every such child is watched. It draws the
// page, and the page is laid out in its size: it takes the view's whole size
// as it comes, not the default size of a new widget until the view's layout
// gets round to it, which newer engines hand to the page before it loads.
bool CMyHtmlView::event(QEvent* event)
{
    if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildPolished) {
        QObject* child = static_cast<QChildEvent*>(event)->child();
        WatchInputWidget(child);
        if (event->type() == QEvent::ChildAdded && child && child->isWidgetType())
            static_cast<QWidget*>(child)->setGeometry(rect());
    }
    return QWebEngineView::event(event);
}

void CMyHtmlView::WatchInputWidget(QObject* child)
{
    if (child && child->isWidgetType())
        child->installEventFilter(this);
}

bool CMyHtmlView::eventFilter(QObject* watched, QEvent* event)
{
    if (IsRightButtonPress(event) || event->type() == QEvent::ContextMenu)
        return true;
    if (IsLeftButtonPress(event))
        Q_EMIT leftPressInPage();
    return QWebEngineView::eventFilter(watched, event);
}

void CMyHtmlView::OnNewWindowRequested(QWebEngineNewWindowRequest& request)
{
    // Never a window inside the client: the address goes to the default browser,
    // and only when the player asked for it (a click or a key), so a page cannot
    // open browser windows from a timer.
    const QUrl url = request.requestedUrl();
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        qCDebug(lcGameView) << "new window refused for" << url.toDisplayString();
        return;
    }
    if (!request.isUserInitiated()) {
        qCDebug(lcGameView) << "new window not opened by the player, dropped:" << url.toDisplayString();
        return;
    }
    QDesktopServices::openUrl(url);
}
