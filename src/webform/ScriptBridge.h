#pragma once

#include "webform/JsFunction.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QWebEngineScript>

#include <functional>
#include <memory>

class QWebEnginePage;

// An object of a page's script, named by the world it lives in. Handle 0 is the
// world's window; other handles are objects that an earlier call gave back and
// the application world keeps for later calls. Objects of the page's own (main)
// world are never kept: the page could tamper with anything kept there.
struct ScriptObject
{
    QPointer<QWebEnginePage> page;
    quint32 world = QWebEngineScript::MainWorld;
    qint64 handle = -1;

    static ScriptObject Window(QWebEnginePage* page, quint32 world);
    bool IsNull() const { return !page || handle < 0; }
};

enum class ScriptStatus
{
    Ok,
    Failed, // the object is gone or does not know the name: nothing was called
    Error,  // the call ran and threw
};

struct ScriptResult
{
    ScriptStatus status = ScriptStatus::Failed;
    QVariant value;      // a plain value (number, text, list, map), or null
    ScriptObject object; // an object the application world keeps, or a null object
};

// Script calls run in the page's renderer and answer later, so every result
// arrives through a callback on the user-interface thread. A call that cannot
// reach a page (no page, no object) answers Failed at once; a call whose page
// or document goes away before it answers never calls back.
using ScriptCallback = std::function<void(const ScriptResult&)>;

// Reads `name` of the object.
void GetScriptProperty(const ScriptObject& object, const QString& name, ScriptCallback done);
// Calls the object's method `name` with `arguments` in call order. The
// arguments travel as JSON values, never as script text.
void CallScriptMethod(const ScriptObject& object, const QString& name, const QVariantList& arguments,
                      ScriptCallback done = {});
// Makes `function` the element's click handler. A null element succeeds at once
// and binds nothing. Only elements of the bridge's world can be bound.
void SetOnClick(const ScriptObject& element, std::shared_ptr<JsFunction> function, ScriptCallback done = {});
// Lets the application world forget a kept object.
void ReleaseScriptObject(const ScriptObject& object);

// One element to bind: its id and the function its clicks call.
struct ClickBinding
{
    QString id;
    std::shared_ptr<JsFunction> function;
};

// The forms' binding sequence on `page`: the application world's "document",
// then for each binding in turn "getElementById" and, when an element comes
// back, its click handler. Ids the page lacks are skipped. `done` runs once
// every binding has been tried, so that what a form does next happens after
// the binding, as it would if the calls answered at once.
void BindClickHandlers(QWebEnginePage* page, QList<ClickBinding> bindings, std::function<void()> done = {});

// The way back from a page to native code: a web channel that exists only in
// the application world, so that the page's own scripts reach no native
// object. Each document of the main frame connects to it as it is created;
// its click handlers call the functions bound to them here.
class ScriptBridge : public QObject
{
    Q_OBJECT
public:
    static constexpr quint32 kWorld = QWebEngineScript::ApplicationWorld;

    // The bridge of `page`, installed on first use. Install it before the page
    // loads: a document that exists already does not get the channel.
    static ScriptBridge* Attach(QWebEnginePage* page);
    // The bridge of `page`, or null.
    static ScriptBridge* Of(const QWebEnginePage* page);

    // Keeps `function` for the current document; the id its handler calls.
    qint64 Bind(std::shared_ptr<JsFunction> function);
    // Functions bound and not yet released with their document.
    int BoundCount() const { return static_cast<int>(m_functions.size()); }

public Q_SLOTS:
    // Called by a bound element's click handler. Unknown ids, such as those of a
    // document that has gone, do nothing.
    void invoke(qint64 id, const QVariantList& arguments);

private:
    explicit ScriptBridge(QWebEnginePage* page);
    void ReleaseFunctions();

    QHash<qint64, std::shared_ptr<JsFunction>> m_functions;
};
