#include "controls/WindowCentring.h"

#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace {
// What the window manager did with the window is known a moment after the map.
constexpr int kMappedCheckMs = 100;

QRect AreaToCentreOn(const QWidget* window)
{
    if (const QWidget* parent = window->parentWidget())
        return parent->window()->frameGeometry();
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void Centre(QWidget* window)
{
    const QRect area = AreaToCentreOn(window);
    if (area.isEmpty())
        return;
    // A window's position is its frame's: move() places the frame.
    const QSize frame = window->frameGeometry().size();
    window->move(area.left() + (area.width() - frame.width()) / 2,
                 area.top() + (area.height() - frame.height()) / 2);
}

class Centring : public QObject
{
public:
    explicit Centring(QWidget* window) : QObject(window), m_window(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Not when the window comes back from the taskbar: the player may have moved it.
        if (watched == m_window && event->type() == QEvent::Show && !event->spontaneous()) {
            Centre(m_window);
            // Once more after the map: the window manager may have framed the
            // window, or placed it by a policy of its own.
            QTimer::singleShot(kMappedCheckMs, this, [this] {
                if (m_window->isVisible())
                    Centre(m_window);
            });
        }
        return false;
    }

private:
    QWidget* m_window;
};
} // namespace

void CentreWhenShown(QWidget* window)
{
    window->installEventFilter(new Centring(window));
}
