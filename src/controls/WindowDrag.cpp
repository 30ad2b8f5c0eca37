/*
 * Moves a window with the held left button: a press records the pointer and window positions, each
 * move places the window at its start plus the pointer's travel, and a release ends it.
 */
#include "controls/WindowDrag.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

WindowDrag::WindowDrag(QWidget* window) : QObject(window), m_window(window)
{
    window->installEventFilter(this);
}

bool WindowDrag::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        if (watched == m_window)
            Follow(*static_cast<QMouseEvent*>(event));
        break;
    default:
        break;
    }
    // False, so the window itself still receives each mouse event.
    return false;
}

void WindowDrag::Follow(const QMouseEvent& event)
{
    switch (event.type()) {
    case QEvent::MouseButtonPress:
        if (event.button() == Qt::LeftButton)
            m_press = Start{event.globalPosition().toPoint(), m_window->pos()};
        break;
    case QEvent::MouseMove:
        Move(event);
        break;
    default:
        m_press.reset();
        break;
    }
}

void WindowDrag::Move(const QMouseEvent& event)
{
    if (!m_press || !(event.buttons() & Qt::LeftButton)) {
        m_press.reset();
        return;
    }
    const QPoint travelled = event.globalPosition().toPoint() - m_press->pointer;
    // A travel of 3 right and 2 down (length 5) leaves the window still while under the drag
    // distance; once moving, every step follows.
    if (!m_press->moving && travelled.manhattanLength() < QApplication::startDragDistance())
        return;
    m_press->moving = true;
    m_window->move(m_press->window + travelled);
}
