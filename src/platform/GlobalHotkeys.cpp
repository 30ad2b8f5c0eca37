/*
 * Implements global hotkeys as passive key grabs on the X root window, made through Qt's xcb
 * connection. The constructor finds the connection, the root window and the modifier bits that
 * NumLock and ScrollLock set. Register turns a virtual key into a key symbol, then into key codes,
 * and grabs each code under every lock-modifier combination, keeping the Grab in m_grabs by id.
 * The native event filter matches root-window key presses against those grabs with the lock bits
 * stripped, then emits Activated later through the event queue. Unregister and the destructor
 * ungrab the same combinations.
 */
#include "platform/GlobalHotkeys.h"

#include "platform/VirtualKey.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>
#include <memory>

namespace {
// The two lock keys whose modifier bit depends on the layout; CapsLock has the fixed Lock mask and
// needs no lookup.
constexpr quint32 kXkNumLock = 0xff7f;
constexpr quint32 kXkScrollLock = 0xff14;
// The X error a key grab gets when another client already holds it; treated as an ordinary refusal
// and not logged.
constexpr quint8 kBadAccess = 10;

struct KeySymsDeleter
{
    void operator()(xcb_key_symbols_t* symbols) const { xcb_key_symbols_free(symbols); }
};
using KeySyms = std::unique_ptr<xcb_key_symbols_t, KeySymsDeleter>;

// m_connection is kept as void* in the header; this turns it back.
xcb_connection_t* Connection(void* connection)
{
    return static_cast<xcb_connection_t*>(connection);
}

QList<quint8> KeyCodesOf(xcb_key_symbols_t* symbols, quint32 keySym)
{
    QList<quint8> codes;
    // The returned array ends at XCB_NO_SYMBOL and is malloc'd, hence std::free; duplicate codes
    // are dropped.
    xcb_keycode_t* found = xcb_key_symbols_get_keycode(symbols, keySym);
    if (!found)
        return codes;
    for (xcb_keycode_t* code = found; *code != XCB_NO_SYMBOL; ++code) {
        if (!codes.contains(*code))
            codes << *code;
    }
    std::free(found);
    return codes;
}

// The modifier bit (Mod1..Mod5) that a lock key sets, found in the server's
// modifier map, since it differs between keyboard layouts.
quint16 ModifierMaskOf(xcb_connection_t* connection, xcb_key_symbols_t* symbols, quint32 keySym)
{
    const QList<quint8> lockCodes = KeyCodesOf(symbols, keySym);
    if (lockCodes.isEmpty())
        return 0;
    xcb_get_modifier_mapping_reply_t* reply =
        xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr);
    if (!reply)
        return 0;
    quint16 mask = 0;
    const xcb_keycode_t* map = xcb_get_modifier_mapping_keycodes(reply);
    const int perModifier = reply->keycodes_per_modifier;
    // The map holds eight rows (Shift, Lock, Control, Mod1 to Mod5) of keycodes_per_modifier codes
    // each; the first row holding a lock key gives the bit, e.g. NumLock found in row 4 yields 1
    // << 4, the Mod2 mask.
    for (int modifier = 0; modifier < 8 && !mask; ++modifier) {
        for (int i = 0; i < perModifier; ++i) {
            if (lockCodes.contains(map[modifier * perModifier + i])) {
                mask = quint16(1u << modifier);
                break;
            }
        }
    }
    std::free(reply);
    return mask;
}

// Only Alt (as Mod1), Control and Shift are translated; any other bit in modifiers is ignored.
quint16 XModifiers(quint32 modifiers)
{
    quint16 mask = 0;
    if (modifiers & HotkeyModifier::Alt)
        mask |= XCB_MOD_MASK_1;
    if (modifiers & HotkeyModifier::Control)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & HotkeyModifier::Shift)
        mask |= XCB_MOD_MASK_SHIFT;
    return mask;
}
} // namespace

