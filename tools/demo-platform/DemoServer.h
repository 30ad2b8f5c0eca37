#pragma once

#include "DemoPages.h"

#include <httplib.h>

#include <mutex>
#include <string>

// The demo platform's HTTP server: the VELT pages and the version interface on
// 127.0.0.1, one log line per answered request on stderr.
class DemoServer
{
public:
    DemoServer();

    // Offers the program "velquin" of `folder` (with its statement "velquin.sig")
    // as version `version` to every client that asks with an older version,
    // sent at `kibPerSecond` (0: as fast as it goes) so that a player can watch it.
    void OfferUpdate(const std::string& folder, const std::string& version, int kibPerSecond);

    // The login page logs in by itself `seconds` after it has loaded; -1: never.
    void SetAutoLogin(int seconds) { m_autoLoginSeconds = seconds; }

    // What the game page does besides the game.
    void SetGameOptions(const DemoPages::GameOptions& options) { m_gameOptions = options; }

    // Binds 127.0.0.1:port (0 picks a free port). Returns the port, or -1.
    int Bind(int port);
    // Serves until the process ends.
    bool Run();

private:
    void AddPages();
    void AddTestPages();
    void AnswerVersion(const httplib::Request& request, httplib::Response& response);
    void ServeUpdateFile(const std::string& name, httplib::Response& response);
    void LogRequest(const httplib::Request& request, const httplib::Response& response);

    httplib::Server m_server;
    std::mutex m_logMutex;
    int m_port = 0;
    std::string m_updateFolder;
    std::string m_updateVersion;
    int m_updateKibPerSecond = 0;
    int m_autoLoginSeconds = -1;
    DemoPages::GameOptions m_gameOptions;
};
