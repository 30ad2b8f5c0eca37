#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QLocalServer;
class QLocalSocket;

Q_DECLARE_LOGGING_CATEGORY(lcRelay)

// Shares the global hotkeys among the clients that one player runs at once.
// The X server gives a key to one grabber only: the client that holds the
// grab leads, takes the others' connections on a local socket in a folder of
// the player's alone, and passes each press on; the others follow it. A client
// without a leader (none runs yet, it just ended, another program holds the
// key) asks for another try of the grab after a pause that grows to a bound,
// for as long as it runs, so that one of them leads again.
class HotkeyRelay : public QObject
{
    Q_OBJECT
public:
    // What a follower is told to do. Followers send nothing back.
    enum class Command : char
    {
        Hide = 'h',
        Show = 's',
        FullScreen = 'f',
        Refresh = 'r',
    };

    // The pauses between tries: the first, and the bound they grow to.
    static constexpr int kFirstPauseMs = 100;
    static constexpr int kLongestPauseMs = 1600;

    explicit HotkeyRelay(QObject* parent = nullptr);
    ~HotkeyRelay() override;

    // This client holds the grab.
    void Lead();
    // Another client holds it.
    void Follow();
    // Connected to a leader of this user's: the hide/show key reaches this client.
    bool IsFollowing() const;
    // Tells every follower; nothing when this client does not lead.
    void Pass(Command command);

    // The socket's path: per data folder, in a folder of this user's alone.
    // Empty when there is no such folder, with the reason in `problem`.
    static QString ServerName(QString* problem = nullptr);

Q_SIGNALS:
    void Passed(HotkeyRelay::Command command);
    // Time to try the grab (again): the leader ended, none could be reached,
    // or this client could not listen for followers.
    void LeaderGone();

private:
    void OnFollower();
    void OnLeaderConnected();
    void OnLeaderData();
    void OnLeaderLost();
    void TryAgainLater();
    void Warn(const QString& problem);
    void Stop();

    QLocalServer* m_server = nullptr;
    QLocalSocket* m_leader = nullptr;
    bool m_leaderChecked = false;
    QElapsedTimer m_connected;
    QList<QPointer<QLocalSocket>> m_followers;
    QTimer m_retry;
    int m_pauseMs = kFirstPauseMs;
    QString m_lastProblem;
};
