#include "WebFormTestServer.h"

#include <QUrl>

WebFormTestServer::WebFormTestServer()
{
    connect(&m_server, &QTcpServer::newConnection, this, &WebFormTestServer::OnNewConnection);
}

bool WebFormTestServer::Start(quint16 port)
{
    // Port 0 picks a free port; BaseUrl reports the actual one through serverPort.
    return m_server.listen(QHostAddress::LocalHost, port);
}

QString WebFormTestServer::BaseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
}

void WebFormTestServer::AddPage(const QString& path, const QByteArray& html)
{
    m_pages.insert(path, html);
}

void WebFormTestServer::AddHangingPath(const QString& path)
{
    m_hanging << path;
}

bool WebFormTestServer::WasRequested(const QString& pathFragment) const
{
    for (const QString& target : m_log) {
        if (target.contains(pathFragment))
            return true;
    }
    return false;
}

QByteArray WebFormTestServer::HeadersOf(const QString& pathFragment) const
{
    // Scans from the newest entry, so the latest matching request wins; m_headers shares its
    // indices with m_log.
    for (qsizetype i = m_log.size() - 1; i >= 0; --i) {
        if (m_log[i].contains(pathFragment))
            return m_headers.value(i);
    }
    return {};
}

void WebFormTestServer::OnNewConnection()
{
    // Takes every pending connection, since one signal can stand for several.
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
        // A socket deletes itself on disconnect, and the QPointer entries in m_held then turn
        // null.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void WebFormTestServer::OnReadyRead(QTcpSocket* socket)
{
    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    socket->setProperty("request", request);
    // The reply goes out once the headers are complete, without waiting for a body. The "answered"
    // flag makes any later bytes on the same socket be ignored.
    if (!request.contains("\r\n\r\n") || socket->property("answered").toBool())
        return;
    socket->setProperty("answered", true);

    const QList<QByteArray> requestLine = request.left(request.indexOf("\r\n")).split(' ');
    const QString target =
        requestLine.value(1).isEmpty() ? QStringLiteral("/") : QString::fromLatin1(requestLine.value(1));
    m_log << target;
    m_headers << request.left(request.indexOf("\r\n\r\n"));
    // Pages and hanging paths are matched on the path alone, so the query does not matter.
    const QString path = QUrl(target).path();
    if (m_hanging.contains(path)) {
        m_held << socket;
        return;
    }

    const auto page = m_pages.constFind(path);
    const QByteArray status = page == m_pages.constEnd() ? "404 Not Found" : "200 OK";
    const QByteArray body = page == m_pages.constEnd() ? QByteArray("<html><body>404</body></html>") : *page;
    socket->write("HTTP/1.1 " + status + "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                  QByteArray::number(body.size()) +
                  "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + body);
    socket->disconnectFromHost();
}
