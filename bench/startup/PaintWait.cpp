// Watches the X screen for the orange login button of the demo platform's login page.
//
//   bench_paint_wait [--timeout SECONDS] -- PROGRAM [ARGS...]
//       starts PROGRAM in a session of its own, prints "MILLISECONDS X Y" once the button
//       is on screen (time since the start, top-left of the first matching block), then
//       stops every process of that session
//   bench_paint_wait [--timeout SECONDS] --watch
//       waits until the button is on screen and prints "X Y"
//
// The program under test is asked for nothing: only the pixels count, so every program is
// measured the same way. The screen is sampled in thin rows so that polling stays cheap next
// to the programs being timed; a row that crosses enough orange is then checked block-wise.

#include <xcb/xcb.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

// A square of this size, every pixel of it the button's orange, counts as the button.
constexpr int kBlock = 12;
// Rows sampled this far apart: every kBlock-tall block holds at least one of them.
constexpr int kRowStep = kBlock / 2;
constexpr auto kPollInterval = std::chrono::milliseconds(5);

// The login button is a left-to-right gradient from #ff9f43 to #ff6b4a; the bounds leave
// room for hover brightening and rounding, and exclude the client's gold-brown skin.
bool IsButtonOrange(unsigned red, unsigned green, unsigned blue)
{
    return red >= 0xf0 && green >= 0x60 && green <= 0xaa && blue >= 0x38 && blue <= 0x5a;
}

struct Point
{
    int x = 0;
    int y = 0;
};

class ScreenWatcher
{
public:
    bool Open(std::string& error);
    ~ScreenWatcher()
    {
        if (m_conn)
            xcb_disconnect(m_conn);
    }
    std::optional<Point> FindButton();

private:
    struct Image
    {
        int x = 0, y = 0, width = 0, height = 0;
        std::vector<std::uint32_t> pixels;
    };
    xcb_get_image_cookie_t Request(int x, int y, int width, int height);
    bool Receive(xcb_get_image_cookie_t cookie, int x, int y, int width, int height, Image& image);
    std::optional<Point> FindBlock(const Image& image) const;
    bool Matches(const Image& image, int x, int y) const;
    static int Shift(std::uint32_t mask);

    xcb_connection_t* m_conn = nullptr;
    xcb_window_t m_root = 0;
    int m_width = 0;
    int m_height = 0;
    int m_redShift = 0, m_greenShift = 0, m_blueShift = 0;
};

int ScreenWatcher::Shift(std::uint32_t mask)
{
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

bool ScreenWatcher::Open(std::string& error)
{
    int screenNumber = 0;
    m_conn = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(m_conn)) {
        error = "cannot connect to the X server (DISPLAY)";
        return false;
    }
    const xcb_setup_t* setup = xcb_get_setup(m_conn);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    const xcb_screen_t* screen = screens.data;
    m_root = screen->root;
    m_width = screen->width_in_pixels;
    m_height = screen->height_in_pixels;

    bool thirtyTwoBits = false;
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem; xcb_format_next(&formats)) {
        if (formats.data->depth == screen->root_depth)
            thirtyTwoBits = formats.data->bits_per_pixel == 32;
    }
    const xcb_visualtype_t* visual = nullptr;
    for (auto depths = xcb_screen_allowed_depths_iterator(screen); depths.rem && !visual;
         xcb_depth_next(&depths)) {
        for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem;
             xcb_visualtype_next(&visuals)) {
            if (visuals.data->visual_id == screen->root_visual) {
                visual = visuals.data;
                break;
            }
        }
    }
    if (!thirtyTwoBits || !visual || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) {
        error = "unsupported screen format (needs 24/32-bit true colour, as Xvfb -screen 0 WxHx24 gives)";
        return false;
    }
    m_redShift = Shift(visual->red_mask);
    m_greenShift = Shift(visual->green_mask);
    m_blueShift = Shift(visual->blue_mask);
    return true;
}

bool ScreenWatcher::Matches(const Image& image, int x, int y) const
{
    const std::uint32_t pixel = image.pixels[static_cast<std::size_t>(y) * image.width + x];
    return IsButtonOrange((pixel >> m_redShift) & 0xff, (pixel >> m_greenShift) & 0xff,
                          (pixel >> m_blueShift) & 0xff);
}

xcb_get_image_cookie_t ScreenWatcher::Request(int x, int y, int width, int height)
{
    return xcb_get_image(m_conn, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, static_cast<std::int16_t>(x),
                         static_cast<std::int16_t>(y), static_cast<std::uint16_t>(width),
                         static_cast<std::uint16_t>(height), ~0u);
}

bool ScreenWatcher::Receive(xcb_get_image_cookie_t cookie, int x, int y, int width, int height, Image& image)
{
    std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(
        xcb_get_image_reply(m_conn, cookie, nullptr), &std::free);
    const std::size_t count = static_cast<std::size_t>(width) * height;
    if (!reply || static_cast<std::size_t>(xcb_get_image_data_length(reply.get())) < count * 4)
        return false;
    image = {x, y, width, height, std::vector<std::uint32_t>(count)};
    std::memcpy(image.pixels.data(), xcb_get_image_data(reply.get()), count * 4);
    return true;
}

