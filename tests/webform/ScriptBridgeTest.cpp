/*
 * Drives ScriptBridge against a live QWebEngineView that loads a small page from
 * WebFormTestServer, with the bridge attached in SetUp. Tests reach page objects from the
 * application's script world through ScriptObject handles: fetching properties, calling methods
 * and setting click handlers. Each operation answers once through a ScriptCallback, which Await
 * turns into a blocking wait, and handles are released once the next step has its result. Real
 * mouse clicks go to the view's focus proxy and are confirmed by the page's own counter. This lets
 * each test check how often a bound native callback ran, whether bindings survive a reload, and
 * what the page's own scripts can see.
 */
#include "webform/ScriptBridge.h"
#include "WebFormTestServer.h"

#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {
// Every wait in this file gives up after 20 seconds rather than blocking the run.
constexpr int kTimeoutMs = 20000;

// The button has fixed geometry so TargetCentre can find it. record returns its first argument's
// length for comparison with QString::size. reach reports what the page world sees of qt,
// QWebChannel, __velquin and the button's onclick.
const QByteArray kPage = R"HTML(<!DOCTYPE html>
<html><head><meta charset="utf-8"><link rel="icon" href="data:,"></head>
<body style="margin:0">
<button id="target" style="position:absolute;left:20px;top:20px;width:120px;height:50px">target</button>
<script>
var received = [];
var pageClicks = 0;
document.getElementById('target').addEventListener('click', function () { pageClicks++; });
function record(first, second) { received.push([first, second]); return first.length; }
function fails() { throw new Error('page error'); }
// What the page's own scripts can see of the bridge.
function reach() {
  return [typeof qt, typeof QWebChannel, typeof __velquin,
          typeof document.getElementById('target').onclick].join(',');
}
</script></body></html>)HTML";

// Native click callback: context is the int* given to JsFunction, counted up once per call.
void CountCall(void* context)
{
    ++*static_cast<int*>(context);
}

// Runs one asynchronous script operation and waits for its answer.
std::optional<ScriptResult> Await(const std::function<void(ScriptCallback)>& operation)
{
    // Empty until the callback runs; a nullopt return means no answer came within kTimeoutMs.
    std::optional<ScriptResult> result;
    operation([&](const ScriptResult& r) { result = r; });
    if (!QTest::qWaitFor([&] { return result.has_value(); }, kTimeoutMs))
        return std::nullopt;
    return result;
}

// Runs script in the page's main world and waits for its value; an invalid QVariant means no
// answer in time, which callers read as 0, false or an empty list.
QVariant RunMain(QWebEnginePage* page, const QString& script)
{
    std::optional<QVariant> value;
    page->runJavaScript(script, [&](const QVariant& v) { value = v; });
    if (!QTest::qWaitFor([&] { return value.has_value(); }, kTimeoutMs))
        return QVariant();
    return *value;
}

class ScriptBridgeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_server.AddPage(QStringLiteral("/bridge"), kPage);
        ASSERT_TRUE(m_server.Start());
        m_view = std::make_unique<QWebEngineView>();
        // The page is a child of the view, so deleting m_view at teardown deletes the page too.
        m_page = new QWebEnginePage(m_view.get());
        m_view->setPage(m_page);
        // Attached before the first load; the first test checks that attaching again returns this
        // same bridge.
        m_bridge = ScriptBridge::Attach(m_page);
        m_view->resize(300, 200);
        m_view->show();
        // Clicks go through real widget input, so the window must be exposed before any test
        // clicks.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
        Load();
    }

    void Load()
    {
        // The spy exists before load starts, so a fast loadFinished cannot be missed.
        QSignalSpy loaded(m_page, &QWebEnginePage::loadFinished);
        m_page->load(QUrl(m_server.Url(QStringLiteral("/bridge"))));
        ASSERT_TRUE(loaded.wait(kTimeoutMs));
    }

    // AppWindow reaches the page from the bridge's own world, MainWindow from the world the page's
    // scripts run in.
    ScriptObject AppWindow() const { return ScriptObject::Window(m_page, ScriptBridge::kWorld); }
    ScriptObject MainWindow() const { return ScriptObject::Window(m_page, QWebEngineScript::MainWorld); }

    // The forms' sequence: window, "document", getElementById(id), then the click handler.
    ScriptStatus BindById(const QString& id, int* counter)
    {
        const auto doc = Await(
            [&](ScriptCallback done) { GetScriptProperty(AppWindow(), QStringLiteral("document"), done); });
        // A missing answer or a null document stops the chain as Failed.
        if (!doc || doc->object.IsNull())
            return ScriptStatus::Failed;
        const auto element = Await([&](ScriptCallback done) {
            CallScriptMethod(doc->object, QStringLiteral("getElementById"), {id}, done);
        });
        // The document handle is released as soon as the lookup has answered, whether or not it
        // succeeded.
        ReleaseScriptObject(doc->object);
        // getElementById answering null, as for an absent id, ends here without binding.
        if (!element || element->status == ScriptStatus::Failed || element->object.IsNull())
            return ScriptStatus::Failed;
        const auto bound = Await([&](ScriptCallback done) {
            SetOnClick(element->object, std::make_shared<JsFunction>(CountCall, counter), done);
        });
        ReleaseScriptObject(element->object);
        // A timeout on the bind counts as Failed; otherwise SetOnClick's own status is returned.
        return bound ? bound->status : ScriptStatus::Failed;
    }

    QPoint TargetCentre()
    {
        // With body margin 0 and the button at 20,20 sized 120 by 50, this yields (80, 45) in view
        // coordinates.
        const QVariantList rect =
            RunMain(m_page,
                    QStringLiteral("var r = document.getElementById('target').getBoundingClientRect();"
                                   "[r.left + r.width / 2, r.top + r.height / 2]"))
                .toList();
        return rect.size() == 2 ? QPoint(rect[0].toInt(), rect[1].toInt()) : QPoint();
    }

    int PageClicks() { return RunMain(m_page, QStringLiteral("pageClicks")).toInt(); }

    void ClickTarget(bool doubleClick = false)
    {
        // The count before clicking, so the wait below tracks only these clicks.
        const int before = PageClicks();
        // Input for the page is delivered through the view's focus proxy, not the view itself.
        QWidget* input = m_view->focusProxy();
        ASSERT_NE(input, nullptr);
        const QPoint centre = TargetCentre();
        // A double click is two presses in quick succession; the page sees two clicks.
        for (int i = 0; i < (doubleClick ? 2 : 1); ++i)
            QTest::mouseClick(input, Qt::LeftButton, {}, centre);
        // The page's own listener shows the clicks have arrived.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return PageClicks() >= before + (doubleClick ? 2 : 1); }, kTimeoutMs));
    }

    WebFormTestServer m_server;
    std::unique_ptr<QWebEngineView> m_view;
    QWebEnginePage* m_page = nullptr;
    ScriptBridge* m_bridge = nullptr;
};

