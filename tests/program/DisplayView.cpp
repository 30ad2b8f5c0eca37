/*
 * Reads an X display through a private xcb connection. Each query sends one request, waits for its
 * reply and frees it, and turns a missing window or failed reply into an empty value. Atom lookups
 * in both directions are cached for the view's lifetime. Property is the one reader that Name,
 * ClassName, AtomNames and Numbers decode. Every public query reaches IsOpen, directly or through
 * Property, Children or Grab, so an unreachable display answers with zeros and empty lists.
 */
#include "DisplayView.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {
// xcb replies are allocated with malloc and must be freed by the caller; Reply frees them on every
// return path.
struct FreeDeleter
{
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;
} // namespace

DisplayView::DisplayView(const QString& display)
{
    m_connection = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    // On failure m_root stays 0, so IsOpen reports the view as closed; the destructor still
    // disconnects the connection object.
    if (xcb_connection_has_error(m_connection))
        return;
    // Only the first screen is used; its size clips Grab and is WorkArea's fallback.
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    m_root = screen->root;
    m_screen = QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels);
}

DisplayView::~DisplayView()
{
    xcb_disconnect(m_connection);
}

bool DisplayView::IsOpen() const
{
    return m_connection && !xcb_connection_has_error(m_connection) && m_root;
}

xcb_atom_t DisplayView::Atom(const char* name)
{
    const QByteArray key(name);
    // Names that failed to intern are cached as XCB_ATOM_NONE too, and Property then returns empty
    // for them.
    if (const auto it = m_atoms.constFind(key); it != m_atoms.cend())
        return it.value();
    // With only_if_exists 0, the server creates the atom when it is new instead of answering NONE.
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(key.size()), name), nullptr));
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    m_atoms.insert(key, atom);
    return atom;
}

QString DisplayView::AtomName(xcb_atom_t atom)
{
    if (const auto it = m_atomNames.constFind(atom); it != m_atomNames.cend())
        return it.value();
    Reply<xcb_get_atom_name_reply_t> reply(
        xcb_get_atom_name_reply(m_connection, xcb_get_atom_name(m_connection, atom), nullptr));
    if (!reply)
        return QString();
    const QString name =
        QString::fromLatin1(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()));
    m_atomNames.insert(atom, name);
    return name;
}

QByteArray DisplayView::Property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, int* format)
{
    if (format)
        *format = 0;
    if (!IsOpen() || !window || property == XCB_ATOM_NONE)
        return QByteArray();
    // The read starts at offset 0 with a length of 1<<20 four-byte units, so values up to 4 MiB
    // come back whole; delete is 0, so the property stays.
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, window, property, type, 0, 1 << 20), nullptr));
    // A NONE type means the window lacks the property. When the requested type does not match, the
    // reply carries the real type but no value, so the result is empty as well.
    if (!reply || reply->type == XCB_ATOM_NONE)
        return QByteArray();
    if (format)
        *format = reply->format;
    // The value's length in bytes, whatever its format.
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

QList<xcb_window_t> DisplayView::Children(xcb_window_t window)
{
    QList<xcb_window_t> children;
    if (!IsOpen())
        return children;
    Reply<xcb_query_tree_reply_t> reply(
        xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr));
    if (!reply)
        return children;
    const xcb_window_t* list = xcb_query_tree_children(reply.get());
    for (int i = 0; i < xcb_query_tree_children_length(reply.get()); ++i)
        children << list[i];
    return children;
}

QList<xcb_window_t> DisplayView::Descendants(xcb_window_t window)
{
    QList<xcb_window_t> found;
    // Breadth-first: each window's children queue behind its siblings, so the list runs level by
    // level.
    QList<xcb_window_t> pending = Children(window);
    while (!pending.isEmpty()) {
        const xcb_window_t next = pending.takeFirst();
        found << next;
        pending << Children(next);
    }
    return found;
}

QList<xcb_window_t> DisplayView::TopLevels()
{
    QList<xcb_window_t> windows = Children(m_root);
    // Managed clients that are not direct children of the root are added after the root's
    // children, without duplicates.
    const QList<quint32> managed = Numbers(m_root, "_NET_CLIENT_LIST");
    for (quint32 window : managed) {
        if (!windows.contains(window))
            windows << window;
    }
    // A window manager that lists no clients (weston's) keeps each in a frame of its own.
    if (managed.isEmpty() && !Numbers(m_root, "_NET_SUPPORTING_WM_CHECK").isEmpty()) {
        // With no client list but a window manager present, every child of each root child is
        // appended after the frames.
        for (xcb_window_t frame : Children(m_root))
            windows << Children(frame);
    }
    return windows;
}

bool DisplayView::Exists(xcb_window_t window)
{
    if (!IsOpen())
        return false;
    Reply<xcb_get_geometry_reply_t> reply(
        xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr));
    return reply != nullptr;
}

QRect DisplayView::Geometry(xcb_window_t window)
{
    if (!IsOpen())
        return QRect();
    Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr));
    Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
        m_connection, xcb_translate_coordinates(m_connection, window, m_root, 0, 0), nullptr));
    if (!geometry || !origin)
        return QRect();
    return QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
}

QMargins DisplayView::FrameExtents(xcb_window_t window)
{
    const QList<quint32> extents = Numbers(window, "_NET_FRAME_EXTENTS");
    // The property's order is left, right, top, bottom, while QMargins takes left, top, right,
    // bottom. For example, extents 2, 3, 20, 4 give QMargins(2, 20, 3, 4).
    if (extents.size() != 4)
        return QMargins();
    // left, right, top, bottom
    return QMargins(int(extents[0]), int(extents[2]), int(extents[1]), int(extents[3]));
}

