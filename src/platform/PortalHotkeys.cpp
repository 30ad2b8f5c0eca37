/*
 * Binds global hotkeys through the desktop portal on the session bus as a chain of asynchronous
 * steps. Register and Unregister only edit m_wanted and restart the zero-delay m_bindSoon timer,
 * so several changes in one event loop turn collapse into a single Bind. Bind closes the old
 * session and walks through RegisterApplication (at most once per object), CreateSession and
 * BindShortcuts; each portal call goes through Request, and OnResponse uses m_step to tell which
 * call a Response answers. Activated and ShortcutsChanged signals count only for the current
 * session. Any error, timeout or portal exit goes to Fail, which ends the source for good and
 * emits Lost.
 */
#include "platform/PortalHotkeys.h"

#include "platform/FileLock.h"
#include "platform/PortalTrigger.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

namespace {
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kShortcuts = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");
const QString kSession = QStringLiteral("org.freedesktop.portal.Session");
// Interface through which a program outside a sandbox tells the portal its app id.
const QString kRegistry = QStringLiteral("org.freedesktop.host.portal.Registry");
// Each step answers at once; only binding may wait while the desktop asks
// the player to confirm the keys.
constexpr int kAnswerMs = 4000;
constexpr int kDialogMs = 120000;
// Bound for the blocking bus daemon queries in HasName and IsActivatable, which hold up the
// calling thread.
constexpr int kBusCallMs = 2000;
// Request and session names: unique in the process, which may hold more than one source.
int g_token = 0;

// One element of the a(sa{sv}) array the portal takes and returns: the shortcut's stable name and
// its property dictionary.
struct PortalShortcut
{
    QString name;
    QVariantMap properties;
};

// Fields go in the same order operator>> reads them back.
QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut)
{
    argument.beginStructure();
    argument << shortcut.name << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut)
{
    argument.beginStructure();
    argument >> shortcut.name >> shortcut.properties;
    argument.endStructure();
    return argument;
}
} // namespace

// Lets QVariant hold the struct; the constructor then registers it and its list with QtDBus.
Q_DECLARE_METATYPE(PortalShortcut)

namespace {
QDBusConnection Bus()
{
    return QDBusConnection::sessionBus();
}

// A vardict as QtDBus hands it over: a map already, or an argument still to read.
QVariantMap ToMap(const QVariant& value)
{
    // Dictionaries that arrive in signal arguments can still be a QDBusArgument that needs
    // demarshalling; a plain map converts directly.
    if (value.canConvert<QDBusArgument>())
        return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
    return value.toMap();
}

// Asks the bus daemon whether some connection owns name right now; a call error or timeout counts
// as no.
bool HasName(const QString& name)
{
    const QDBusMessage ask =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                       QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"))
        << name;
    const QDBusMessage reply = Bus().call(ask, QDBus::Block, kBusCallMs);
    return reply.type() == QDBusMessage::ReplyMessage && reply.arguments().value(0).toBool();
}

// A name that is not running but that the bus can start on demand also counts.
bool IsActivatable(const QString& name)
{
    const QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListActivatableNames"));
    const QDBusMessage reply = Bus().call(ask, QDBus::Block, kBusCallMs);
    return reply.type() == QDBusMessage::ReplyMessage &&
           reply.arguments().value(0).toStringList().contains(name);
}
} // namespace

PortalHotkeys::PortalHotkeys(const QMap<int, Shortcut>& shortcuts, const QString& appId,
                             const QString& lockPath, QObject* parent)
    : HotkeySource(parent), m_shortcuts(shortcuts), m_appId(appId), m_lockPath(lockPath)
{
    // Both the struct and its list must be registered before they can be marshalled or passed to
    // qdbus_cast.
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
    // Single-shot with a zero interval: Bind runs once control is back in the event loop, after
    // every Register and Unregister of the current turn.
    m_bindSoon.setSingleShot(true);
    connect(&m_bindSoon, &QTimer::timeout, this, &PortalHotkeys::Bind);
    m_answerWait.setSingleShot(true);
    connect(&m_answerWait, &QTimer::timeout, this, [this] {
        Fail(QStringLiteral("did not answer within %1 s").arg(m_answerWait.interval() / 1000));
    });
    // When the portal's well-known name goes away, the source ends through Fail.
    m_watcher = new QDBusServiceWatcher(kService, Bus(), QDBusServiceWatcher::WatchForUnregistration, this);
    connect(m_watcher, &QDBusServiceWatcher::serviceUnregistered, this,
            [this] { Fail(QStringLiteral("left the session bus")); });
    // The service name, not a unique name: only the portal's own signals count.
    Bus().connect(kService, kPath, kShortcuts, QStringLiteral("Activated"), this,
                  SLOT(OnActivated(QDBusMessage)));
    // ShortcutsChanged stays connected after Fail, where OnShortcutsChanged drops it through
    // m_lost.
    Bus().connect(kService, kPath, kShortcuts, QStringLiteral("ShortcutsChanged"), this,
                  SLOT(OnShortcutsChanged(QDBusMessage)));
}

