#pragma once

#include <QPoint>

#include <optional>

class QMouseEvent;
class QWidget;

// Drags a skinned window by a bare point, as a caption would. The window
// moves itself with the held pointer once it has gone past the drag
// distance. The window manager's own move is not asked for: asked for after
// a quick click's release, it follows the pointer until the next click
// (openbox does), and it may start from where the pointer last was in
// another of the window's widgets.
class WindowDrag
{
public:
    // A left press on `window` starts a possible drag.
    void Press(const QWidget& window, const QMouseEvent& event);
    // Follows the held pointer; true while the window is being dragged.
    bool Move(QWidget& window, const QMouseEvent& event);
    void Release() { m_press.reset(); }

private:
    struct Start
    {
        QPoint pointer;
        QPoint window;
        bool moving = false;
    };
    std::optional<Start> m_press;
};
