/*
 * Connects on construction, disconnects on destruction; IsOpen reports whether the connection has
 * no error.
 */
#include "platform/XDisplay.h"

#include <xcb/xcb.h>

XDisplayHold::XDisplayHold() : m_connection(xcb_connect(nullptr, nullptr)) {}

XDisplayHold::~XDisplayHold()
{
    xcb_disconnect(m_connection);
}

bool XDisplayHold::IsOpen() const
{
    return xcb_connection_has_error(m_connection) == 0;
}
