/*
 * Checks global hotkeys grabbed on the X server, using xdotool to send presses. It covers how
 * virtual key codes map to X keysyms, and that a registered id arrives through Activated with Num
 * Lock or Caps Lock on but only with exactly its modifiers. OtherClient opens a second xcb
 * connection to hold a competing grab, so the tests can show that a held key is refused and that
 * the object's grabs end when it is destroyed.
 */
#include "platform/GlobalHotkeys.h"
#include "settings/CHotkeyCodec.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>

namespace {
// The longest wait for a signal caused by an X event.
constexpr int kWaitMs = 10000;

bool Xdotool(const QStringList& arguments)
{
    // execute() returns the tool's exit code, or a negative value when it cannot run, so only a
    // clean run counts as true.
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

// A second X client, holding a key grab of its own.
class OtherClient
{
public:
    OtherClient() : m_connection(xcb_connect(nullptr, nullptr))
    {
        // Grabs are placed on the root window of the connection's first screen.
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    }
    // Disconnecting ends this client, and the X server drops its grabs with it; the refusal test
    // relies on that.
    ~OtherClient() { xcb_disconnect(m_connection); }

    bool GrabKey(quint32 keySym, quint16 modifiers)
    {
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(m_connection);
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keySym);
        // Only the first keycode for the keysym is grabbed; a keysym with no keycode gives false.
        bool ok = codes && codes[0] != XCB_NO_SYMBOL;
        if (ok) {
            // A checked request, so a grab another client already holds comes back as an error
            // here instead of arriving later as an event.
            xcb_generic_error_t* error = xcb_request_check(
                m_connection, xcb_grab_key_checked(m_connection, 1, m_root, modifiers, codes[0],
                                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
            ok = !error;
            std::free(error);
        }
        std::free(codes);
        xcb_key_symbols_free(symbols);
        return ok;
    }

private:
    xcb_connection_t* m_connection;
    xcb_window_t m_root = 0;
};
} // namespace

TEST(GlobalHotkeysTest, VirtualKeysMapToXKeys)
{
    const struct
    {
        quint32 virtualKey;
        quint32 keySym;
    } cases[] = {
        {VirtualKey::F10, 0xffc7},
        {VirtualKey::A, 'a'},
        {VirtualKey::Digit0, '0'},
        {VirtualKey::Numpad0 + 5, 0xffb5},
        {VirtualKey::OemQuote, '\''},
        {VirtualKey::Delete, 0xffff},
        {0, 0},
        {VirtualKey::Shift, 0},
        {255, 0},
    };
    // The keys 0, Shift and 255 have no keysym, and each maps to 0.
    for (const auto& c : cases)
        EXPECT_EQ(GlobalHotkeys::KeySymForVirtualKey(c.virtualKey), c.keySym) << c.virtualKey;
}

// A press reaches the program whatever window has the focus and whichever
// lock lights are on; modifiers must match exactly.
TEST(GlobalHotkeysTest, PressesArriveWithAndWithoutLockKeys)
{
    GlobalHotkeys hotkeys;
    // F1 + 7 is the key xdotool calls F8.
    ASSERT_TRUE(hotkeys.Register(7, HotkeyModifier::Control | HotkeyModifier::Shift, VirtualKey::F1 + 7));
    QSignalSpy activated(&hotkeys, &GlobalHotkeys::Activated);

    ASSERT_TRUE(Xdotool({"key", "ctrl+shift+F8"}));
    ASSERT_TRUE(activated.wait(kWaitMs));
    EXPECT_EQ(activated.takeFirst().value(0).toInt(), 7);

    // Each lock is switched on, the hotkey is pressed, then the lock is switched off again, so
    // later steps start with both locks off.
    for (const char* lock : {"Num_Lock", "Caps_Lock"}) {
        ASSERT_TRUE(Xdotool({"key", lock}));
        ASSERT_TRUE(Xdotool({"key", "ctrl+shift+F8"}));
        EXPECT_TRUE(activated.wait(kWaitMs)) << "with " << lock << " on";
        activated.clear();
        ASSERT_TRUE(Xdotool({"key", lock}));
    }

    ASSERT_TRUE(Xdotool({"key", "ctrl+F8"}));
    ASSERT_TRUE(Xdotool({"key", "F8"}));
    // Ctrl alone and no modifier at all must both go unreported.
    EXPECT_FALSE(activated.wait(500)) << "other modifiers are not this hotkey";

    hotkeys.Unregister(7);
    EXPECT_FALSE(hotkeys.IsRegistered(7));
    ASSERT_TRUE(Xdotool({"key", "ctrl+shift+F8"}));
    EXPECT_FALSE(activated.wait(500));
}

// A key another program holds is refused, not fatal; once it lets go the key can be had.
TEST(GlobalHotkeysTest, AGrabHeldByAnotherClientIsRefused)
{
    // Held in a unique_ptr so the connection can be dropped in the middle of the test.
    auto other = std::make_unique<OtherClient>();
    ASSERT_TRUE(other->GrabKey(0xffc9 /* F12 */, 0));
    GlobalHotkeys hotkeys;
    EXPECT_FALSE(hotkeys.Register(3, 0, VirtualKey::F12));
    EXPECT_FALSE(hotkeys.IsRegistered(3));
    // F12 - 1 is a different key, so registering it succeeds.
    EXPECT_TRUE(hotkeys.Register(4, 0, VirtualKey::F12 - 1)) << "other keys are unaffected";

    other.reset();
    // Retried, because the X server frees the old grab only after it has handled the disconnect.
    EXPECT_TRUE(QTest::qWaitFor([&] { return hotkeys.Register(3, 0, VirtualKey::F12); }, kWaitMs));

    EXPECT_FALSE(hotkeys.Register(5, 0, 0)) << "no key";
}

// The grabs go with the object, so another program can take the key afterwards.
TEST(GlobalHotkeysTest, GrabsEndWithTheObject)
{
    {
        GlobalHotkeys hotkeys;
        // The object ends with this block, and its grabs end with it.
        ASSERT_TRUE(hotkeys.Register(2, HotkeyModifier::Alt, VirtualKey::F1 + 8));
    }
    OtherClient other;
    // The grab succeeds only if the same key and modifier were released.
    EXPECT_TRUE(other.GrabKey(0xffc6 /* F9 */, XCB_MOD_MASK_1));
}