PortalHotkeys::~PortalHotkeys()
{
    // Fail has already closed the session; otherwise the open one is closed here without waiting
    // for a reply.
    if (!m_lost)
        CloseSession();
}

bool PortalHotkeys::IsWaylandSession()
{
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           qgetenv("XDG_SESSION_TYPE") == QByteArrayLiteral("wayland");
}

bool PortalHotkeys::IsOffered()
{
    if (!IsWaylandSession() || !Bus().isConnected())
        return false;
    // Either the portal already owns its name or the bus can start it.
    return HasName(kService) || IsActivatable(kService);
}

bool PortalHotkeys::Register(int id, quint32 modifiers, quint32 virtualKey)
{
    // A repeated Register first drops the old trigger; if the new one is refused below, the id
    // stays unbound.
    Unregister(id);
    if (m_lost || !m_shortcuts.contains(id))
        return false;
    const QString trigger = PortalTrigger(modifiers, virtualKey);
    if (trigger.isEmpty()) {
        qCDebug(lcHotkeys) << "hotkey" << id << "not bound: virtual key" << virtualKey
                           << "has no trigger name";
        return false;
    }
    // The lock is taken on the first accepted key and kept until Fail or destruction, even when
    // every key is later unregistered; while another client holds it, IsHeld is false and the key
    // is refused.
    if (!m_lock) {
        auto lock = std::make_unique<FileLock>(m_lockPath, FileLock::Wait::No);
        if (!lock->IsHeld()) {
            qCDebug(lcHotkeys) << "hotkey" << id << "not bound: another client binds the keys";
            return false;
        }
        m_lock = std::move(lock);
    }
    // Replaces any earlier trigger for the id; true means queued for the next Bind, not yet bound.
    m_wanted.insert(id, trigger);
    m_bindSoon.start(0);
    return true;
}

void PortalHotkeys::Unregister(int id)
{
    // Only a real removal schedules a rebind; unknown ids change nothing.
    if (m_wanted.remove(id) > 0)
        m_bindSoon.start(0);
}

bool PortalHotkeys::IsRegistered(int id) const
{
    // Reports what was asked for, not what the portal confirmed: a pending bind already counts.
    return !m_lost && m_wanted.contains(id);
}

QString PortalHotkeys::TriggerDescription(int id) const
{
    // Empty until a binding Response or a ShortcutsChanged signal names this id.
    return m_triggers.value(id);
}

// All keys go in one session; a change binds them afresh in a new one.
void PortalHotkeys::Bind()
{
    if (m_lost)
        return;
    // A request is in flight, and closing its session now would orphan its Response, so the rebind
    // waits until OnResponse reaches Bound.
    if (m_step != Step::Idle && m_step != Step::Bound) {
        m_bindAgain = true;
        return;
    }
    m_bindAgain = false;
    // The previous session is closed first, so at most one is open; descriptions stay empty until
    // the new bind answers.
    CloseSession();
    m_triggers.clear();
    // With nothing wanted no session is made, but listeners still hear that the descriptions are
    // gone.
    if (m_wanted.isEmpty()) {
        Q_EMIT TriggersChanged();
        return;
    }
    if (m_applicationTold)
        CreateSession();
    else
        RegisterApplication();
}

