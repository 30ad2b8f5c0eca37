/*
 * Each script call is built as one function: a prelude that defines resolve and answer for the
 * call's world, the operation body, and a JSON array of values it is applied to. Run executes it
 * in the object's world and turns the {s, v, h} answer into a ScriptResult. Objects handed back in
 * the application world are kept in window.__velquin.objects under a fresh id until released.
 * ScriptBridge is found through a property on its page, serves the web channel of the application
 * world, and runs the bound functions whose ids the click handlers send.
 */
#include "webform/ScriptBridge.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineScriptCollection>

Q_LOGGING_CATEGORY(lcScriptBridge, "velquin.webform.bridge", QtWarningMsg)

namespace {
// Name of the page property that holds the page's bridge; Attach sets it and Of reads it.
const char kBridgeProperty[] = "velquinScriptBridge";
const QString kChannelObjectName = QStringLiteral("velquin");

// Ids of kept objects and bound functions are never reused, so nothing of an
// earlier document can ever be mistaken for something of the current one.
qint64 NextId()
{
    // One counter serves both kept-object handles and bound-function ids; it starts at 1, so no id
    // is ever 0 (the window) or negative (a null object).
    static qint64 next = 0;
    return ++next;
}

// Runs in the application world of every new main-frame document: the private
// store of kept objects, and the click path to the channel. Clicks before the
// channel is up wait for it.
const char kBootstrap[] = R"JS(
(function () {
  if (typeof window.__velquin === 'object') return;
  var bridge = null, waiting = [];
  window.__velquin = {
    objects: new Map(),
    invoke: function (id) { if (bridge) bridge.invoke(id, []); else waiting.push(id); }
  };
  var connect = function (tries) {
    if (typeof qt === 'undefined' || !qt.webChannelTransport) {
      if (tries > 0) setTimeout(function () { connect(tries - 1); }, 10);
      return;
    }
    new QWebChannel(qt.webChannelTransport, function (channel) {
      bridge = channel.objects.%1;
      waiting.splice(0).forEach(function (id) { bridge.invoke(id, []); });
    });
  };
  connect(500);
})();
)JS";

// Every call answers with {s: status, v: value, h: handle}. `keep` is the
// handle an object result gets; the main world keeps nothing.
const char kApplicationWorldPrelude[] = R"JS(
var store = window.__velquin ? window.__velquin.objects : null;
var resolve = function (h) { return h === 0 ? window : (store && store.has(h) ? store.get(h) : null); };
var answer = function (r, keep) {
  if ((typeof r === 'object' || typeof r === 'function') && r !== null && store) {
    store.set(keep, r);
    return {s: 0, h: keep};
  }
  return {s: 0, v: r === undefined ? null : r};
};
)JS";

// The main world resolves only the window, ignores the keep argument it is given, and hands back
// results as plain values, turning functions into null.
const char kMainWorldPrelude[] = R"JS(
var resolve = function (h) { return h === 0 ? window : null; };
var answer = function (r) {
  if (typeof r === 'function') return {s: 0, v: null};
  return {s: 0, v: r === undefined ? null : r};
};
)JS";

// Any world other than kWorld gets the main-world prelude.
QString Prelude(quint32 world)
{
    return QString::fromLatin1(world == ScriptBridge::kWorld ? kApplicationWorldPrelude : kMainWorldPrelude);
}

// The operation `body` wrapped in a function that takes its values from one
// JSON array: no value is ever pasted into script text.
QString Script(quint32 world, const QString& parameters, const QString& body, const QVariantList& values)
{
    // For example, values {5, "title", 7} become [5,"title",7], applied to the parameters "h,
    // name, keep".
    const QByteArray json = QJsonDocument(QJsonArray::fromVariantList(values)).toJson(QJsonDocument::Compact);
    // The prelude sits inside the function, so resolve, answer and store are local to each call.
    return QStringLiteral("(function (%1) {\n%2\n%3\n}).apply(null, %4);")
        .arg(parameters, Prelude(world), body, QString::fromUtf8(json));
}

bool IsAnswer(const QVariant& value)
{
    // Only a map with an "s" key counts as an answer; anything else is taken as a call that never
    // returned.
    return value.typeId() == QMetaType::QVariantMap && value.toMap().contains(QStringLiteral("s"));
}

void Answer(const ScriptCallback& done, ScriptResult result)
{
    // A null callback is allowed; ReleaseScriptObject passes none.
    if (done)
        done(result);
}

