#pragma once

struct xcb_connection_t;

// A connection to the X server that $DISPLAY names, held until Qt has opened its
// own. Qt ends the process with an abort when it cannot connect, so the client
// asks first; and an X server resets when its last client leaves, so closing
// this probe before Qt connects could make the very server it found go away.
class XDisplayHold
{
public:
    XDisplayHold();
    ~XDisplayHold();
    XDisplayHold(const XDisplayHold&) = delete;
    XDisplayHold& operator=(const XDisplayHold&) = delete;

    bool IsOpen() const;

private:
    xcb_connection_t* m_connection;
};
