#pragma once

#include <QProcess>
#include <QSet>
#include <QString>
#include <QStringList>

// A private session bus (dbus-daemon) with the desktop's services that a
// test asks for, served by desktop_services.py beside this file: the global
// shortcuts portal and the tray's StatusNotifierWatcher. It records what the
// client asks of them and acts on the test's words (see the script).
class DesktopServices
{
public:
    DesktopServices();
    ~DesktopServices();
    DesktopServices(const DesktopServices&) = delete;
    DesktopServices& operator=(const DesktopServices&) = delete;

    // Starts the bus and, unless `arguments` is empty, the services with
    // them ("--portal", "ok", "--watcher"). False on failure, with `error` set.
    bool Start(const QStringList& arguments, QString* error);
    // DBUS_SESSION_BUS_ADDRESS for the client.
    QString Address() const { return m_address; }

    // A word to the services ("activate screentoggle", "leave").
    void Say(const QString& word);
    // Waits for a line of theirs that starts with `prefix`, not returned
    // before, and returns it; empty on time-out.
    QString WaitForLine(const QString& prefix, int timeoutMs);
    // Says `word` and waits until it was acted on; false when it failed.
    bool Do(const QString& word, int timeoutMs);
    // Everything the services wrote so far.
    QString Lines() const { return m_lines.join(u'\n'); }

private:
    QProcess m_bus;
    QProcess m_services;
    QString m_address;
    QStringList m_lines;
    QSet<qsizetype> m_taken;
};