void Run(const ScriptObject& object, const QString& script, ScriptCallback done)
{
    // Held as a QPointer so that the answer can tell whether the page still exists.
    QPointer<QWebEnginePage> page = object.page;
    const quint32 world = object.world;
    page->runJavaScript(script, world, [page, world, done = std::move(done)](const QVariant& value) {
        // No answer at all: the page or its document went away meanwhile.
        if (!page || !IsAnswer(value))
            return;
        const QVariantMap map = value.toMap();
        ScriptResult result;
        // 0 is Ok and 1 is Failed; every other number, such as the 2 of a thrown exception,
        // becomes Error.
        const int status = map.value(QStringLiteral("s")).toInt();
        result.status = status == 0   ? ScriptStatus::Ok
                        : status == 1 ? ScriptStatus::Failed
                                      : ScriptStatus::Error;
        result.value = map.value(QStringLiteral("v"));
        // An "h" key is present only when the application world kept the result; the new object
        // then belongs to the same page and world as the call.
        if (map.contains(QStringLiteral("h"))) {
            result.object.page = page;
            result.object.world = world;
            result.object.handle = map.value(QStringLiteral("h")).toLongLong();
        }
        Answer(done, result);
    });
}

QString ChannelScriptSource()
{
    // The channel's own client script, read from Qt WebChannel's resource; on failure the warning
    // is logged and the script is empty.
    QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcScriptBridge) << "the web channel's script is missing";
        return QString();
    }
    return QString::fromUtf8(file.readAll());
}
} // namespace

ScriptObject ScriptObject::Window(QWebEnginePage* page, quint32 world)
{
    ScriptObject object;
    object.page = page;
    object.world = world;
    // Without a page the handle is -1, so the object is null.
    object.handle = page ? 0 : -1;
    return object;
}

void GetScriptProperty(const ScriptObject& object, const QString& name, ScriptCallback done)
{
    // A default ScriptResult, so the answer is Failed with no value and a null object.
    if (object.IsNull())
        return Answer(done, {});
    // A name that is not in the object gives 1, a getter that throws gives 2; Object(o) lets names
    // of plain values such as strings be read too.
    const QString body = QStringLiteral(R"JS(
var o = resolve(h);
if (o === null || o === undefined || !(name in Object(o))) return {s: 1};
try { return answer(o[name], keep); } catch (e) { return {s: 2}; }
)JS");
    Run(object, Script(object.world, QStringLiteral("h, name, keep"), body, {object.handle, name, NextId()}),
        std::move(done));
}

void CallScriptMethod(const ScriptObject& object, const QString& name, const QVariantList& arguments,
                      ScriptCallback done)
{
    if (object.IsNull())
        return Answer(done, {});
    // A missing name or one that is not a function gives 1 and calls nothing; a throw from the
    // method gives 2.
    const QString body = QStringLiteral(R"JS(
var o = resolve(h);
if (o === null || o === undefined || typeof o[name] !== 'function') return {s: 1};
try { return answer(o[name].apply(o, args), keep); } catch (e) { return {s: 2}; }
)JS");
    // The arguments go in as one nested list, which the script receives as the array args.
    Run(object,
        Script(object.world, QStringLiteral("h, name, args, keep"), body,
               {object.handle, name, QVariant(arguments), NextId()}),
        std::move(done));
}

void SetOnClick(const ScriptObject& element, std::shared_ptr<JsFunction> function, ScriptCallback done)
{
    if (element.IsNull()) {
        ScriptResult ok;
        ok.status = ScriptStatus::Ok;
        return Answer(done, ok);
    }
    ScriptBridge* bridge = ScriptBridge::Of(element.page);
    // Without a bridge or outside its world the answer is a default, Failed, result and nothing is
    // bound.
    if (!bridge || element.world != ScriptBridge::kWorld)
        return Answer(done, {});
    // The function is kept from here until the next load starts, whatever the script below then
    // finds.
    const qint64 id = bridge->Bind(std::move(function));
    // The handler calls the invoke taken when it was bound, which waits for the channel when that
    // is not up yet.
    const QString body = QStringLiteral(R"JS(
var o = resolve(h);
if (o === null || o === undefined || !store || !('onclick' in Object(o))) return {s: 1};
var invoke = window.__velquin.invoke;
o.onclick = function () { invoke(id); };
return {s: 0, v: null};
)JS");
    Run(element, Script(element.world, QStringLiteral("h, id"), body, {element.handle, id}), std::move(done));
}

