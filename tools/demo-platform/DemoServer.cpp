#include "DemoServer.h"

#include "DemoPages.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {
// Enough workers for a browser's parallel keep-alive connections plus pages
// that are held open on purpose.
constexpr std::size_t kWorkerThreads = 48;
constexpr int kDefaultSlowSeconds = 600;
constexpr int kMaxSlowSeconds = 3600;
const char* const kHtml = "text/html; charset=utf-8";

void ServeHtml(httplib::Response& response, const std::string& html)
{
    response.set_header("Cache-Control", "no-cache");
    response.set_content(html, kHtml);
}

int ParseSeconds(const std::string& text)
{
    if (text.empty() || text.size() > 6 || !std::all_of(text.begin(), text.end(), ::isdigit))
        return kDefaultSlowSeconds;
    return std::min(std::stoi(text), kMaxSlowSeconds);
}

// "1.0.0.9" as numbers; an unreadable group counts as 0.
std::vector<long> VersionNumbers(const std::string& text)
{
    std::vector<long> numbers;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = text.find('.', start);
        const std::string group =
            text.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        const bool digits =
            !group.empty() && group.size() < 10 && std::all_of(group.begin(), group.end(), ::isdigit);
        numbers.push_back(digits ? std::stol(group) : 0);
        if (dot == std::string::npos)
            return numbers;
        start = dot + 1;
    }
}

bool IsOlder(const std::string& a, const std::string& b)
{
    std::vector<long> x = VersionNumbers(a);
    std::vector<long> y = VersionNumbers(b);
    x.resize(std::max(x.size(), y.size()));
    y.resize(x.size());
    return x < y;
}
} // namespace

DemoServer::DemoServer()
{
    m_server.new_task_queue = [] { return new httplib::ThreadPool(kWorkerThreads); };
    m_server.set_keep_alive_timeout(2);
    // Address reuse for quick restarts, but no port sharing: a second platform
    // on a busy port must fail rather than take half of its connections.
    m_server.set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    m_server.set_logger([this](const httplib::Request& request, const httplib::Response& response) {
        LogRequest(request, response);
    });
    m_server.set_error_handler([](const httplib::Request&, httplib::Response& response) {
        if (response.status == 404)
            ServeHtml(response, DemoPages::NotFoundPage());
    });
    AddPages();
    AddTestPages();
}

int DemoServer::Bind(int port)
{
    // Loopback only: the platform is for this machine's demo and tests.
    if (port == 0)
        m_port = m_server.bind_to_any_port("127.0.0.1");
    else
        m_port = m_server.bind_to_port("127.0.0.1", port) ? port : -1;
    return m_port;
}

void DemoServer::OfferUpdate(const std::string& folder, const std::string& version, int kibPerSecond)
{
    m_updateFolder = folder;
    m_updateVersion = version;
    m_updateKibPerSecond = kibPerSecond;
}

void DemoServer::AnswerVersion(const httplib::Request& request, httplib::Response& response)
{
    response.set_header("Cache-Control", "no-cache");
    const bool offer = !m_updateFolder.empty() && IsOlder(request.get_param_value("v"), m_updateVersion);
    response.set_content(offer ? "http://127.0.0.1:" + std::to_string(m_port) + "/update/velquin" : "0",
                         "text/plain");
}

void DemoServer::ServeUpdateFile(const std::string& name, httplib::Response& response)
{
    auto file = std::make_shared<std::ifstream>(m_updateFolder + "/" + name, std::ios::binary);
    if (m_updateFolder.empty() || !*file) {
        response.status = 404;
        return;
    }
    file->seekg(0, std::ios::end);
    const auto size = std::size_t(file->tellg());
    response.set_header("Cache-Control", "no-store");
    const int kibPerSecond = m_updateKibPerSecond;
    response.set_content_provider(
        size, "application/octet-stream",
        [file, kibPerSecond](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            char block[64 * 1024];
            file->seekg(std::streamoff(offset));
            file->read(block, std::streamsize(std::min(length, sizeof block)));
            if (kibPerSecond > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(64 * 1000 / kibPerSecond));
            return file->gcount() > 0 && sink.write(block, std::size_t(file->gcount()));
        });
}

bool DemoServer::Run()
{
    return m_server.listen_after_bind();
}

