#include "game/HotkeyRelay.h"

#include "app/DataFolder.h"
#include "platform/PrivateFolder.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>

Q_LOGGING_CATEGORY(lcRelay, "velquin.relay", QtWarningMsg)

namespace {
// A leader that stayed this long was a real one: the next try comes quickly.
constexpr qint64 kSteadyMs = 3000;
} // namespace

HotkeyRelay::HotkeyRelay(QObject* parent) : QObject(parent)
{
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &HotkeyRelay::LeaderGone);
}

HotkeyRelay::~HotkeyRelay()
{
    Stop();
}

QString HotkeyRelay::ServerName(QString* problem)
{
    const QString folder = PrivateFolder::ForSockets(QStringLiteral("velquin"), problem);
    if (folder.isEmpty())
        return {};
    const QByteArray data = QCryptographicHash::hash(GetDataFolder().toUtf8(), QCryptographicHash::Sha256);
    return folder + QStringLiteral("/velquin-hotkeys-") + QString::fromLatin1(data.toHex().left(16));
}

bool HotkeyRelay::IsFollowing() const
{
    return m_leader && m_leaderChecked && m_leader->state() == QLocalSocket::ConnectedState;
}

void HotkeyRelay::Stop()
{
    m_retry.stop();
    if (m_leader) {
        m_leader->disconnect(this);
        m_leader->abort();
        m_leader->deleteLater();
        m_leader = nullptr;
    }
    m_leaderChecked = false;
    if (m_server) {
        m_server->close();
        m_server->deleteLater();
        m_server = nullptr;
    }
}

// The pause doubles up to its bound, so that a leader that keeps failing (or
// a socket that takes connections only to close them) costs a few tries a second.
void HotkeyRelay::TryAgainLater()
{
    m_retry.start(m_pauseMs);
    m_pauseMs = qMin(m_pauseMs * 2, kLongestPauseMs);
}

// Once per problem: the next tries stay quiet until it changes or is gone.
void HotkeyRelay::Warn(const QString& problem)
{
    if (problem == m_lastProblem)
        return;
    m_lastProblem = problem;
    qCWarning(lcRelay).noquote() << problem;
}

void HotkeyRelay::Lead()
{
    if (m_server)
        return;
    Stop();
    QString problem;
    const QString name = ServerName(&problem);
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    // The grab is one client's alone: a socket left there is a dead leader's.
    if (!name.isEmpty())
        QLocalServer::removeServer(name);
    if (name.isEmpty() || !server->listen(name)) {
        if (!name.isEmpty())
            problem = QStringLiteral("%1: %2").arg(name, server->errorString());
        Warn(QStringLiteral("the other clients cannot follow the hotkeys, trying again: ") + problem);
        delete server;
        TryAgainLater();
        return;
    }
    m_server = server;
    m_lastProblem.clear();
    m_pauseMs = kFirstPauseMs;
    connect(m_server, &QLocalServer::newConnection, this, &HotkeyRelay::OnFollower);
}

void HotkeyRelay::OnFollower()
{
    while (QLocalSocket* follower = m_server->nextPendingConnection()) {
        if (!PrivateFolder::PeerIsThisUser(follower->socketDescriptor())) {
            follower->abort();
            follower->deleteLater();
            continue;
        }
        // Followers send nothing: whatever comes ends the connection, and no
        // more than a byte is ever held for it.
        follower->setReadBufferSize(1);
        connect(follower, &QLocalSocket::readyRead, follower, [follower] {
            follower->disconnect();
            follower->abort();
            follower->deleteLater();
        });
        connect(follower, &QLocalSocket::disconnected, follower, &QObject::deleteLater);
        m_followers.append(follower);
    }
    m_followers.removeAll(nullptr);
}

// A connection attempt lasts at most one pause: a leader that neither takes
// nor refuses it (its backlog full) is tried again like a missing one.
void HotkeyRelay::Follow()
{
    Stop();
    QString problem;
    const QString name = ServerName(&problem);
    TryAgainLater();
    if (name.isEmpty()) {
        Warn(QStringLiteral("cannot follow the hotkeys of another client, trying again: ") + problem);
        return;
    }
    m_leader = new QLocalSocket(this);
    m_leader->setReadBufferSize(64);
    connect(m_leader, &QLocalSocket::connected, this, &HotkeyRelay::OnLeaderConnected);
    connect(m_leader, &QLocalSocket::readyRead, this, &HotkeyRelay::OnLeaderData);
    connect(m_leader, &QLocalSocket::disconnected, this, &HotkeyRelay::OnLeaderLost);
    m_leader->connectToServer(name);
}

void HotkeyRelay::OnLeaderConnected()
{
    if (!PrivateFolder::PeerIsThisUser(m_leader->socketDescriptor())) {
        Warn(QStringLiteral("the hotkey socket %1 is held by another user: not followed")
                 .arg(m_leader->serverName()));
        m_leader->disconnect(this);
        m_leader->abort();
        m_leader->deleteLater();
        m_leader = nullptr;
        return;
    }
    m_leaderChecked = true;
    m_connected.start();
    m_retry.stop();
    OnLeaderData();
}

void HotkeyRelay::OnLeaderLost()
{
    const bool steady = m_leaderChecked && m_connected.elapsed() >= kSteadyMs;
    m_leader->disconnect(this);
    m_leader->deleteLater();
    m_leader = nullptr;
    m_leaderChecked = false;
    if (steady)
        m_pauseMs = kFirstPauseMs;
    TryAgainLater();
}

void HotkeyRelay::OnLeaderData()
{
    while (m_leader && m_leaderChecked && m_leader->bytesAvailable() > 0) {
        char command = 0;
        if (!m_leader->getChar(&command))
            return;
        switch (command) {
        case char(Command::Hide):
        case char(Command::Show):
        case char(Command::FullScreen):
        case char(Command::Refresh):
            Q_EMIT Passed(Command(command));
            break;
        default:
            break;
        }
    }
}

void HotkeyRelay::Pass(Command command)
{
    if (!m_server)
        return;
    m_followers.removeAll(nullptr);
    for (const QPointer<QLocalSocket>& follower : std::as_const(m_followers)) {
        if (follower->state() == QLocalSocket::ConnectedState) {
            follower->putChar(char(command));
            follower->flush();
        }
    }
}