void ReleaseScriptObject(const ScriptObject& object)
{
    // Handle 0 is the window, which is never stored, and the main world keeps nothing, so there is
    // nothing to delete.
    if (object.IsNull() || object.handle == 0 || object.world != ScriptBridge::kWorld)
        return;
    const QString body = QStringLiteral("if (store) store.delete(h); return {s: 0};");
    Run(object, Script(object.world, QStringLiteral("h"), body, {object.handle}), {});
}

namespace {
// Binds bindings[index...] one after the other, then runs done.
void BindFrom(const ScriptObject& doc, std::shared_ptr<QList<ClickBinding>> bindings, qsizetype index,
              std::function<void()> done)
{
    // After the last binding the document's own handle is released before done runs.
    if (index >= bindings->size()) {
        ReleaseScriptObject(doc);
        if (done)
            done();
        return;
    }
    const ClickBinding& binding = (*bindings)[index];
    CallScriptMethod(doc, QStringLiteral("getElementById"), {binding.id},
                     [doc, bindings, index, done](const ScriptResult& element) {
                         const auto next = [doc, bindings, index, done](const ScriptResult&) {
                             BindFrom(doc, bindings, index + 1, done);
                         };
                         // An element the page lacks comes back as a null value, not a kept
                         // object, and is skipped like a failed lookup.
                         if (element.status == ScriptStatus::Failed || element.object.IsNull())
                             return next({});
                         SetOnClick(element.object, (*bindings)[index].function, next);
                         // SetOnClick has already sent its script with this handle; the following
                         // binding starts only from its answer.
                         ReleaseScriptObject(element.object);
                     });
}
} // namespace

void BindClickHandlers(QWebEnginePage* page, QList<ClickBinding> bindings, std::function<void()> done)
{
    // Shared, so that every step of the chain holds the same list.
    auto shared = std::make_shared<QList<ClickBinding>>(std::move(bindings));
    GetScriptProperty(ScriptObject::Window(page, ScriptBridge::kWorld), QStringLiteral("document"),
                      [shared, done](const ScriptResult& doc) {
                          // Without a kept document, for example with no page, done runs and
                          // nothing is bound.
                          if (doc.object.IsNull()) {
                              if (done)
                                  done();
                              return;
                          }
                          BindFrom(doc.object, shared, 0, done);
                      });
}

ScriptBridge* ScriptBridge::Attach(QWebEnginePage* page)
{
    if (!page)
        return nullptr;
    if (ScriptBridge* bridge = Of(page))
        return bridge;
    return new ScriptBridge(page);
}

ScriptBridge* ScriptBridge::Of(const QWebEnginePage* page)
{
    // Null when the page has no such property.
    return page ? page->property(kBridgeProperty).value<ScriptBridge*>() : nullptr;
}

ScriptBridge::ScriptBridge(QWebEnginePage* page) : QObject(page)
{
    // The bridge is a child of its page and ends with it; the property lets Of find it.
    page->setProperty(kBridgeProperty, QVariant::fromValue(this));

    auto* channel = new QWebChannel(this);
    // Registered under the name the bootstrap reads as channel.objects.velquin.
    channel->registerObject(kChannelObjectName, this);
    // The channel is given to kWorld only, so the page's own world gets no transport.
    page->setWebChannel(channel, kWorld);

    QWebEngineScript script;
    script.setName(QStringLiteral("velquin-script-bridge"));
    script.setWorldId(kWorld);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setRunsOnSubFrames(false);
    // The channel library comes first, so QWebChannel exists when the bootstrap runs.
    script.setSourceCode(ChannelScriptSource() + QString::fromLatin1(kBootstrap).arg(kChannelObjectName));
    page->scripts().insert(script);

    // A new document starts without handlers: what the old one bound goes.
    connect(page, &QWebEnginePage::loadStarted, this, &ScriptBridge::ReleaseFunctions);
}

qint64 ScriptBridge::Bind(std::shared_ptr<JsFunction> function)
{
    // Ids come from the shared counter, so an id is never used again on any page.
    const qint64 id = NextId();
    m_functions.insert(id, std::move(function));
    return id;
}

void ScriptBridge::invoke(qint64 id, const QVariantList& arguments)
{
    // Held here, so that a callback that ends the page's window cannot pull the
    // function from under itself.
    const std::shared_ptr<JsFunction> function = m_functions.value(id);
    if (function)
        function->Invoke(arguments);
}

void ScriptBridge::ReleaseFunctions()
{
    // Connected to loadStarted: a click of an earlier document then finds its id unknown and does
    // nothing.
    m_functions.clear();
}
