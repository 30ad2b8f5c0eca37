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
// scripts neither see the channel nor these listeners' variables. Reports that
// come before the channel is up are queued, not lost.
//
// Link clicks are traced. In the top document, a Ctrl+wheel that no listener
// of the page cancelled is reported (asked once every listener had its turn),
// and so are the page's stage (its largest canvas, embed, object, video or
// frame) and its viewport, in CSS pixels, whenever either changes.
const char kPageWatchScript[] = R"JS(
(function () {
    if (window.__velquinPageWatch)
        return;
    window.__velquinPageWatch = true;
    var sink = null;
    var pending = [];
    function send(name, args) {
        if (sink)
            sink[name].apply(sink, args);
        else
            pending.push([name, args]);
    }
    window.addEventListener('click', function (event) {
        for (var el = event.target; el; el = el.parentElement) {
            if (el.tagName === 'a' || el.tagName === 'A') {
                send('OnDocumentClick', [el.getAttribute('href') || '']);
                return;
            }
        }
    }, true);
    if (window === window.top) {
        window.addEventListener('wheel', function (event) {
            if (!event.ctrlKey || !event.deltaY)
                return;
            setTimeout(function () {
                if (!event.defaultPrevented)
                    send('OnCtrlWheel', [event.deltaY < 0 ? 1 : -1]);
            }, 0);
        }, {passive: true});
        var queued = false, last = '', watched = null;
        var resizes = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(function () { later(0); });
        function measure() {
            queued = false;
            var best = null, area = 0;
            var all = document.querySelectorAll('canvas,embed,object,video,iframe');
            for (var i = 0; i < all.length; i++) {
                var r = all[i].getBoundingClientRect();
                if (r.width * r.height > area) {
                    area = r.width * r.height;
                    best = all[i];
                }
            }
            if (resizes && best !== watched) {
                if (watched)
                    resizes.unobserve(watched);
                if (best)
                    resizes.observe(best);
                watched = best;
            }
            var box = best ? best.getBoundingClientRect() : {width: 0, height: 0};
            var sizes = [box.width, box.height, window.innerWidth, window.innerHeight];
            if (sizes.join() === last)
                return;
            last = sizes.join();
            send('OnPageSize', sizes);
        }
        // A resize (the zoom among its causes) is measured at once; elements
        // coming and going at most a few times a second, as a game may
        // change its page in every frame.
        function later(delay) {
            if (queued)
                return;
            queued = true;
            setTimeout(measure, delay || 0);
        }
        window.addEventListener('resize', function () { later(0); });
        new MutationObserver(function () { later(250); })
            .observe(document.documentElement, {childList: true, subtree: true});
        later(0);
    }
    if (typeof qt === 'undefined' || !qt.webChannelTransport)
        return;
    new QWebChannel(qt.webChannelTransport, function (channel) {
        sink = channel.objects.%1;
        pending.forEach(function (call) { sink[call[0]].apply(sink, call[1]); });
        pending = [];
    });
})();
)JS";

// Without a listener that may cancel it, newer engines hand a wheel to the page
// without waiting: late (at the next frame, which an idle page may never draw)
// and, within a scroll sequence, as one the page can no longer cancel. This one,
// there before the first frame, keeps every wheel one the page may cancel and
// the watch above learns of in time.
const char kWheelWaitScript[] = R"JS(
if (window === window.top)
    window.addEventListener('wheel', function () {}, {passive: false});
)JS";

QString ReadChannelLibrary()
{
    QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcGameView)
            << "qwebchannel.js is missing; link clicks are not traced, the fit finds no stage";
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

void SDocEvtHandler::OnCtrlWheel(int steps)
{
    if (steps != 0)
        Q_EMIT ctrlWheel(steps > 0 ? 1 : -1);
}

void SDocEvtHandler::OnPageSize(double stageWidth, double stageHeight, double viewportWidth,
                                double viewportHeight)
{
    // Sizes from the page: only sane ones go on.
    const auto sane = [](double v) { return qIsFinite(v) && v >= 0 && v < 1e6; };
    if (!sane(stageWidth) || !sane(stageHeight) || !sane(viewportWidth) || !sane(viewportHeight))
        return;
    Q_EMIT pageSize(QSizeF(stageWidth, stageHeight), QSizeF(viewportWidth, viewportHeight));
}

CMyHtmlView::CMyHtmlView(QWidget* parent)
    : QWebEngineView(parent), m_pEventSink(new SDocEvtHandler(this)), m_pChannel(new QWebChannel(this))
{
    setPage(new WebPage(lcGameView(), this));
    setContextMenuPolicy(Qt::NoContextMenu);
    InstallPageWatch();
    connect(m_pEventSink, &SDocEvtHandler::ctrlWheel, this, &CMyHtmlView::ctrlWheelInPage);
    connect(m_pEventSink, &SDocEvtHandler::pageSize, this, &CMyHtmlView::pageSizeReported);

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

void CMyHtmlView::InstallPageWatch()
{
    const QString library = ReadChannelLibrary();
    if (library.isEmpty())
        return;
    m_pChannel->registerObject(kSinkName, m_pEventSink);
    page()->setWebChannel(m_pChannel, QWebEngineScript::ApplicationWorld);

    QWebEngineScript script;
    script.setName(QStringLiteral("velquin-page-watch"));
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setInjectionPoint(QWebEngineScript::DocumentReady);
    script.setRunsOnSubFrames(true);
    script.setSourceCode(library + QString::fromLatin1(kPageWatchScript).arg(kSinkName));
    page()->scripts().insert(script);

    QWebEngineScript wheelWait;
    wheelWait.setName(QStringLiteral("velquin-wheel-wait"));
    wheelWait.setWorldId(QWebEngineScript::ApplicationWorld);
    wheelWait.setInjectionPoint(QWebEngineScript::DocumentCreation);
    wheelWait.setSourceCode(QString::fromLatin1(kWheelWaitScript));
    page()->scripts().insert(wheelWait);
}

// The page's input arrives at a child widget that WebEngine creates, and
// replaces after a renderer restart; every such child is watched.
bool CMyHtmlView::event(QEvent* event)
{
    if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildPolished)
        WatchInputWidget(static_cast<QChildEvent*>(event)->child());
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
