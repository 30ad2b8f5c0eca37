#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <functional>
#include <optional>

// Small helpers for window tests with real web pages.
namespace WebTest {
inline constexpr int kTimeoutMs = 20000;

inline bool WaitFor(const std::function<bool()>& condition, int timeoutMs = kTimeoutMs)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

// Runs `script` in the page's own world and waits for its value.
inline QVariant RunScript(QWebEnginePage* page, const QString& script)
{
    std::optional<QVariant> value;
    page->runJavaScript(script, [&](const QVariant& v) { value = v; });
    if (!WaitFor([&] { return value.has_value(); }))
        return QVariant();
    return *value;
}

// A real mouse click in the middle of the element with this id; false when
// the page has no such element in sight.
inline bool ClickElement(QWebEngineView* view, const QString& id)
{
    const QVariantList centre =
        RunScript(view->page(),
                  QStringLiteral("(function (e) { if (!e) return null; var r = e.getBoundingClientRect();"
                                 " return [r.left + r.width / 2, r.top + r.height / 2]; })"
                                 "(document.getElementById('%1'))")
                      .arg(id))
            .toList();
    QWidget* input = view->focusProxy();
    if (centre.size() != 2 || !input)
        return false;
    QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(centre[0].toInt(), centre[1].toInt()));
    return true;
}

// Answers the next modal message box from a timer; records what it showed.
struct MessageBoxAnswer
{
    QString title, text;
    bool seen = false;

    void Arm(QMessageBox::StandardButton answer)
    {
        QTimer::singleShot(0, [this, answer] {
            QMessageBox* box = nullptr;
            if (!WaitFor(
                    [&] { return (box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())); }))
                return;
            seen = true;
            title = box->windowTitle();
            text = box->text();
            box->button(answer)->click();
        });
    }
};
} // namespace WebTest