GlobalHotkeys::GlobalHotkeys(QObject* parent) : HotkeySource(parent)
{
    // Without an X11 connection m_connection stays null, no filter is installed and every Register
    // returns false.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) {
        qCDebug(lcHotkeys) << "no X display: global hotkeys are off";
        return;
    }
    xcb_connection_t* connection = x11->connection();
    m_connection = connection;
    // Grabs go on the root window of the first screen.
    m_root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    KeySyms symbols(xcb_key_symbols_alloc(connection));
    m_numLockMask = ModifierMaskOf(connection, symbols.get(), kXkNumLock);
    m_scrollLockMask = ModifierMaskOf(connection, symbols.get(), kXkScrollLock);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

GlobalHotkeys::~GlobalHotkeys()
{
    if (!m_connection)
        return;
    QCoreApplication::instance()->removeNativeEventFilter(this);
    for (const Grab& grab : std::as_const(m_grabs))
        Ungrab(grab);
    xcb_flush(Connection(m_connection));
}

QList<quint16> GlobalHotkeys::LockCombinations() const
{
    // Starts from the empty mask and doubles the list for each lock bit that exists; the size is
    // taken before appending so new entries are not combined again. With all three locks known
    // this gives 8 masks, and a lock with mask 0 adds none.
    QList<quint16> combinations{0};
    for (quint16 lock : {quint16(XCB_MOD_MASK_LOCK), m_numLockMask, m_scrollLockMask}) {
        if (!lock)
            continue;
        const qsizetype count = combinations.size();
        for (qsizetype i = 0; i < count; ++i)
            combinations << quint16(combinations[i] | lock);
    }
    return combinations;
}

bool GlobalHotkeys::Register(int id, quint32 modifiers, quint32 virtualKey)
{
    // The old grab of id goes first, so a failed Register leaves id unregistered.
    Unregister(id);
    if (!m_connection)
        return false;
    const quint32 keySym = KeySymForVirtualKey(virtualKey);
    if (!keySym) {
        qCDebug(lcHotkeys) << "hotkey" << id << "not grabbed: virtual key" << virtualKey << "has no X key";
        return false;
    }
    xcb_connection_t* connection = Connection(m_connection);
    KeySyms symbols(xcb_key_symbols_alloc(connection));
    Grab grab;
    grab.keyCodes = KeyCodesOf(symbols.get(), keySym);
    grab.modifiers = XModifiers(modifiers);
    if (grab.keyCodes.isEmpty()) {
        qCDebug(lcHotkeys) << "hotkey" << id << "not grabbed: the keyboard has no key for" << virtualKey;
        return false;
    }

    // All grab requests are sent before any reply is awaited, e.g. 2 key codes times 8 lock masks
    // make 16 requests, then each checked cookie is waited on in turn.
    QList<xcb_void_cookie_t> cookies;
    for (quint8 keyCode : std::as_const(grab.keyCodes)) {
        for (quint16 locks : LockCombinations())
            cookies << xcb_grab_key_checked(connection, 1, m_root, grab.modifiers | locks, keyCode,
                                            XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    }
    bool refused = false;
    for (const xcb_void_cookie_t& cookie : std::as_const(cookies)) {
        if (xcb_generic_error_t* error = xcb_request_check(connection, cookie)) {
            refused = true;
            if (error->error_code != kBadAccess)
                qCDebug(lcHotkeys) << "hotkey" << id << "grab failed with X error" << error->error_code;
            std::free(error);
        }
    }
    if (refused) {
        // Half a hotkey (some lock states only) would puzzle the player more than none.
        Ungrab(grab);
        xcb_flush(connection);
        qCDebug(lcHotkeys) << "hotkey" << id << "refused: another program holds virtual key" << virtualKey
                           << "with modifiers" << modifiers;
        return false;
    }
    // Stored only when every combination was granted.
    m_grabs.insert(id, grab);
    qCDebug(lcHotkeys) << "hotkey" << id << "grabbed: virtual key" << virtualKey << "modifiers" << modifiers;
    return true;
}

void GlobalHotkeys::Unregister(int id)
{
    const auto found = m_grabs.constFind(id);
    if (found == m_grabs.cend())
        return;
    Ungrab(*found);
    m_grabs.erase(found);
    // Ungrab requests are unchecked and buffered; flushing sends them now.
    xcb_flush(Connection(m_connection));
    qCDebug(lcHotkeys) << "hotkey" << id << "released";
}

void GlobalHotkeys::Ungrab(const Grab& grab)
{
    for (quint8 keyCode : grab.keyCodes) {
        for (quint16 locks : LockCombinations())
            xcb_ungrab_key(Connection(m_connection), keyCode, m_root, grab.modifiers | locks);
    }
}

bool GlobalHotkeys::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t" || m_grabs.isEmpty())
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The high bit of response_type marks events sent through SendEvent; masking it lets those
    // presses match too.
    if ((event->response_type & ~0x80) != XCB_KEY_PRESS)
        return false;
    const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(event);
    // Passive grabs deliver presses to the root window, so others are not ours.
    if (press->event != m_root)
        return false;
    const quint16 ignored = XCB_MOD_MASK_LOCK | m_numLockMask | m_scrollLockMask;
    const quint16 relevant = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
    // Lock bits are removed and only Shift, Control and Mod1 are kept, so with NumLock on Mod2 a
    // state of 0x14 becomes 0x04 and matches a grab made with Control alone.
    const quint16 state = press->state & ~ignored & relevant;
    for (auto it = m_grabs.cbegin(); it != m_grabs.cend(); ++it) {
        if (it->modifiers == state && it->keyCodes.contains(press->detail)) {
            const int id = it.key();
            // Queued: the handler may change the grabs, and this runs inside
            // the platform's event dispatch.
            QMetaObject::invokeMethod(
                this, [this, id] { Q_EMIT Activated(id); }, Qt::QueuedConnection);
            // Returning true consumes the press, so Qt does not deliver it further.
            return true;
        }
    }
    return false;
}

