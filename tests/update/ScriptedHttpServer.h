#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTcpServer>

class QTcpSocket;

// An HTTP server on 127.0.0.1 in the test's own event loop that answers each
// path as told, honest or hostile.
class ScriptedHttpServer : public QObject
{
    Q_OBJECT
public:
    struct Route
    {
        enum class Body
        {
            Whole,      // the body, then the connection closes
            Endless,    // the body's bytes again and again, as fast as they go
            Drip,       // dripBytes every dripMs
            NeverAnswer // reads the request, sends nothing
        };
        int status = 200;
        QByteArray body;
        // Content-Length sent: -1 the body's size, -2 none.
        qint64 contentLength = -1;
        QByteArray location;
        Body mode = Body::Whole;
        int dripBytes = 0;
        int dripMs = 0;
    };

    ScriptedHttpServer();
    QString Url(const QString& path) const;
    void Set(const QString& path, const Route& route);
    static Route Text(const QByteArray& body, int status = 200);
    // The request targets seen so far ("/prog", "/v.php?x=1").
    QStringList Requests() const { return m_requests; }

private:
    void OnConnection();
    void Answer(QTcpSocket* socket, const QByteArray& head);

    QTcpServer m_server;
    QHash<QString, Route> m_routes;
    QStringList m_requests;
};