QRect DisplayView::OuterGeometry(xcb_window_t window)
{
    const QRect inside = Geometry(window);
    // A null rectangle from a vanished window passes through instead of being grown by the
    // margins.
    return inside.isNull() ? inside : inside.marginsAdded(FrameExtents(window));
}

bool DisplayView::IsViewable(xcb_window_t window)
{
    if (!IsOpen())
        return false;
    Reply<xcb_get_window_attributes_reply_t> reply(xcb_get_window_attributes_reply(
        m_connection, xcb_get_window_attributes(m_connection, window), nullptr));
    return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

QString DisplayView::Name(xcb_window_t window)
{
    const QByteArray utf8 = Property(window, Atom("_NET_WM_NAME"), Atom("UTF8_STRING"));
    if (!utf8.isEmpty())
        return QString::fromUtf8(utf8);
    return QString::fromLatin1(Property(window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING));
}

QString DisplayView::ClassName(xcb_window_t window)
{
    // "instance\0class\0"
    const QList<QByteArray> parts = Property(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING).split('\0');
    // "a\0B\0" splits into "a", "B" and "", giving "B"; a value without a NUL yields one part and
    // an empty result.
    return parts.size() >= 2 ? QString::fromLatin1(parts[1]) : QString();
}

std::optional<QStringList> DisplayView::AtomNames(xcb_window_t window, const char* property)
{
    int format = 0;
    const QByteArray value = Property(window, Atom(property), XCB_ATOM_ATOM, &format);
    // A missing property gives format 0, and any format other than 32 yields nullopt rather than
    // an empty list.
    if (format != 32)
        return std::nullopt;
    QStringList names;
    for (qsizetype i = 0; i + 4 <= value.size(); i += 4) {
        xcb_atom_t atom;
        std::memcpy(&atom, value.constData() + i, 4);
        names << AtomName(atom);
    }
    return names;
}

QList<quint32> DisplayView::Numbers(xcb_window_t window, const char* property)
{
    int format = 0;
    // Any type is accepted and only the 32-bit format is checked, so CARDINAL, WINDOW and ATOM
    // values decode alike.
    const QByteArray value = Property(window, Atom(property), XCB_GET_PROPERTY_TYPE_ANY, &format);
    QList<quint32> numbers;
    if (format != 32)
        return numbers;
    for (qsizetype i = 0; i + 4 <= value.size(); i += 4) {
        quint32 number;
        std::memcpy(&number, value.constData() + i, 4);
        numbers << number;
    }
    return numbers;
}

std::optional<quint32> DisplayView::WmState(xcb_window_t window)
{
    const QList<quint32> state = Numbers(window, "WM_STATE");
    if (state.isEmpty())
        return std::nullopt;
    return state.first();
}

xcb_window_t DisplayView::SelectionOwner(const char* selection)
{
    if (!IsOpen())
        return 0;
    Reply<xcb_get_selection_owner_reply_t> reply(xcb_get_selection_owner_reply(
        m_connection, xcb_get_selection_owner(m_connection, Atom(selection)), nullptr));
    return reply ? reply->owner : 0;
}

xcb_window_t DisplayView::InputFocus()
{
    if (!IsOpen())
        return 0;
    Reply<xcb_get_input_focus_reply_t> reply(
        xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    return reply ? reply->focus : 0;
}

quint16 DisplayView::PointerState()
{
    if (!IsOpen())
        return 0;
    Reply<xcb_query_pointer_reply_t> reply(
        xcb_query_pointer_reply(m_connection, xcb_query_pointer(m_connection, m_root), nullptr));
    return reply ? reply->mask : 0;
}

QRect DisplayView::WorkArea()
{
    const QList<quint32> area = Numbers(m_root, "_NET_WORKAREA");
    // _NET_WORKAREA holds x, y, width and height for each desktop in turn, so the first four
    // numbers belong to the first desktop.
    if (area.size() >= 4)
        return QRect(int(area[0]), int(area[1]), int(area[2]), int(area[3]));
    return m_screen;
}

QImage DisplayView::Grab(const QRect& wanted)
{
    // Clipping keeps the request inside the root: wanted (-10, -10, 20, 20) on a 1920x1080 screen
    // becomes (0, 0, 10, 10).
    const QRect area = wanted.intersected(m_screen);
    if (!IsOpen() || area.isEmpty())
        return QImage();
    Reply<xcb_get_image_reply_t> reply(xcb_get_image_reply(
        m_connection,
        xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, static_cast<int16_t>(area.x()),
                      static_cast<int16_t>(area.y()), static_cast<uint16_t>(area.width()),
                      static_cast<uint16_t>(area.height()), ~0u),
        nullptr));
    // The private server runs at depth 24 with 32 bits a pixel: the bytes are
    // those of QImage::Format_RGB32 on this little-endian machine.
    const qsizetype rowBytes = qsizetype(area.width()) * 4;
    // A reply whose length is not width × height × 4 bytes is refused rather than misread.
    if (!reply || xcb_get_image_data_length(reply.get()) != rowBytes * area.height())
        return QImage();
    QImage image(area.size(), QImage::Format_RGB32);
    const uint8_t* data = xcb_get_image_data(reply.get());
    for (int y = 0; y < area.height(); ++y)
        std::memcpy(image.scanLine(y), data + y * rowBytes, size_t(rowBytes));
    return image;
}

QRgb DisplayView::Pixel(const QPoint& point)
{
    const QImage image = Grab(QRect(point, QSize(1, 1)));
    // Format_RGB32 reports alpha as 0xff, so the mask leaves 0xRRGGBB; a failed grab gives 0, the
    // same value as black.
    return image.isNull() ? QRgb(0) : image.pixel(0, 0) & 0xffffff;
}
