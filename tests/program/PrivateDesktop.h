#pragma once

#include "DisplayView.h"

#include <QList>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

// A private X server (Xvfb, 1280 x 800) with the desktop a player sits at, for
// the life of one test program. Input goes in through the XTest extension
// (xdotool), as from a real keyboard and mouse. Nothing here touches the
// display the tests themselves were started on.
class PrivateDesktop
{
public:
    enum class Kind
    {
        ServerOnly, // nothing but the X server
        Trayer,     // no window manager; trayer at the top centre as tray host
        Openbox,    // openbox with a tint2 panel (taskbar, tray, clock) at the bottom
        // A Wayland compositor (weston, headless) whose XWayland is the X
        // server, with weston's own X window manager.
        Weston,
    };

    explicit PrivateDesktop(Kind kind);
    ~PrivateDesktop();
    PrivateDesktop(const PrivateDesktop&) = delete;
    PrivateDesktop& operator=(const PrivateDesktop&) = delete;

    // Starts the server and the desktop's programs and waits until they are
    // ready; on failure `error` says what did not come up.
    bool Start(QString* error);
    // ":7", once started.
    QString Display() const { return m_display; }
    bool IsRunning() const;

    // This program's look at the screen, opened on first use. While it is open
    // the server never resets, so open it only once a client runs when a test
    // wants the server as a client finds it fresh.
    DisplayView& View();

    // The desktop programs' environment: this program's, on the private display.
    QProcessEnvironment Environment() const;

    // A program the player runs besides the client (xmessage, ...); it is
    // killed when the handle goes.
    struct EndProgram
    {
        void operator()(QProcess* process) const;
    };
    using Program = std::unique_ptr<QProcess, EndProgram>;
    Program StartProgram(const QString& program, const QStringList& arguments);

    // Input, through xdotool.
    bool Xdo(const QStringList& arguments);
    bool MoveTo(const QPoint& point);
    bool Click(const QPoint& point, int button = 1);
    // A key or chord in xdotool's names: "F10", "alt+F4", "Return".
    bool Key(const QString& keys);

    // The tray icon of windows of class `clientClass`, docked in the tray host.
    std::optional<xcb_window_t> TrayIcon(const QString& clientClass);
    // The windows the tint2 taskbar shows a button for (see the definition).
    QList<xcb_window_t> TaskbarEntries();

    // Writes the whole screen as a PNG; returns the path, empty on failure.
    QString SaveScreenshot(const QString& path);

private:
    bool StartServer(QString* error);
    bool StartWeston(QString* error);
    bool StartDesktopProgram(QProcess& process, const QString& program, const QStringList& arguments);
    void StopProcess(QProcess& process);

    Kind m_kind;
    QString m_display;
    QProcess m_server;
    QProcess m_windowManager;
    QProcess m_panel;
    std::unique_ptr<DisplayView> m_view;
    // The compositor's XDG_RUNTIME_DIR, where its socket lies.
    std::unique_ptr<QTemporaryDir> m_runtime;
};
