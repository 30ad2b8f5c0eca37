#include "controls/WindowCentring.h"

#include "app/ClientSlot.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {
// What the window manager did with the window is known a moment after the map.
constexpr int kMappedCheckMs = 100;
// A busy window manager may place the window later still: moves it makes in
// this time are undone, a few at most, so that no placement policy is fought
// for long. The time counts from the moment the window is on the screen as
// this program learns it, not from the show: on a loaded machine the program
// may hear of the window manager's placement seconds after asking for the map.
constexpr int kSettleMs = 2000;
constexpr int kMaxRecentres = 5;
constexpr int kCentredSlack = 2;
constexpr int kCascadeStep = 32;

QRect AreaToCentreOn(const QWidget* window)
{
    if (const QWidget* parent = window->parentWidget())
        return parent->window()->frameGeometry();
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// Where the window's frame goes: centred on the area, and from the second
// client on a step further down and right per client, so that the clients'
// windows stand beside one another rather than one exactly over the other.
QPoint Place(const QWidget* window, const QRect& area)
{
    const QSize frame = window->frameGeometry().size();
    const QPoint centred(area.left() + (area.width() - frame.width()) / 2,
                         area.top() + (area.height() - frame.height()) / 2);
    const int step = kCascadeStep * (ClientSlot::Number() - 1);
    // Past the area's edge the cascade starts again at the centred place.
    const int roomX = qMax(1, area.right() + 1 - frame.width() - centred.x() + 1);
    const int roomY = qMax(1, area.bottom() + 1 - frame.height() - centred.y() + 1);
    return centred + QPoint(step % roomX, step % roomY);
}

bool IsCentred(const QWidget* window)
{
    const QRect area = AreaToCentreOn(window);
    if (area.isEmpty())
        return true;
    const QPoint offset = window->frameGeometry().topLeft() - Place(window, area);
    return qAbs(offset.x()) <= kCentredSlack && qAbs(offset.y()) <= kCentredSlack;
}

void Centre(QWidget* window)
{
    const QRect area = AreaToCentreOn(window);
    if (area.isEmpty())
        return;
    // A window's position is its frame's: move() places the frame.
    window->move(Place(window, area));
}

class Centring : public QObject
{
public:
    explicit Centring(QWidget* window) : QObject(window), m_window(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_handle && event->type() == QEvent::Expose && m_waitingForScreen &&
            m_handle->isExposed())
            OnScreen();
        if (watched != m_window)
            return false;
        switch (event->type()) {
        case QEvent::Show:
            // Not when the window comes back from the taskbar: the player may have moved it.
            if (!event->spontaneous())
                StartCentring();
            break;
        case QEvent::Move:
            // The window manager placed it by a policy of its own meanwhile.
            if (IsSettling() && m_recentres < kMaxRecentres && !IsCentred(m_window)) {
                ++m_recentres;
                QTimer::singleShot(0, this, [this] { Centre(m_window); });
            }
            break;
        case QEvent::MouseButtonPress:
            // The player takes the window: it goes where the player puts it.
            m_settling.invalidate();
            m_waitingForScreen = false;
            break;
        default:
            break;
        }
        return false;
    }

private:
    void StartCentring()
    {
        Centre(m_window);
        m_settling.invalidate();
        m_waitingForScreen = true;
        m_recentres = 0;
        if (QWindow* handle = m_window->windowHandle(); handle && handle != m_handle) {
            m_handle = handle;
            handle->installEventFilter(this);
        }
    }

    void OnScreen()
    {
        m_waitingForScreen = false;
        m_settling.start();
        // Once more after the map: the window manager may have framed the
        // window, or placed it by a policy of its own.
        QTimer::singleShot(kMappedCheckMs, this, [this] {
            if (m_window->isVisible() && IsSettling())
                Centre(m_window);
        });
    }

    bool IsSettling() const
    {
        return m_waitingForScreen || (m_settling.isValid() && m_settling.elapsed() < kSettleMs);
    }

    QWidget* m_window;
    QPointer<QWindow> m_handle;
    QElapsedTimer m_settling;
    bool m_waitingForScreen = false;
    int m_recentres = 0;
};
} // namespace

void CentreWhenShown(QWidget* window)
{
    window->installEventFilter(new Centring(window));
}
