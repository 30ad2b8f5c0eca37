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
} // namespace WebProfile
