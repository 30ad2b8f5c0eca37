#pragma once

#include <QString>

class QWebEngineProfile;

// The one web profile of every page the client shows. It lives under the data
// folder, so cookies (a remembered login) survive restarts; its HTTP cache
// folder is what cache cleaning empties.
namespace WebProfile {
// The folder of the profile's HTTP cache: $XDG_CACHE_HOME/VELT (else ~/.cache/VELT).
QString CacheFolder();

// Created on first use; needs the application object.
QWebEngineProfile* Instance();

// Ends the profile once no page uses it any more, before the application
// object goes: only then does the engine write out what it still holds
// (a cookie set a moment ago, local storage).
void Release();
} // namespace WebProfile
