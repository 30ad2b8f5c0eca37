#pragma once

class QWebEngineProfile;

// The one web profile of every page the client shows. It lives under the data
// folder, so cookies (a remembered login) survive restarts; its HTTP cache
// folder is what cache cleaning empties.
namespace WebProfile
{
// Created on first use; needs the application object.
QWebEngineProfile* Instance();
} // namespace WebProfile