void DemoServer::AddPages()
{
    m_server.Get("/guest/c/sv/login.php", [this](const httplib::Request&, httplib::Response& response) {
        ServeHtml(response, DemoPages::LoginPage(m_autoLoginSeconds));
    });
    m_server.Get("/guest/c/sv/play_gamecode.php",
                 [](const httplib::Request& request, httplib::Response& response) {
                     response.set_redirect(DemoPages::GameAddress(request.get_param_value("server"),
                                                                  request.get_param_value("token"), false));
                 });
    m_server.Get("/guest/c/sv/serverlist.php", [](const httplib::Request&, httplib::Response& response) {
        ServeHtml(response, DemoPages::ServerListPage());
    });
    // Where the game page tells what its browser kept from the last login.
    m_server.Get("/sv/storage",
                 [](const httplib::Request&, httplib::Response& response) { response.status = 204; });
    m_server.Get("/sv/game.php", [this](const httplib::Request&, httplib::Response& response) {
        ServeHtml(response, DemoPages::GamePage(m_gameOptions));
    });
    // Where the sprite scene tells its frame count; the log line is the record.
    m_server.Get("/sv/fps",
                 [](const httplib::Request&, httplib::Response& response) { response.status = 204; });
    // Where the game page tells its size at start and load; the log line is the record.
    m_server.Get("/sv/size",
                 [](const httplib::Request&, httplib::Response& response) { response.status = 204; });
    // Where the stage's hits, misses and frame counts go; the log lines are the record.
    for (const char* path : {"/sv/hit", "/sv/miss", "/sv/frames"})
        m_server.Get(path,
                     [](const httplib::Request&, httplib::Response& response) { response.status = 204; });
    // Where the game page's heartbeat goes; the log line is the record.
    m_server.Get("/sv/beat",
                 [](const httplib::Request&, httplib::Response& response) { response.status = 204; });
    m_server.Get("/link/pay", [](const httplib::Request&, httplib::Response& response) {
        ServeHtml(response, DemoPages::PayPage());
    });
    m_server.Get("/html/solvane/", [](const httplib::Request&, httplib::Response& response) {
        ServeHtml(response, DemoPages::OfficialSite());
    });
    m_server.Get("/static/velt-logo.svg", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(DemoPages::Logo(), "image/svg+xml");
    });
    // The version interface: "0" means no newer program, otherwise the answer is
    // the download address of the offered one. Clients that join base and path
    // with an extra slash reach it as well.
    m_server.Get("/+clientversion2\\.php",
                 [this](const httplib::Request& request, httplib::Response& response) {
                     AnswerVersion(request, response);
                 });
    m_server.Get("/update/(velquin|velquin\\.sig)",
                 [this](const httplib::Request& request, httplib::Response& response) {
                     ServeUpdateFile(request.matches[1], response);
                 });
}

void DemoServer::AddTestPages()
{
    const auto page = [this](const char* path, std::string (*make)()) {
        m_server.Get(path, [make](const httplib::Request&, httplib::Response& response) {
            ServeHtml(response, make());
        });
    };
    page("/test/", DemoPages::TestIndexPage);
    page("/test/navigate", DemoPages::NavigatePage);
    page("/test/iframe", DemoPages::IframePage);
    page("/test/frame-child", DemoPages::FramePage);
    page("/test/bad-game-urls", DemoPages::BadGameUrlsPage);
    page("/test/play-gamecode-only", DemoPages::GameCodeOnlyPage);
    page("/test/play_gamecode.php", DemoPages::GameCodeReachedPage);

    // A page that keeps loading for "seconds" (default ten minutes). It sends a
    // byte now and then, so a closed connection ends the wait early.
    m_server.Get("/test/slow", [](const httplib::Request& request, httplib::Response& response) {
        const int seconds = ParseSeconds(request.get_param_value("seconds"));
        response.set_header("Cache-Control", "no-store");
        // The server compresses "text/..." answers, and its compressor would hold
        // back the start of the page; media types are case-insensitive, so this
        // spelling keeps the page readable as it arrives.
        response.set_chunked_content_provider(
            "Text/html; charset=utf-8", [seconds](std::size_t, httplib::DataSink& sink) {
                const std::string head = DemoPages::SlowPageHead();
                if (!sink.write(head.data(), head.size()))
                    return false;
                const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
                while (std::chrono::steady_clock::now() < end) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(500));
                    if (!sink.write("\n", 1))
                        return false;
                }
                const std::string tail = DemoPages::SlowPageTail();
                sink.write(tail.data(), tail.size());
                sink.done();
                return true;
            });
    });
}

void DemoServer::LogRequest(const httplib::Request& request, const httplib::Response& response)
{
    const std::string line =
        request.method + " " + request.target + " " + std::to_string(response.status) + "\n";
    const std::lock_guard<std::mutex> lock(m_logMutex);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}
