#pragma once

#include <string>

// The pages of the demo platform. Every page is static text; the few values a
// page needs (token, server number, target address) it reads from its own query.
namespace DemoPages {
// Login page of the game, 619 x 380 pixels. Its 登录 button goes through the
// game-code address and then, a moment later, straight to the game address.
// With `autoLoginSeconds` of 0 or more the page logs in by itself that long after loading.
std::string LoginPage(int autoLoginSeconds = -1);
// What the game page does besides the game, for tests and benchmarks.
struct GameOptions
{
    // > 0: a timer chain of this many milliseconds, each beat reported as
    // "/sv/beat?n=<count>&t=<page time in ms>&v=<visibility state>".
    int heartbeatMs = 0;
    // Background music (a soft steady chord) from the player's first click or key.
    bool music = false;
    // > 0: the game address shows a canvas scene of this many moving sprites
    // (960 x 600, plain canvas 2D) in place of the game, its frame count
    // reported each second as "/sv/fps?frames=<count>&t=<page time in ms>".
    int sprites = 0;
    // In place of the game, a fixed 960 x 600 stage as browser games of this
    // kind draw, centred in the page: a canvas with a 100 x 100 target in its
    // middle. A click on the target asks for "/sv/hit?x=<x>&y=<y>" (stage CSS
    // pixels), elsewhere on the stage for "/sv/miss?...". Each second it asks
    // for "/sv/frames?n=<frames drawn in that second>".
    bool stage = false;
};
// The playable game behind the game address, or the sprite scene.
std::string GamePage(const GameOptions& options = {});
// A canvas scene of `sprites` sprites that tells its frame count each second.
std::string SpriteScenePage(int sprites);
// Server list page, 419 x 388 pixels, with a "closebtn" element.
std::string ServerListPage();
std::string PayPage();
std::string OfficialSite();
std::string NotFoundPage();
// The VELT logo (SVG) the pages show.
std::string Logo();

// Pages for automated tests.
std::string TestIndexPage();
// Navigates to the address in its "to" query value after "delay" milliseconds.
std::string NavigatePage();
// Holds an iframe with FramePage.
std::string IframePage();
std::string FramePage();
// Offers (and with auto=1 tries) game addresses that are not http(s).
std::string BadGameUrlsPage();
// Navigates to a game-code address of the test pages and nowhere else.
std::string GameCodeOnlyPage();
// The page a game-code address of the test pages leads to, when nothing cancels it.
std::string GameCodeReachedPage();
// The first part of a page that keeps loading.
std::string SlowPageHead();
std::string SlowPageTail();

// The game address a game code leads to; server and token are taken as given
// when they are plain (digits, letters), replaced by defaults otherwise.
std::string GameAddress(const std::string& server, const std::string& token, bool clientPc);
} // namespace DemoPages
