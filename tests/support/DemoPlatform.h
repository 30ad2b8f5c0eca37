#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// The demo platform (velt-demo-platform) run as a child process on a free port
// of 127.0.0.1, with its request log at hand. The destructor stops it.
class DemoPlatform
{
public:
    DemoPlatform();
    ~DemoPlatform();
    DemoPlatform(const DemoPlatform&) = delete;
    DemoPlatform& operator=(const DemoPlatform&) = delete;

    // Starts the platform with `arguments` added to its command line and waits
    // (at most 10 s) until it listens.
    bool Start(const QStringList& arguments = {});
    // "http://127.0.0.1:<port>", empty before a successful Start().
    QString BaseUrl() const;
    // BaseUrl() followed by `path` ("/guest/c/sv/login.php").
    QString Url(const QString& path) const;
    // The request lines logged so far ("GET /link/pay?gid=sv 200"), oldest first.
    QStringList RequestLog();
    // Waits, processing events, until a logged request line contains `text`.
    bool WaitForRequest(const QString& text, int timeoutMs = 10000);
    // Number of logged request lines that contain `text`.
    int CountRequests(const QString& text);

    static QString Program();

private:
    void ReadLog();

    QProcess m_process;
    QString m_baseUrl;
    QStringList m_log;
    QByteArray m_partialLine;
};
