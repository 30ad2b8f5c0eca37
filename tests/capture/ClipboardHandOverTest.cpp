#include "ClipboardPicture.h"

#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {
constexpr int kWaitMs = 15000;

// A clipboard manager as desktops run one: it owns CLIPBOARD_MANAGER and, when
// a program that owns the clipboard ends and asks it to save the clipboard
// (SAVE_TARGETS), fetches the picture from that program before it goes.
class ClipboardManager
{
public:
    ClipboardManager()
    {
        m_conn = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_conn))
            return;
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data;
        m_window = xcb_generate_id(m_conn);
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(m_conn, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, XCB_CW_EVENT_MASK, &events);
        m_manager = Atom("CLIPBOARD_MANAGER");
        m_saveTargets = Atom("SAVE_TARGETS");
        m_clipboard = Atom("CLIPBOARD");
        m_png = Atom("image/png");
        m_keep = Atom("VELQUIN_KEPT");
        xcb_set_selection_owner(m_conn, m_window, m_manager, XCB_CURRENT_TIME);
        xcb_flush(m_conn);
    }
    ~ClipboardManager()
    {
        if (m_conn)
            xcb_disconnect(m_conn);
    }

    bool Owns()
    {
        auto* reply =
            xcb_get_selection_owner_reply(m_conn, xcb_get_selection_owner(m_conn, m_manager), nullptr);
        const bool owns = reply && reply->owner == m_window;
        std::free(reply);
        return owns;
    }

    // Serves one save request; the PNG bytes kept, empty when none came.
    QByteArray KeepOnExit(int timeoutMs)
    {
        xcb_selection_request_event_t request{};
        if (!Wait(XCB_SELECTION_REQUEST, timeoutMs, &request, sizeof request) ||
            request.target != m_saveTargets)
            return {};
        xcb_convert_selection(m_conn, m_window, m_clipboard, m_png, m_keep, request.time);
        xcb_flush(m_conn);
        QByteArray png;
        xcb_selection_notify_event_t notify{};
        if (Wait(XCB_SELECTION_NOTIFY, timeoutMs, &notify, sizeof notify) && notify.property != XCB_NONE) {
            auto* reply = xcb_get_property_reply(
                m_conn, xcb_get_property(m_conn, 1, m_window, m_keep, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 24),
                nullptr);
            if (reply && reply->type == m_png)
                png = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                                 xcb_get_property_value_length(reply));
            std::free(reply);
        }
        // Done: the ending program may go.
        xcb_selection_notify_event_t done{};
        done.response_type = XCB_SELECTION_NOTIFY;
        done.time = request.time;
        done.requestor = request.requestor;
        done.selection = request.selection;
        done.target = request.target;
        done.property = request.property;
        xcb_send_event(m_conn, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&done));
        xcb_flush(m_conn);
        return png;
    }

private:
    xcb_atom_t Atom(const char* name)
    {
        auto* reply =
            xcb_intern_atom_reply(m_conn, xcb_intern_atom(m_conn, 0, std::strlen(name), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
        std::free(reply);
        return atom;
    }

    // Waits for an event of `type`, keeping the Qt side of the test responsive.
    bool Wait(uint8_t type, int timeoutMs, void* out, size_t size)
    {
        bool found = false;
        return QTest::qWaitFor(
            [&] {
                while (xcb_generic_event_t* event = xcb_poll_for_event(m_conn)) {
                    if ((event->response_type & 0x7f) == type && !found) {
                        std::memcpy(out, event, size);
                        found = true;
                    }
                    std::free(event);
                }
                return found;
            },
            timeoutMs);
    }

    xcb_connection_t* m_conn = nullptr;
    xcb_window_t m_window = XCB_NONE;
    xcb_atom_t m_manager = XCB_NONE;
    xcb_atom_t m_saveTargets = XCB_NONE;
    xcb_atom_t m_clipboard = XCB_NONE;
    xcb_atom_t m_png = XCB_NONE;
    xcb_atom_t m_keep = XCB_NONE;
};
} // namespace

// The client ends by returning from main; a capture on the clipboard then goes
// to the desktop's clipboard manager, so it can still be pasted afterwards.
TEST(ClipboardHandOver, ACaptureOutlivesTheProgramWhenAClipboardManagerRuns)
{
    ClipboardManager manager;
    ASSERT_TRUE(manager.Owns());
    QProcess owner;
    owner.start(QStringLiteral(VELQUIN_BINARY_DIR "/tests/capture/capture-clipboard-owner"));
    ASSERT_TRUE(owner.waitForStarted());
    const QByteArray png = manager.KeepOnExit(kWaitMs);
    EXPECT_TRUE(QTest::qWaitFor([&] { return owner.state() == QProcess::NotRunning; }, kWaitMs));
    EXPECT_EQ(owner.exitCode(), 0);
    const QImage kept = QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(kept.size(), QSize(39, 31));
    EXPECT_EQ(kept, ClipboardPicture());
}
