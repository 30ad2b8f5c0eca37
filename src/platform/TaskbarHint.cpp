/*
 * Sets the EWMH skip-taskbar and skip-pager states on a window's X11 state property, either
 * directly or from a show-event filter that does so only while the window has a parent. The
 * property is read first, so states already present are kept and only missing ones are appended.
 * When Qt is not running on X11, or an atom cannot be had, nothing is changed.
 */
#include "platform/TaskbarHint.h"

#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {
xcb_atom_t Atom(xcb_connection_t* connection, const char* name)
{
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, std::strlen(name), name);
    // xcb allocates replies with malloc, so they are released with free; a failed request gives no
    // reply and thus XCB_ATOM_NONE.
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

class OwnedWindowHint : public QObject
{
public:
    // Parented to the window, so the filter is deleted along with it.
    explicit OwnedWindowHint(QWidget* window) : QObject(window), m_window(window) {}

protected:
    // The show event comes before the window is mapped, when the window
    // manager reads the hint.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && event->type() == QEvent::Show && m_window->parentWidget())
            KeepOffTaskbar(m_window);
        // Never filters the event out; Qt still handles the show.
        return false;
    }

private:
    QWidget* m_window;
};
} // namespace

void KeepOffTaskbarWhenOwned(QWidget* window)
{
    window->installEventFilter(new OwnedWindowHint(window));
}

void KeepOffTaskbar(QWidget* window)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t* connection = x11->connection();
    const xcb_atom_t state = Atom(connection, "_NET_WM_STATE");
    const xcb_atom_t skip[] = {Atom(connection, "_NET_WM_STATE_SKIP_TASKBAR"),
                               Atom(connection, "_NET_WM_STATE_SKIP_PAGER")};
    if (state == XCB_ATOM_NONE || skip[0] == XCB_ATOM_NONE || skip[1] == XCB_ATOM_NONE)
        return;
    // Window managers drop the state of a withdrawn window, so it is written
    // again before each show; Qt merges its own states into it when it maps.
    const auto window_ = xcb_window_t(window->winId());
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(connection, 0, window_, state, XCB_ATOM_ATOM, 0, 32);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection, cookie, nullptr), &std::free);
    std::vector<xcb_atom_t> atoms;
    if (reply && reply->format == 32) {
        const auto* present = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
        // The value length is in bytes, hence the division by the atom size.
        atoms.assign(present, present + xcb_get_property_value_length(reply.get()) / sizeof(xcb_atom_t));
    }
    for (xcb_atom_t atom : skip) {
        if (std::find(atoms.begin(), atoms.end(), atom) == atoms.end())
            atoms.push_back(atom);
    }
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window_, state, XCB_ATOM_ATOM, 32,
                        quint32(atoms.size()), atoms.data());
    xcb_flush(connection);
}