// A program outside a sandbox names itself before its first call, so that
// the desktop shows its name and remembers the player's keys for it. Older
// portals have no registry: they go on without.
void PortalHotkeys::RegisterApplication()
{
    m_step = Step::Registering;
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kRegistry, QStringLiteral("Register"));
    call << m_appId << QVariantMap();
    auto* watcher = new QDBusPendingCallWatcher(Bus().asyncCall(call, kAnswerMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        // Fail may have run while this call was pending.
        if (m_lost)
            return;
        // Any error, including a portal that lacks the registry or a timeout, is only logged and
        // the chain goes on.
        if (done->isError())
            qCDebug(lcHotkeys) << "portal registry:" << done->error().name() << "- going on without";
        m_applicationTold = true;
        CreateSession();
    });
}

void PortalHotkeys::CreateSession()
{
    m_step = Step::CreatingSession;
    // g_token is shared by every instance, so no two requests in the process get the same path;
    // the third token made is velquin3.
    const QString token = QStringLiteral("velquin%1").arg(++g_token);
    // One token names both the request and the session; the Response carries the resulting session
    // handle.
    QVariantMap options{{QStringLiteral("handle_token"), token},
                        {QStringLiteral("session_handle_token"), token}};
    Request(QStringLiteral("CreateSession"), {options}, token, kAnswerMs);
}

void PortalHotkeys::BindShortcuts()
{
    m_step = Step::Binding;
    QList<PortalShortcut> shortcuts;
    // One entry per wanted id: the stable name and description from m_shortcuts, the preferred
    // trigger from m_wanted.
    for (auto it = m_wanted.cbegin(); it != m_wanted.cend(); ++it) {
        const Shortcut& shortcut = m_shortcuts.value(it.key());
        shortcuts.append({shortcut.name,
                          {{QStringLiteral("description"), shortcut.description},
                           {QStringLiteral("preferred_trigger"), it.value()}}});
    }
    const QString token = QStringLiteral("velquin%1").arg(++g_token);
    // Arguments: session handle, shortcuts, empty parent window, and options carrying the request
    // token.
    Request(QStringLiteral("BindShortcuts"),
            {QVariant::fromValue(QDBusObjectPath(m_session)), QVariant::fromValue(shortcuts), QString(),
             QVariantMap{{QStringLiteral("handle_token"), token}}},
            token, kDialogMs);
}

void PortalHotkeys::CloseSession()
{
    // With no open session, m_step is left as it is.
    if (m_session.isEmpty())
        return;
    // The reply to Close is not awaited.
    Bus().asyncCall(QDBusMessage::createMethodCall(kService, m_session, kSession, QStringLiteral("Close")));
    m_session.clear();
    // Idle lets the next Bind start a new session.
    m_step = Step::Idle;
}

void PortalHotkeys::Request(const QString& method, const QVariantList& arguments, const QString& token,
                            int answerMs)
{
    // The request's path is known before the call, so the answer cannot come
    // before its listener: the caller's unique name without ':' and with '_' for '.'.
    const QString sender = Bus().baseService().mid(1).replace(u'.', u'_');
    // Example: unique name :1.42 becomes 1_42, giving
    // /org/freedesktop/portal/desktop/request/1_42/velquin3.
    ListenForResponse(QStringLiteral("%1/request/%2/%3").arg(kPath, sender, token));
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kShortcuts, method);
    call.setArguments(arguments);
    // This timer bounds the later Response signal; kAnswerMs below bounds only the method's own
    // reply.
    m_answerWait.start(answerMs);
    auto* watcher = new QDBusPendingCallWatcher(Bus().asyncCall(call, kAnswerMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, method](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        // A successful reply is ignored; the result comes through OnResponse.
        if (done->isError() && !m_lost)
            Fail(QStringLiteral("answered %1 with %2 (%3)")
                     .arg(method, done->error().name(), done->error().message()));
    });
}

void PortalHotkeys::ListenForResponse(const QString& requestPath)
{
    // Only the latest request is listened to; the earlier match is removed first, so a stale
    // Response cannot be heard.
    if (!m_requestPath.isEmpty())
        Bus().disconnect(kService, m_requestPath, kRequest, QStringLiteral("Response"), this,
                         SLOT(OnResponse(QDBusMessage)));
    m_requestPath = requestPath;
    Bus().connect(kService, m_requestPath, kRequest, QStringLiteral("Response"), this,
                  SLOT(OnResponse(QDBusMessage)));
}

