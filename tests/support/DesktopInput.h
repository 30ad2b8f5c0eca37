#pragma once

#include <QApplication>
#include <QCursor>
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
// An xdotool call that never outlives its deadline: some of its waits
// ("--sync" on a move to where the pointer already is) never end.
inline bool Xdo(const QStringList& args, int timeoutMs = 10000)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), args);
    if (!xdotool.waitForFinished(timeoutMs)) {
        xdotool.kill();
        xdotool.waitForFinished();
        return false;
    }
    return xdotool.exitStatus() == QProcess::NormalExit && xdotool.exitCode() == 0;
}

// Moves the pointer and waits until the X server has it there.
inline bool MoveTo(const QPoint& p)
{
    if (!Xdo({"mousemove", QString::number(p.x()), QString::number(p.y())}))
        return false;
    return QTest::qWaitFor([&] { return QCursor::pos() == p; }, 5000);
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
