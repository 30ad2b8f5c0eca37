#pragma once

#include <QObject>
#include <QPoint>

#include <optional>

class QMouseEvent;
class QWidget;

// Drags a skinned window by its bare points, as a caption would: the window
// moves itself with the held pointer once it has gone past the drag
// distance. The window manager's own move is not asked for: asked for after
// a quick click's release, it follows the pointer until the next click
// (openbox does), and it may start from where the pointer last was in
// another of the window's widgets.
class WindowDrag : public QObject
{
public:
    // Watches the window's own mouse events, those of its bare points.
    explicit WindowDrag(QWidget* window);

    // Any other mouse event that should drag the window (a band over its controls).
    void Follow(const QMouseEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Start
    {
        QPoint pointer;
        QPoint window;
        bool moving = false;
    };

    void Move(const QMouseEvent& event);

    QWidget* m_window;
    std::optional<Start> m_press;
};
