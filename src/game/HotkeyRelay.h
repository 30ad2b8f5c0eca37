#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QLocalServer;
class QLocalSocket;

// Shares the global hotkeys among the clients that one player runs at once.
// The X server gives a key to one grabber only: the client that holds the
// grab leads, takes the others' connections on a local socket of the user's
// own, and passes each press on; the others follow it, and when it ends they
// try the grab again, so that one of them leads from then on.
class HotkeyRelay : public QObject
{
    Q_OBJECT
public:
    // What a follower is told to do.
    enum class Command : char
    {
        Hide = 'h',
        Show = 's',
        FullScreen = 'f',
        Refresh = 'r',
    };

    explicit HotkeyRelay(QObject* parent = nullptr);
    ~HotkeyRelay() override;

    // This client holds the grab.
    void Lead();
    // Another client holds it.
    void Follow();
    // A follower hears the hide/show key through the leader.
    bool IsFollowing() const { return m_leader != nullptr || m_retry.isActive(); }
    // Tells every follower; nothing when this client does not lead.
    void Pass(Command command);

    // The socket's name: per user and data folder.
    static QString ServerName();

Q_SIGNALS:
    void Passed(HotkeyRelay::Command command);
    // The leader ended (or none could be reached): time to try the grab.
    void LeaderGone();

private:
    void OnFollower();
    void OnLeaderData();
    void Stop();

    QLocalServer* m_server = nullptr;
    QLocalSocket* m_leader = nullptr;
    QList<QPointer<QLocalSocket>> m_followers;
    QTimer m_retry;
};
