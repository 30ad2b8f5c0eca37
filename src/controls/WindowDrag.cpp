#include "controls/WindowDrag.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

void WindowDrag::Press(const QWidget& window, const QMouseEvent& event)
{
    if (event.button() == Qt::LeftButton)
        m_press = Start{event.globalPosition().toPoint(), window.window()->pos()};
}

bool WindowDrag::Move(QWidget& window, const QMouseEvent& event)
{
    if (!m_press || !(event.buttons() & Qt::LeftButton)) {
        m_press.reset();
        return false;
    }
    const QPoint travelled = event.globalPosition().toPoint() - m_press->pointer;
    if (!m_press->moving && travelled.manhattanLength() < QApplication::startDragDistance())
        return false;
    m_press->moving = true;
    window.window()->move(m_press->window + travelled);
    return true;
}
