#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QMargins>
#include <QRect>
#include <QString>
#include <QStringList>

#include <optional>
#include <xcb/xcb.h>

// What a player can see on one X display, read through a connection of the
// test's own: the windows, their places and properties, the screen's pixels.
// It never sends input and never changes a window.
class DisplayView
{
public:
    // ":7"
    explicit DisplayView(const QString& display);
    ~DisplayView();
    DisplayView(const DisplayView&) = delete;
    DisplayView& operator=(const DisplayView&) = delete;

    bool IsOpen() const;
    xcb_window_t Root() const { return m_root; }
    QRect ScreenRect() const { return m_screen; }

    // The root's children and the windows the window manager manages
    // (_NET_CLIENT_LIST, or the frames' children where it lists none), which
    // it keeps inside frames of its own.
    QList<xcb_window_t> TopLevels();
    QList<xcb_window_t> Children(xcb_window_t window);
    QList<xcb_window_t> Descendants(xcb_window_t window);

    bool Exists(xcb_window_t window);
    // The window's inside in root coordinates; empty when the window is gone.
    QRect Geometry(xcb_window_t window);
    // Geometry() grown by the decorations the window manager puts around it
    // (_NET_FRAME_EXTENTS): the rectangle a player sees.
    QRect OuterGeometry(xcb_window_t window);
    QMargins FrameExtents(xcb_window_t window);
    bool IsViewable(xcb_window_t window);

    // _NET_WM_NAME, else WM_NAME.
    QString Name(xcb_window_t window);
    // The class half of WM_CLASS ("velquin"), empty when unset.
    QString ClassName(xcb_window_t window);
    // Names of the atoms in an ATOM list property ("_NET_WM_STATE_MODAL"),
    // nullopt when the window lacks the property.
    std::optional<QStringList> AtomNames(xcb_window_t window, const char* property);
    // A CARDINAL or WINDOW list property, empty when unset.
    QList<quint32> Numbers(xcb_window_t window, const char* property);
    // ICCCM WM_STATE: 0 withdrawn, 1 normal, 3 iconic; nullopt when unset.
    std::optional<quint32> WmState(xcb_window_t window);

    // The owner of an X selection ("_NET_SYSTEM_TRAY_S0"), 0 when none.
    xcb_window_t SelectionOwner(const char* selection);
    // The window with the keyboard focus (0 for none, 1 for pointer root).
    xcb_window_t InputFocus();
    // Modifier and button state of the core pointer (XCB_MOD_MASK_...).
    quint16 PointerState();
    // The first work area the window manager announces, else the whole screen.
    QRect WorkArea();

    // The screen's pixels in `area` (clipped to the screen), as a player sees them.
    QImage Grab(const QRect& area);
    QRgb Pixel(const QPoint& point);

private:
    xcb_atom_t Atom(const char* name);
    QString AtomName(xcb_atom_t atom);
    QByteArray Property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, int* format = nullptr);

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    QRect m_screen;
    QHash<QByteArray, xcb_atom_t> m_atoms;
    QHash<xcb_atom_t, QString> m_atomNames;
};
