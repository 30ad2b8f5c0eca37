#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <functional>
#include <memory>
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
// The view may go while the script runs (a window that closes on a page event).
inline bool ClickElement(QWebEngineView* view, const QString& id)
{
    const QPointer<QWebEngineView> guard(view);
    const QVariantList centre =
        RunScript(view->page(),
                  QStringLiteral("(function (e) { if (!e) return null; var r = e.getBoundingClientRect();"
                                 " return [r.left + r.width / 2, r.top + r.height / 2]; })"
                                 "(document.getElementById('%1'))")
                      .arg(id))
            .toList();
    QWidget* input = guard ? guard->focusProxy() : nullptr;
    if (centre.size() != 2 || !input)
        return false;
    QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(centre[0].toInt(), centre[1].toInt()));
    return true;
}

// Answers the next modal message box; records what it showed. It polls from
// the event loop, so it answers a box run modally from any depth.
class MessageBoxAnswer
{
public:
    void Arm(QMessageBox::StandardButton answer)
    {
        auto* poll = new QTimer;
        const QDeadlineTimer deadline(kTimeoutMs);
        const std::shared_ptr<Record> seen = m_seen;
        QObject::connect(poll, &QTimer::timeout, poll, [seen, poll, answer, deadline] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) {
                if (deadline.hasExpired())
                    poll->deleteLater();
                return;
            }
            poll->deleteLater();
            *seen = {true, box->windowTitle(), box->text()};
            box->button(answer)->click();
        });
        poll->start(20);
    }

    bool Seen() const { return m_seen->seen; }
    QString Title() const { return m_seen->title; }
    QString Text() const { return m_seen->text; }

private:
    struct Record
    {
        bool seen = false;
        QString title, text;
    };
    std::shared_ptr<Record> m_seen = std::make_shared<Record>();
};
} // namespace WebTest
