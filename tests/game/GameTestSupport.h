#pragma once

#include "app/ProgramEnd.h"
#include "controls/CTouchButton.h"
#include "game/CGameWnd.h"
#include "game/CMenbanDlg.h"
#include "game/CMenuMoreSetDlg.h"
#include "game/CMyHtmlView.h"
#include "game/GameCommands.h"
#include "game/GameHotkeys.h"
#include "game/GameTray.h"
#include "update/CacheCleaner.h"

#include <QAbstractButton>
#include <QApplication>
#include <QList>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QMutex>
#include <QPoint>
#include <QPushButton>
#include <QSignalSpy>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <functional>
#include <memory>

// Small waits, page probes and the game window's parts by name, shared by the
// game window's tests. Every wait is on a condition with a deadline.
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

// A message box while it shows: what it says and how it asks.
struct MessageBoxSeen
{
    bool seen = false;
    QString objectName;
    QString title;
    QString text;
    Qt::WindowModality modality = Qt::NonModal;
    QWidget* owner = nullptr;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

// Answers the next message box that shows while this lives, by `act`, once,
// and keeps what the box showed. It polls from the event loop, so it also
// answers a box run modally at any depth; it stops with its scope, so that a
// box that never came cannot leave it to answer another test's box.
class MessageBoxAnswer
{
public:
    explicit MessageBoxAnswer(std::function<void(QMessageBox&)> act) { Arm(std::move(act)); }
    explicit MessageBoxAnswer(QMessageBox::StandardButton answer) { Arm(answer); }
    MessageBoxAnswer(const MessageBoxAnswer&) = delete;
    MessageBoxAnswer& operator=(const MessageBoxAnswer&) = delete;

    // Answers the next box again, by clicking `answer`.
    void Arm(QMessageBox::StandardButton answer)
    {
        Arm([answer](QMessageBox& box) { box.button(answer)->click(); });
    }

    void Arm(std::function<void(QMessageBox&)> act)
    {
        m_seen = {};
        m_poll.disconnect();
        m_poll.setInterval(20);
        QObject::connect(&m_poll, &QTimer::timeout, &m_poll, [this, act = std::move(act)] {
            QMessageBox* box = nullptr;
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* found = qobject_cast<QMessageBox*>(widget); found && found->isVisible())
                    box = found;
            }
            if (!box)
                return;
            m_poll.stop();
            QPushButton* defaultButton = box->defaultButton();
            m_seen = {true,
                      box->objectName(),
                      box->windowTitle(),
                      box->text(),
                      box->windowModality(),
                      box->parentWidget(),
                      defaultButton ? box->standardButton(defaultButton) : QMessageBox::NoButton};
            act(*box);
        });
        m_poll.start();
    }

    const MessageBoxSeen& Seen() const { return m_seen; }

private:
    QTimer m_poll;
    MessageBoxSeen m_seen;
};

// Takes every request to end the program while it lives, instead of the end
// of the program, which would end the test's own loops.
class ProgramEndRecorder
{
public:
    ProgramEndRecorder()
    {
        ProgramEnd::SetHandler([this](int exitCode) { m_codes << exitCode; });
    }
    ~ProgramEndRecorder() { ProgramEnd::SetHandler({}); }
    ProgramEndRecorder(const ProgramEndRecorder&) = delete;
    ProgramEndRecorder& operator=(const ProgramEndRecorder&) = delete;

    // The exit codes asked for, in order.
    QList<int> Codes() const { return m_codes; }

private:
    QList<int> m_codes;
};

// A part of a window that a test cannot do without, by type and, where given,
// object name. A missing part ends the run with its name rather than a crash.
template <class T> T& Part(const QObject& owner, const char* name = nullptr)
{
    T* part = name ? owner.findChild<T*>(QString::fromLatin1(name)) : owner.findChild<T*>();
    if (!part)
        qFatal("%s has no %s %s", qPrintable(owner.objectName()), T::staticMetaObject.className(),
               name ? name : "");
    return *part;
}

// A button of the game window's strip ("btnClose", ...) or of its drop-down ("btnSite", ...).
inline CTouchButton* Button(QObject& owner, const char* name)
{
    return &Part<CTouchButton>(owner, name);
}

inline CMyHtmlView& View(CGameWnd& wnd)
{
    return Part<CMyHtmlView>(wnd, "MyWebBrowser");
}

inline GameCommands& Commands(CGameWnd& wnd)
{
    return Part<GameCommands>(wnd);
}

inline CMenuMoreSetDlg& MoreMenu(CGameWnd& wnd)
{
    return Part<CMenuMoreSetDlg>(wnd, "moreMenu");
}

inline CMenbanDlg& Overlay(CGameWnd& wnd)
{
    return Part<CMenbanDlg>(wnd);
}

inline GameTray& Tray(CGameWnd& wnd)
{
    return Part<GameTray>(wnd);
}

inline GameHotkeys& Hotkeys(CGameWnd& wnd)
{
    return Part<GameHotkeys>(wnd);
}

inline CacheCleaner& Cleaner(CGameWnd& wnd)
{
    return Part<CacheCleaner>(wnd);
}

// The more-functions button draws itself pressed while its drop-down is open.
inline bool MoreButtonLatched(CGameWnd& wnd)
{
    return Button(wnd, "btnMore")->m_bLatchedPressed;
}

// The visible top-level windows of type T.
template <class T> QList<T*> ShownWindows()
{
    QList<T*> shown;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<T*>(widget); window && window->isVisible())
            shown << window;
    }
    return shown;
}

// Collects the messages of one logging category while it lives.
class LogCapture
{
public:
    explicit LogCapture(const char* category) : m_category(category)
    {
        s_instance = this;
        m_previous = qInstallMessageHandler(&LogCapture::Handler);
        // The client's categories are quiet below warnings unless told otherwise.
        QLoggingCategory::setFilterRules(QStringLiteral("%1.debug=true").arg(QLatin1String(category)));
    }
    ~LogCapture()
    {
        QLoggingCategory::setFilterRules(QString());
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