// Letters map to the lowercase ASCII-valued symbols and digits are returned unchanged, e.g. a
// virtual key two above A gives 'a' + 2 = 'c'; function and keypad keys map by offset from the
// first code of their range.
quint32 GlobalHotkeys::KeySymForVirtualKey(quint32 virtualKey)
{
    using namespace VirtualKey;
    if (IsLetter(virtualKey))
        return 'a' + (virtualKey - A);
    if (IsDigit(virtualKey))
        return virtualKey;
    if (IsFunctionKey(virtualKey))
        return 0xffbe + (virtualKey - F1);
    // Ten consecutive codes from Numpad0 map onto ten consecutive symbols from 0xffb0.
    if (virtualKey >= Numpad0 && virtualKey <= Numpad0 + 9)
        return 0xffb0 + (virtualKey - Numpad0);
    switch (virtualKey) {
    case Backspace:
        return 0xff08;
    case Tab:
        return 0xff09;
    case Enter:
        return 0xff0d;
    case Escape:
        return 0xff1b;
    case Space:
        return 0x20;
    case PageUp:
        return 0xff55;
    case PageDown:
        return 0xff56;
    case End:
        return 0xff57;
    case Home:
        return 0xff50;
    case Left:
        return 0xff51;
    case Up:
        return 0xff52;
    case Right:
        return 0xff53;
    case Down:
        return 0xff54;
    case Insert:
        return 0xff63;
    case Delete:
        return 0xffff;
    case Multiply:
        return 0xffaa;
    case Add:
        return 0xffab;
    case Subtract:
        return 0xffad;
    case Decimal:
        return 0xffae;
    case Divide:
        return 0xffaf;
    case OemSemicolon:
        return ';';
    case OemPlus:
        return '=';
    case OemComma:
        return ',';
    case OemMinus:
        return '-';
    case OemPeriod:
        return '.';
    case OemSlash:
        return '/';
    case OemBackquote:
        return '`';
    case OemBracketLeft:
        return '[';
    case OemBackslash:
        return '\\';
    case OemBracketRight:
        return ']';
    case OemQuote:
        return '\'';
    // A virtual key with no entry here gives 0, which Register reports as a key with no X key.
    default:
        return 0;
    }
}
