#pragma once

#include <httplib.h>

#include <mutex>

// The demo platform's HTTP server: the VELT pages and the version interface on
// 127.0.0.1, one log line per answered request on stderr.
class DemoServer
{
public:
    DemoServer();

    // Binds 127.0.0.1:port (0 picks a free port). Returns the port, or -1.
    int Bind(int port);
    // Serves until the process ends.
    bool Run();

private:
    void AddPages();
    void AddTestPages();
    void LogRequest(const httplib::Request& request, const httplib::Response& response);

    httplib::Server m_server;
    std::mutex m_logMutex;
};