TEST_F(ScriptBridgeTest, EveryClickOnABoundElementCallsItsCallbackOnce)
{
    int calls = 0;
    ASSERT_EQ(BindById(QStringLiteral("target"), &calls), ScriptStatus::Ok);
    // Attaching again hands back the existing bridge rather than a second one.
    EXPECT_EQ(ScriptBridge::Attach(m_page), m_bridge);

    ClickTarget();
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls >= 1; }, kTimeoutMs));
    ClickTarget(true);
    // One click earlier plus two from the double click.
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls >= 3; }, kTimeoutMs));
    // A click by the page's own script counts as well.
    RunMain(m_page, QStringLiteral("document.getElementById('target').click(); true"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls >= 4; }, kTimeoutMs));
    // A quiet spell after the fourth call, so a late duplicate would push the count past 4.
    QTest::qWait(200);
    EXPECT_EQ(calls, 4);
}

TEST_F(ScriptBridgeTest, AReloadReleasesTheOldCallbacksAndBindsFreshOnes)
{
    int oldCalls = 0;
    int newCalls = 0;
    ASSERT_EQ(BindById(QStringLiteral("target"), &oldCalls), ScriptStatus::Ok);
    // The bridge tracks one live binding.
    EXPECT_EQ(m_bridge->BoundCount(), 1);

    Load();
    // Reloading drops it before anything new is bound.
    EXPECT_EQ(m_bridge->BoundCount(), 0);
    // A click between reload and rebinding must not reach oldCalls.
    ClickTarget();
    ASSERT_EQ(BindById(QStringLiteral("target"), &newCalls), ScriptStatus::Ok);
    ClickTarget();
    ASSERT_TRUE(QTest::qWaitFor([&] { return newCalls >= 1; }, kTimeoutMs));
    QTest::qWait(200);
    EXPECT_EQ(newCalls, 1);
    EXPECT_EQ(oldCalls, 0);
}

