#pragma once

#include <QString>
#include <QStringList>

// The program's texts, by the numbers the rest of the code uses for them.
// Addresses are built from the deployment values (WebBase, ApiBase).
namespace Texts {
enum Id
{
    GameName = 102,         // "Solvane"
    ProductTitle = 104,     // window titles and the exit question
    PayPage = 106,          // platform pay page of this game
    OfficialSite = 108,     // the game's official site
    LoginPage = 109,        // platform login page
    OverlayText = 111,      // cache-cleaning overlay text
    UpdateCacheName = 113,  // file name of the downloaded update
    PlatformFolder = 114,   // platform folder name between separators
    PlatformName = 118,     // "VELT": data folder name
    ShortcutPrefix = 119,   // "VELT": desktop shortcut prefix
    ApiBaseUrl = 191,       // interface server
    VersionQuery = 192,     // version interface path and query
    ServerListPage = 193,   // server list page
    SettingsPage = 196,     // settings page, shipped inside the program
    SettingsFileName = 197, // settings file below the data folder
};

QString Text(int id);

// Scheme and host of the platform's web pages, without a trailing slash.
QString WebBase();
// Base URL of the interface server, ending in a slash.
QString ApiBase();
// Hosts besides the web base's that serve the game, for deployments that keep
// it elsewhere; none by default.
QStringList GameHosts();
// Whether the entry points hidden by default (server button, settings and capture
// entries, capture hotkey) are shown.
bool ExtrasEnabled();
} // namespace Texts