std::optional<Point> ScreenWatcher::FindBlock(const Image& image) const
{
    // runs[x]: matching pixels ending at x in the current row; tall[x]: rows in a row whose
    // run at x reached kBlock, so tall[x] == kBlock marks a full block ending at (x, y).
    std::vector<int> tall(image.width, 0);
    for (int y = 0; y < image.height; ++y) {
        int run = 0;
        for (int x = 0; x < image.width; ++x) {
            run = Matches(image, x, y) ? run + 1 : 0;
            tall[x] = run >= kBlock ? tall[x] + 1 : 0;
            if (tall[x] >= kBlock)
                return Point{image.x + x - kBlock + 1, image.y + y - kBlock + 1};
        }
    }
    return std::nullopt;
}

std::optional<Point> ScreenWatcher::FindButton()
{
    std::vector<xcb_get_image_cookie_t> cookies;
    for (int y = 0; y < m_height; y += kRowStep)
        cookies.push_back(Request(0, y, m_width, 1));

    struct Candidate
    {
        int x, y, width, height;
    };
    std::vector<Candidate> candidates;
    for (std::size_t i = 0; i < cookies.size(); ++i) {
        const int y = static_cast<int>(i) * kRowStep;
        Image row;
        if (!Receive(cookies[i], 0, y, m_width, 1, row))
            continue;
        int run = 0;
        for (int x = 0; x <= m_width; ++x) {
            if (x < m_width && Matches(row, x, 0)) {
                ++run;
                continue;
            }
            if (run >= kBlock && candidates.size() < 16) {
                const int top = std::max(0, y - kBlock + 1);
                const int bottom = std::min(m_height, y + kBlock);
                candidates.push_back({x - run, top, run, bottom - top});
            }
            run = 0;
        }
    }

    std::vector<xcb_get_image_cookie_t> regionCookies;
    for (const Candidate& c : candidates)
        regionCookies.push_back(Request(c.x, c.y, c.width, c.height));
    std::optional<Point> found;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const Candidate& c = candidates[i];
        Image region;
        if (Receive(regionCookies[i], c.x, c.y, c.width, c.height, region) && !found)
            found = FindBlock(region);
    }
    return found;
}

[[noreturn]] void Usage()
{
    std::fprintf(stderr, "usage: bench_paint_wait [--timeout SECONDS] -- PROGRAM [ARGS...]\n"
                         "       bench_paint_wait [--timeout SECONDS] --watch\n");
    std::exit(2);
}

// Ends the session started for the program: a polite request first, then force.
void StopSession(pid_t leader)
{
    ::kill(-leader, SIGTERM);
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    bool reaped = false;
    while (!reaped && Clock::now() < deadline) {
        reaped = ::waitpid(leader, nullptr, WNOHANG) == leader;
        if (!reaped)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(-leader, SIGKILL);
    if (!reaped)
        ::waitpid(leader, nullptr, 0);
}

pid_t StartInSession(char** argv)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setsid();
        // stdout carries this tool's result; the program's own output goes to stderr.
        ::dup2(STDERR_FILENO, STDOUT_FILENO);
        ::execvp(argv[0], argv);
        std::fprintf(stderr, "bench_paint_wait: cannot run %s: %s\n", argv[0], std::strerror(errno));
        ::_exit(127);
    }
    return pid;
}

bool Exited(pid_t pid)
{
    int status = 0;
    return ::waitpid(pid, &status, WNOHANG) == pid;
}
} // namespace

int main(int argc, char* argv[])
{
    double timeoutSeconds = 60;
    bool watchOnly = false;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--timeout" && i + 1 < argc)
            timeoutSeconds = std::atof(argv[++i]);
        else if (arg == "--watch")
            watchOnly = true;
        else if (arg == "--") {
            ++i;
            break;
        } else
            Usage();
    }
    if (watchOnly == (i < argc) || timeoutSeconds <= 0)
        Usage();

    ScreenWatcher watcher;
    std::string error;
    if (!watcher.Open(error)) {
        std::fprintf(stderr, "bench_paint_wait: %s\n", error.c_str());
        return 1;
    }
    if (!watchOnly && watcher.FindButton()) {
        std::fprintf(stderr, "bench_paint_wait: the button is on screen before the start\n");
        return 1;
    }

    const auto start = Clock::now();
    const auto deadline = start + std::chrono::duration<double>(timeoutSeconds);
    const pid_t pid = watchOnly ? 0 : StartInSession(argv + i);
    if (pid < 0) {
        std::perror("bench_paint_wait: fork");
        return 1;
    }
    std::optional<Point> found;
    bool exited = false;
    while (!(found = watcher.FindButton()) && Clock::now() < deadline) {
        if (pid && (exited = Exited(pid)))
            break;
        std::this_thread::sleep_for(kPollInterval);
    }
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    if (pid && !exited)
        StopSession(pid);
    if (!found) {
        std::fprintf(stderr, "bench_paint_wait: %s\n",
                     exited ? "the program ended before the button showed" : "timed out");
        return 1;
    }
    if (watchOnly)
        std::printf("%d %d\n", found->x, found->y);
    else
        std::printf("%lld %d %d\n", static_cast<long long>(elapsed.count()), found->x, found->y);
    return 0;
}
