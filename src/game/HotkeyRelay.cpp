#include "game/HotkeyRelay.h"

#include "app/DataFolder.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>

#include <sys/socket.h>
#include <unistd.h>

namespace {
constexpr int kRetryMs = 500;

// Only this user's own processes may follow: the socket's mode says so, and
// the peer's credentials are checked as well.
bool IsSameUser(const QLocalSocket* socket)
{
    struct ucred peer = {};
    socklen_t length = sizeof peer;
    return ::getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 &&
           peer.uid == ::getuid();
}
} // namespace

HotkeyRelay::HotkeyRelay(QObject* parent) : QObject(parent)
{
    // A leader that is not listening yet (it is starting, or just took over).
    m_retry.setSingleShot(true);
    m_retry.setInterval(kRetryMs);
    connect(&m_retry, &QTimer::timeout, this, &HotkeyRelay::LeaderGone);
}

HotkeyRelay::~HotkeyRelay()
{
    Stop();
}

QString HotkeyRelay::ServerName()
{
    const QByteArray folder = QCryptographicHash::hash(GetDataFolder().toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("velquin-hotkeys-%1-%2")
        .arg(::getuid())
        .arg(QString::fromLatin1(folder.toHex().left(16)));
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
    if (m_server) {
        m_server->close();
        m_server->deleteLater();
        m_server = nullptr;
    }
}

void HotkeyRelay::Lead()
{
    if (m_server)
        return;
    Stop();
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // The grab is one client's alone: a socket left there is a dead leader's.
    QLocalServer::removeServer(ServerName());
    if (!m_server->listen(ServerName())) {
        m_server->deleteLater();
        m_server = nullptr;
        return;
    }
    connect(m_server, &QLocalServer::newConnection, this, &HotkeyRelay::OnFollower);
}

void HotkeyRelay::OnFollower()
{
    while (QLocalSocket* follower = m_server->nextPendingConnection()) {
        if (!IsSameUser(follower)) {
            follower->abort();
            follower->deleteLater();
            continue;
        }
        connect(follower, &QLocalSocket::disconnected, follower, &QObject::deleteLater);
        m_followers.append(follower);
    }
}

void HotkeyRelay::Follow()
{
    Stop();
    m_leader = new QLocalSocket(this);
    connect(m_leader, &QLocalSocket::readyRead, this, &HotkeyRelay::OnLeaderData);
    connect(m_leader, &QLocalSocket::disconnected, this, [this] {
        m_leader->deleteLater();
        m_leader = nullptr;
        Q_EMIT LeaderGone();
    });
    connect(m_leader, &QLocalSocket::errorOccurred, this, [this](QLocalSocket::LocalSocketError) {
        if (m_leader && m_leader->state() == QLocalSocket::UnconnectedState)
            m_retry.start();
    });
    m_leader->connectToServer(ServerName());
}

void HotkeyRelay::OnLeaderData()
{
    while (m_leader && m_leader->bytesAvailable() > 0) {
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
    for (const QPointer<QLocalSocket>& follower : std::as_const(m_followers)) {
        if (follower && follower->state() == QLocalSocket::ConnectedState) {
            follower->putChar(char(command));
            follower->flush();
        }
    }
    m_followers.removeAll(nullptr);
}
