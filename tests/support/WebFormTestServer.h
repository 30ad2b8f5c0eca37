#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

// A tiny HTTP server on 127.0.0.1 for browser-host tests: fixed pages by path,
// paths that never answer, and a log of every request line's target.
class WebFormTestServer : public QObject
{
    Q_OBJECT
public:
    WebFormTestServer();

    // Listens on 127.0.0.1, on `port` or a free one.
    bool Start(quint16 port = 0);
    QString BaseUrl() const;
    QString Url(const QString& pathAndQuery) const { return BaseUrl() + pathAndQuery; }

    void AddPage(const QString& path, const QByteArray& html);
    // Requests for this path are read and then left unanswered.
    void AddHangingPath(const QString& path);
    // Targets (path and query) of every request so far, in order.
    QStringList RequestLog() const { return m_log; }
    bool WasRequested(const QString& pathFragment) const;
    // The header lines of the last request for a target containing `pathFragment`.
    QByteArray HeadersOf(const QString& pathFragment) const;

private:
    void OnNewConnection();
    void OnReadyRead(QTcpSocket* socket);

    QTcpServer m_server;
    QHash<QString, QByteArray> m_pages;
    QStringList m_hanging;
    QStringList m_log;
    QList<QByteArray> m_headers;
    QList<QPointer<QTcpSocket>> m_held;
};
