/*
 * Runs a small HTTP/1.1 server on the loopback address inside the caller's event loop. Set() maps
 * a path to a Route. On each new connection the request head is collected until the blank line,
 * and Answer() then writes the status line and headers. After that it sends the body once, without
 * end, in timed drips or not at all. Every request target is recorded for Requests().
 */
#include "ScriptedHttpServer.h"

#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

ScriptedHttpServer::ScriptedHttpServer()
{
    // With no port given, the server listens on any free port, which Url() reads back.
    m_server.listen(QHostAddress::LocalHost);
    connect(&m_server, &QTcpServer::newConnection, this, &ScriptedHttpServer::OnConnection);
}

QString ScriptedHttpServer::Url(const QString& path) const
{
    // `path` is appended as given, so Url("") is the base with no trailing slash.
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
}

void ScriptedHttpServer::Set(const QString& path, const Route& route)
{
    m_routes.insert(path, route);
}

ScriptedHttpServer::Route ScriptedHttpServer::Text(const QByteArray& body, int status)
{
    Route route;
    route.body = body;
    route.status = status;
    return route;
}

void ScriptedHttpServer::OnConnection()
{
    // Drains every pending connection, since one signal can stand for several.
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            // Only the first complete head is answered. Bytes that come after it, such as a
            // request body, are ignored.
            if (socket->property("answered").toBool())
                return;
            QByteArray head = socket->property("head").toByteArray() + socket->readAll();
            socket->setProperty("head", head);
            if (head.contains("\r\n\r\n")) {
                socket->setProperty("answered", true);
                Answer(socket, head);
            }
        });
    }
}

void ScriptedHttpServer::Answer(QTcpSocket* socket, const QByteArray& head)
{
    // The target is the second word of the request line, for example "/prog.sig" in "GET /prog.sig
    // HTTP/1.1".
    const QByteArray target = head.left(head.indexOf("\r\n")).split(' ').value(1);
    m_requests.append(QString::fromLatin1(target));
    // Routes are matched by path alone; the query is kept only in m_requests.
    const QString path = QUrl(QString::fromLatin1(target)).path();
    if (!m_routes.contains(path)) {
        socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        socket->disconnectFromHost();
        return;
    }
    const Route route = m_routes.value(path);
    if (route.mode == Route::Body::NeverAnswer)
        return;
    // The reason phrase is always "X"; only the number matters here.
    QByteArray reply = "HTTP/1.1 " + QByteArray::number(route.status) + " X\r\nConnection: close\r\n";
    // A contentLength of -2 sends no Content-Length, -1 sends the body's real size, and any other
    // value is sent as it is, even when it is wrong.
    if (route.contentLength != -2)
        reply += "Content-Length: " +
                 QByteArray::number(route.contentLength == -1 ? route.body.size() : route.contentLength) +
                 "\r\n";
    if (!route.location.isEmpty())
        reply += "Location: " + route.location + "\r\n";
    socket->write(reply + "\r\n");

    switch (route.mode) {
    case Route::Body::Whole:
        socket->write(route.body);
        socket->disconnectFromHost();
        break;
    case Route::Body::Endless: {
        // About 64 KiB per write: a 1000-byte body is repeated 65 times, giving 65000 bytes.
        const QByteArray block =
            route.body.repeated(qMax<qsizetype>(1, 65536 / qMax<qsizetype>(1, route.body.size())));
        const auto more = [socket, block] {
            // Writes more only while fewer than four blocks are queued, so an unread socket does
            // not grow without bound.
            if (socket->state() == QAbstractSocket::ConnectedState &&
                socket->bytesToWrite() < 4 * block.size())
                socket->write(block);
        };
        connect(socket, &QTcpSocket::bytesWritten, socket, more);
        more();
        break;
    }
    case Route::Body::Drip: {
        auto* timer = new QTimer(socket);
        // The offset wraps with the modulo, so a drip repeats the body and never runs dry. The
        // timer is owned by the socket and ends with it.
        connect(timer, &QTimer::timeout, socket, [socket, route, offset = qsizetype(0)]() mutable {
            socket->write(route.body.mid(offset % qMax<qsizetype>(1, route.body.size()), route.dripBytes));
            offset += route.dripBytes;
        });
        timer->start(route.dripMs);
        break;
    }
    case Route::Body::NeverAnswer:
        break;
    }
}
