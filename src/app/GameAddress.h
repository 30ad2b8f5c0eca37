#pragma once

#include <QString>
#include <QStringList>

class QUrl;

// Which addresses a platform page may hand the client as the game's. A page
// (or any frame inside it) can ask to go anywhere; only the platform's own
// hosts may decide what the game window shows.
namespace GameAddress {
// Whether `url` is http(s) on the platform: the host of `webBase`, a subdomain
// of it, or exactly one of `gameHosts`.
bool IsOnPlatform(const QUrl& url, const QString& webBase, const QStringList& gameHosts);
// The same against the deployment values (Texts::WebBase, Texts::GameHosts).
bool IsOnPlatform(const QUrl& url);

// Whether the login page's navigation to `url` hands the game address over:
// it names "clientwindow" and is on the platform.
bool IsClientWindowAddress(const QString& url);
} // namespace GameAddress
