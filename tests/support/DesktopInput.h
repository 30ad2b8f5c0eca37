#pragma once

#include <QApplication>
#include <QPoint>
#include <QProcess>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

// Real pointer and keyboard input through the X server (xdotool), and answers
// to modal windows that open while a test waits inside someone's event loop.
namespace DesktopInput {
inline bool Xdo(const QStringList& args)
{
    return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
}

inline bool MoveTo(const QPoint& p)
{
    return Xdo({"mousemove", "--sync", QString::number(p.x()), QString::number(p.y())});
}

inline bool ButtonDown()
{
    return Xdo({"mousedown", "1"});
}

inline bool ButtonUp()
{
    return Xdo({"mouseup", "1"});
}

inline bool DoubleClick()
{
    return Xdo({"click", "--repeat", "2", "--delay", "60", "1"});
}

inline bool Key(const QString& name)
{
    return Xdo({"key", name});
}

// Runs `answer` once on the first visible top-level widget of type T, from a
// timer, so it also works while a modal loop holds the test's own call.
// Destroying the returned timer stops the watch.
template <typename T> std::unique_ptr<QTimer> WhenShown(std::function<void(T*)> answer)
{
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(50);
    QTimer* raw = timer.get();
    QObject::connect(raw, &QTimer::timeout, raw, [raw, answer] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (T* found = qobject_cast<T*>(w); found && found->isVisible()) {
                raw->stop();
                answer(found);
                return;
            }
        }
    });
    timer->start();
    return timer;
}
} // namespace DesktopInput
