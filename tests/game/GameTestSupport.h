#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QMutex>
#include <QPoint>
#include <QSignalSpy>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <memory>

// Small waits and page probes shared by the game window's tests. Every wait
// is on a condition with a deadline.
namespace GameTestSupport {
constexpr int kPageTimeoutMs = 20000;

// The result of a script in the page's main world.
inline QVariant EvalJs(QWebEnginePage* page, const QString& script)
{
    struct State
    {
        QVariant result;
        bool done = false;
    };
    auto state = std::make_shared<State>();
    page->runJavaScript(script, [state](const QVariant& value) {
        state->result = value;
        state->done = true;
    });
    (void)QTest::qWaitFor([&] { return state->done; }, kPageTimeoutMs);
    return state->result;
}

inline bool WaitForScript(QWebEnginePage* page, const QString& condition)
{
    return QTest::qWaitFor([&] { return EvalJs(page, condition).toBool(); }, kPageTimeoutMs);
}

inline bool LoadAndWait(QWebEngineView& view, const QUrl& url)
{
    QSignalSpy finished(view.page(), &QWebEnginePage::loadFinished);
    view.load(url);
    return finished.wait(kPageTimeoutMs) && finished.last().value(0).toBool();
}

// Centre of the first element matching `selector`, in view coordinates.
inline QPoint ElementCentre(QWebEnginePage* page, const QString& selector)
{
    const QVariantList centre =
        EvalJs(page, QStringLiteral("(function () { var r = document.querySelector('%1')"
                                    ".getBoundingClientRect(); return [Math.round(r.left + r.width / 2),"
                                    " Math.round(r.top + r.height / 2)]; })()")
                         .arg(selector))
            .toList();
    return centre.size() == 2 ? QPoint(centre[0].toInt(), centre[1].toInt()) : QPoint(-1, -1);
}

// The widget that takes the page's mouse input, once the page has rendered.
inline QWidget* PageInputWidget(QWebEngineView& view)
{
    (void)QTest::qWaitFor([&] { return view.focusProxy() != nullptr; }, kPageTimeoutMs);
    return view.focusProxy();
}

inline int PageCount(QWebEnginePage* page, const QString& expression)
{
    return EvalJs(page, expression).toInt();
}

// Answers the next message box that shows, by clicking `answer`, and says
// through `seen` what its text was. Polls from the event loop, so it also
// answers boxes run modally.
inline void AnswerNextMessageBox(QMessageBox::StandardButton answer, QString* seen = nullptr)
{
    auto* poll = new QTimer;
    poll->setInterval(50);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer, seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        if (seen)
            *seen = box->text();
        poll->deleteLater();
        poll->stop();
        box->button(answer)->click();
    });
    poll->start();
}

// Collects the messages of one logging category while it lives.
class LogCapture
{
public:
    explicit LogCapture(const char* category) : m_category(category)
    {
        s_instance = this;
        m_previous = qInstallMessageHandler(&LogCapture::Handler);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        s_instance = nullptr;
    }

    QStringList Lines() const
    {
        QMutexLocker lock(&m_mutex);
        return m_lines;
    }
    QStringList LinesContaining(const QString& text) const { return Lines().filter(text); }

private:
    static void Handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        LogCapture* self = s_instance;
        if (self && context.category && qstrcmp(context.category, self->m_category) == 0) {
            QMutexLocker lock(&self->m_mutex);
            self->m_lines << message;
        }
        if (self && self->m_previous)
            self->m_previous(type, context, message);
    }

    inline static LogCapture* s_instance = nullptr;
    const char* m_category;
    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_mutex;
    QStringList m_lines;
};
} // namespace GameTestSupport
