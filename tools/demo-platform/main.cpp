// velt-demo-platform: a local stand-in for the VELT web and interface servers.
//
//   velt-demo-platform [--port N] [--auto-login S] [--heartbeat MS] [--music] [--sprites N] [--stage]
//                      [--update-dir DIR [--update-version V] [--update-rate KIB]]
//
// With --update-dir the version interface offers DIR/velquin (signed by
// DIR/velquin.sig) as version V (default: the version it was built with) to
// clients older than that, sent at KIB kibibytes per second (default 0: as fast
// as it goes). With --auto-login the login page logs in by itself S seconds
// after it has loaded, as the platform's automatic login does. With --heartbeat
// the game page runs a timer chain of MS milliseconds and asks for
// /sv/beat?n=<count>&t=<page ms>&v=<visibility> at each beat; with --music it
// plays a soft steady chord from the player's first click or key. The game page
// asks for /sv/size?at=<start|load>&w=<innerWidth>&h=<innerHeight> when its
// script starts and at its load event. With --sprites the game address shows a
// canvas scene of N moving sprites (960 x 600) instead, which asks for
// /sv/fps?frames=<count>&t=<page ms> each second. With --stage the game is a
// fixed 960 x 600 stage with a target in its middle that reports hits as
// /sv/hit?x=<x>&y=<y> and the frames drawn each second as /sv/frames?n=<n>.
// Listens on 127.0.0.1 only (port 0, the default, picks a free one), prints
// "listening on http://127.0.0.1:<port>" on stdout once it accepts connections,
// and logs every answered request as "<method> <path?query> <status>" on stderr.

#include "DemoServer.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {
bool ParsePort(const char* text, int& port)
{
    if (!text || !*text || std::strlen(text) > 5)
        return false;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9')
            return false;
    }
    port = std::stoi(text);
    return port <= 65535;
}

int Usage()
{
    std::fprintf(stderr,
                 "usage: velt-demo-platform [--port N] [--auto-login S] [--heartbeat MS] [--music] "
                 "[--sprites N] [--stage]\n"
                 "                          [--update-dir DIR [--update-version V] [--update-rate KIB]]\n"
                 "       (N = 0 picks a free port)\n");
    return 2;
}
} // namespace

int main(int argc, char* argv[])
{
    int port = 0;
    std::string updateDir;
    std::string updateVersion = DEMO_UPDATE_VERSION;
    int updateRate = 0;
    int autoLogin = -1;
    DemoPages::GameOptions game;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc && ParsePort(argv[i + 1], port))
            ++i;
        else if (std::strcmp(argv[i], "--update-dir") == 0 && i + 1 < argc && *argv[i + 1])
            updateDir = argv[++i];
        else if (std::strcmp(argv[i], "--update-version") == 0 && i + 1 < argc && *argv[i + 1])
            updateVersion = argv[++i];
        else if (std::strcmp(argv[i], "--update-rate") == 0 && i + 1 < argc &&
                 ParsePort(argv[i + 1], updateRate))
            ++i;
        else if (std::strcmp(argv[i], "--auto-login") == 0 && i + 1 < argc &&
                 ParsePort(argv[i + 1], autoLogin))
            ++i;
        else if (std::strcmp(argv[i], "--heartbeat") == 0 && i + 1 < argc &&
                 ParsePort(argv[i + 1], game.heartbeatMs) && game.heartbeatMs > 0)
            ++i;
        else if (std::strcmp(argv[i], "--sprites") == 0 && i + 1 < argc &&
                 ParsePort(argv[i + 1], game.sprites) && game.sprites > 0)
            ++i;
        else if (std::strcmp(argv[i], "--music") == 0)
            game.music = true;
        else if (std::strcmp(argv[i], "--stage") == 0)
            game.stage = true;
        else
            return Usage();
    }

    DemoServer server;
    server.SetAutoLogin(autoLogin);
    server.SetGameOptions(game);
    if (!updateDir.empty())
        server.OfferUpdate(updateDir, updateVersion, updateRate);
    const int bound = server.Bind(port);
    if (bound <= 0) {
        std::fprintf(stderr, "velt-demo-platform: cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    std::printf("listening on http://127.0.0.1:%d\n", bound);
    std::fflush(stdout);
    return server.Run() ? 0 : 1;
}