void PortalHotkeys::OnResponse(const QDBusMessage& message)
{
    // A Response on an older request path is dropped.
    if (m_lost || message.path() != m_requestPath)
        return;
    m_answerWait.stop();
    const uint response = message.arguments().value(0).toUInt();
    const QVariantMap results = ToMap(message.arguments().value(1));
    // Portal codes: 0 success, 1 cancelled by the user, anything else another failure; 2 gives
    // "refused the keys (response 2)".
    if (response != 0) {
        Fail(QStringLiteral("%1 the keys (response %2)")
                 .arg(response == 1 ? QStringLiteral("the player cancelled") : QStringLiteral("refused"))
                 .arg(response));
        return;
    }
    if (m_step == Step::CreatingSession) {
        const QVariant handle = results.value(QStringLiteral("session_handle"));
        // A string in the documented interface; some portals send an object path.
        m_session = handle.userType() == qMetaTypeId<QDBusObjectPath>()
                        ? handle.value<QDBusObjectPath>().path()
                        : handle.toString();
        if (m_session.isEmpty()) {
            Fail(QStringLiteral("created a session without a handle"));
            return;
        }
        BindShortcuts();
    } else if (m_step == Step::Binding) {
        m_step = Step::Bound;
        // The result lists what the portal actually bound, possibly with triggers the player
        // changed.
        TakeTriggers(results.value(QStringLiteral("shortcuts")));
        qCDebug(lcHotkeys) << "portal bound" << m_wanted.size() << "keys in" << m_session;
        // A change that came in during binding starts a fresh bind now.
        if (m_bindAgain)
            Bind();
    }
}

void PortalHotkeys::OnActivated(const QDBusMessage& message)
{
    // Activations before Bound or for any other session, including other clients' sessions on the
    // same portal, are dropped.
    if (m_lost || m_step != Step::Bound ||
        message.arguments().value(0).value<QDBusObjectPath>().path() != m_session)
        return;
    const QString name = message.arguments().value(1).toString();
    const int id = IdOfName(name);
    // 0 is what IdOfName returns when no wanted shortcut has this name.
    if (id == 0) {
        qCWarning(lcHotkeys).noquote()
            << "global shortcuts portal activated" << name << "which this client never bound: ignored";
        return;
    }
    Q_EMIT Activated(id);
}

void PortalHotkeys::OnShortcutsChanged(const QDBusMessage& message)
{
    if (m_lost || message.arguments().value(0).value<QDBusObjectPath>().path() != m_session)
        return;
    // The new list replaces every description, so ids missing from it lose theirs.
    TakeTriggers(message.arguments().value(1));
}

void PortalHotkeys::TakeTriggers(const QVariant& shortcuts)
{
    QList<PortalShortcut> bound;
    // A value that is not a QDBusArgument leaves the list empty, which clears every description.
    if (shortcuts.canConvert<QDBusArgument>())
        bound = qdbus_cast<QList<PortalShortcut>>(shortcuts.value<QDBusArgument>());
    m_triggers.clear();
    for (const PortalShortcut& shortcut : std::as_const(bound)) {
        const int id = IdOfName(shortcut.name);
        if (id != 0)
            m_triggers.insert(id,
                              shortcut.properties.value(QStringLiteral("trigger_description")).toString());
    }
    Q_EMIT TriggersChanged();
}

int PortalHotkeys::IdOfName(const QString& name) const
{
    // Searches only wanted ids, so a shortcut that was unregistered maps to 0.
    for (auto it = m_wanted.cbegin(); it != m_wanted.cend(); ++it) {
        if (m_shortcuts.value(it.key()).name == name)
            return it.key();
    }
    return 0;
}

void PortalHotkeys::Fail(const QString& reason)
{
    // Runs once; errors from calls still pending afterwards are ignored.
    if (m_lost)
        return;
    m_lost = true;
    m_answerWait.stop();
    m_bindSoon.stop();
    qCWarning(lcHotkeys).noquote() << "global shortcuts portal" << reason
                                   << "- the hotkeys go through X instead";
    CloseSession();
    Bus().disconnect(kService, kPath, kShortcuts, QStringLiteral("Activated"), this,
                     SLOT(OnActivated(QDBusMessage)));
    // Releasing the lock lets another client of the player bind the keys.
    m_lock.reset();
    // Emitted after teardown, so IsRegistered already answers false for every id.
    Q_EMIT Lost();
}