TEST_F(ScriptBridgeTest, MissingElementsFunctionsAndObjectsFailWithoutCalling)
{
    int calls = 0;
    // getElementById answers null: nothing to bind.
    EXPECT_EQ(BindById(QStringLiteral("absent"), &calls), ScriptStatus::Failed);
    EXPECT_EQ(m_bridge->BoundCount(), 0);

    const auto noFunction = Await([&](ScriptCallback done) {
        // The page defines no set_control_value, so the lookup fails.
        CallScriptMethod(MainWindow(), QStringLiteral("set_control_value"), {QStringLiteral("a")}, done);
    });
    ASSERT_TRUE(noFunction);
    EXPECT_EQ(noFunction->status, ScriptStatus::Failed);

    // "getElementById" on something that is not a document.
    const auto body = Await([&](ScriptCallback done) {
        CallScriptMethod(AppWindow(), QStringLiteral("getElementById"), {QStringLiteral("target")}, done);
    });
    ASSERT_TRUE(body);
    EXPECT_EQ(body->status, ScriptStatus::Failed);
    // A failed call carries neither an object nor a value.
    EXPECT_TRUE(body->object.IsNull());
    EXPECT_FALSE(body->value.isValid());

    // A page function that throws ran, and is not a failed lookup.
    const auto thrown = Await(
        [&](ScriptCallback done) { CallScriptMethod(MainWindow(), QStringLiteral("fails"), {}, done); });
    ASSERT_TRUE(thrown);
    EXPECT_EQ(thrown->status, ScriptStatus::Error);

    // No page: the answer comes at once. A null element binds nothing and succeeds.
    std::optional<ScriptResult> noPage;
    GetScriptProperty(ScriptObject::Window(nullptr, ScriptBridge::kWorld), QStringLiteral("document"),
                      [&](const ScriptResult& r) { noPage = r; });
    ASSERT_TRUE(noPage);
    EXPECT_EQ(noPage->status, ScriptStatus::Failed);
    std::optional<ScriptResult> nullElement;
    SetOnClick(ScriptObject(), std::make_shared<JsFunction>(CountCall, &calls),
               [&](const ScriptResult& r) { nullElement = r; });
    ASSERT_TRUE(nullElement);
    EXPECT_EQ(nullElement->status, ScriptStatus::Ok);
    // Binding a null element adds nothing to the bridge's count.
    EXPECT_EQ(m_bridge->BoundCount(), 0);

    // A kept object dies with its document.
    const auto doc =
        Await([&](ScriptCallback done) { GetScriptProperty(AppWindow(), QStringLiteral("document"), done); });
    ASSERT_TRUE(doc && !doc->object.IsNull());
    Load();
    const auto stale = Await([&](ScriptCallback done) {
        CallScriptMethod(doc->object, QStringLiteral("getElementById"), {QStringLiteral("target")}, done);
    });
    ASSERT_TRUE(stale);
    // The handle taken before Load no longer resolves, so the call fails instead of reaching the
    // new document.
    EXPECT_EQ(stale->status, ScriptStatus::Failed);
    // None of the failures above ran CountCall.
    EXPECT_EQ(calls, 0);
}

TEST_F(ScriptBridgeTest, TextsReachThePageFunctionUnchanged)
{
    // Quotes, escape-like backslashes, a closing script tag and a string that would break out of a
    // quoted literal must all arrive as written. So must characters outside the BMP, JavaScript
    // line and paragraph separators, an embedded NUL and a null QString.
    const QString texts[] = {
        QStringLiteral("it's \"quoted\""),
        QStringLiteral("back\\slash \\u0041 \\n"),
        QStringLiteral("</script><script>alert(1)</script>"),
        QStringLiteral("'); received.push('injected'); ('"),
        QString::fromUtf8("𝄞 😀 中文"),
        QStringLiteral("line\nbreak\ttab \u2028 \u2029 \u0000 end"),
        QString(),
    };
    // Starts from an empty list so each received entry lines up with texts by index.
    RunMain(m_page, QStringLiteral("received = []; true"));
    for (const QString& text : texts) {
        const auto result = Await([&](ScriptCallback done) {
            CallScriptMethod(MainWindow(), QStringLiteral("record"), {text, QStringLiteral("second")}, done);
        });
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, ScriptStatus::Ok);
        // Both sides count UTF-16 units: the musical symbol and the emoji count two each, so the
        // third text gives 8, and the null QString gives 0.
        EXPECT_EQ(result->value.toInt(), text.size()) << text.toStdString();
    }
    const QVariantList received = RunMain(m_page, QStringLiteral("received")).toList();
    ASSERT_EQ(received.size(), static_cast<qsizetype>(std::size(texts)));
    for (qsizetype i = 0; i < received.size(); ++i) {
        const QVariantList pair = received[i].toList();
        ASSERT_EQ(pair.size(), 2);
        // The second argument is checked too, so a text that split or merged arguments would show
        // here.
        EXPECT_EQ(pair[0].toString(), texts[i]) << i;
        EXPECT_EQ(pair[1].toString(), QStringLiteral("second"));
    }
}

TEST_F(ScriptBridgeTest, ThePagesOwnScriptsCannotReachTheChannel)
{
    int calls = 0;
    ASSERT_EQ(BindById(QStringLiteral("target"), &calls), ScriptStatus::Ok);
    // From the page's world none of qt, QWebChannel or __velquin exist, even after a binding has
    // been made.
    EXPECT_EQ(RunMain(m_page, QStringLiteral("reach()")).toString(),
              QStringLiteral("undefined,undefined,undefined,object"));
    // The handler set in the application world is not the page's to read ("object" is its null).
    EXPECT_EQ(RunMain(m_page, QStringLiteral("document.getElementById('target').onclick === null")).toBool(),
              true);
    // The application world does have it.
    const auto qt =
        Await([&](ScriptCallback done) { GetScriptProperty(AppWindow(), QStringLiteral("qt"), done); });
    // The qt object exists in the application world and comes back as a handle, not a value.
    ASSERT_TRUE(qt);
    EXPECT_EQ(qt->status, ScriptStatus::Ok);
    EXPECT_FALSE(qt->object.IsNull());
}
} // namespace
