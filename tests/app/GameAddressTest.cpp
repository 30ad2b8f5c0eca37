/*
 * Tests which addresses count as the platform's: http or https only, on the base host, one of its
 * subdomains, or exactly a listed game host. A second test shows that VELQUIN_WEB_BASE and
 * VELQUIN_GAME_HOSTS decide what IsClientWindowAddress accepts, and that its mode marker must
 * match in case.
 */
#include "app/GameAddress.h"
#include "app/Texts.h"

#include <QUrl>
#include <gtest/gtest.h>

namespace {
// Scheme and host compare without case and a differing port is still taken; a subdomain of the
// base host is taken, but a listed game host must match whole, so x.s1.game.example is refused.
TEST(GameAddressTest, OnlyHttpOnThePlatformsHostsIsTaken)
{
    const QString base = QStringLiteral("https://www.velt.example");
    const QStringList hosts{QStringLiteral("s1.game.example"), QStringLiteral("10.0.0.7")};
    // Each case pairs an address with whether IsOnPlatform takes it against the base and the two
    // listed hosts.
    const struct
    {
        const char* url;
        bool taken;
    } cases[] = {
        {"https://www.velt.example/sv/game.php?mode=clientwindow", true},
        {"http://www.velt.example:8080/sv/game.php?mode=clientwindow", true},
        {"HTTPS://WWW.Velt.Example/sv/game.php?mode=clientwindow", true},
        {"https://s3.www.velt.example/sv/game.php?mode=clientwindow", true},
        {"https://s1.game.example/x?mode=clientwindow", true},
        {"http://10.0.0.7/x?mode=clientwindow", true},
        // Other hosts, however the address dresses them up.
        {"https://velt.example/sv/game.php?mode=clientwindow", false},
        {"https://evilwww.velt.example/sv/game.php?mode=clientwindow", false},
        {"https://www.velt.example.evil.example/?mode=clientwindow", false},
        {"https://www.velt.example@evil.example/?mode=clientwindow", false},
        {"https://evil.example/?next=https://www.velt.example/&mode=clientwindow", false},
        {"https://www.velt.example./sv/game.php?mode=clientwindow", false},
        {"https://x.s1.game.example/x?mode=clientwindow", false},
        {"http://127.0.0.1/x?ref=clientwindow", false},
        // Not web addresses.
        {"javascript:void('clientwindow')", false},
        {"file:///tmp/clientwindow.html", false},
        {"data:text/html,clientwindow", false},
        {"ftp://www.velt.example/clientwindow", false},
        {"about:blank#clientwindow", false},
        {"clientwindow", false},
        {"https:///clientwindow", false},
    };
    // Each address goes through QUrl first, so a user part before "@" or a trailing dot reaches
    // the check as the parsed host.
    for (const auto& c : cases)
        EXPECT_EQ(GameAddress::IsOnPlatform(QUrl(QString::fromUtf8(c.url)), base, hosts), c.taken) << c.url;

    // A platform on an IP address has no subdomains.
    EXPECT_TRUE(GameAddress::IsOnPlatform(QUrl("http://127.0.0.1:9/x"), "http://127.0.0.1:8", {}));
    // A name in front of an IP base is not a subdomain, so this address is refused.
    EXPECT_FALSE(GameAddress::IsOnPlatform(QUrl("http://a.127.0.0.1/x"), "http://127.0.0.1", {}));
}

TEST(GameAddressTest, DeploymentValuesDecideAndTheMarkerIsCaseSensitive)
{
    // The variables are read at each call, so the test can change them between checks.
    qputenv("VELQUIN_WEB_BASE", "http://127.0.0.1:8000");
    qunsetenv("VELQUIN_GAME_HOSTS");
    EXPECT_TRUE(Texts::GameHosts().isEmpty()); // the default build lists none
    EXPECT_TRUE(GameAddress::IsClientWindowAddress("http://127.0.0.1:8000/sv/game.php?mode=clientwindow"));
    // The marker is matched with case: "ClientWindow" does not count.
    EXPECT_FALSE(GameAddress::IsClientWindowAddress("http://127.0.0.1:8000/sv/game.php?mode=ClientWindow"));
    EXPECT_FALSE(GameAddress::IsClientWindowAddress("http://localhost:8000/sv/game.php?mode=clientwindow"));

    // Hosts are split on commas and semicolons and trimmed of spaces, giving three names.
    qputenv("VELQUIN_GAME_HOSTS", " game.example, localhost ;s2.example ");
    EXPECT_EQ(Texts::GameHosts(), (QStringList{"game.example", "localhost", "s2.example"}));
    EXPECT_TRUE(GameAddress::IsClientWindowAddress("http://localhost:8000/sv/game.php?mode=clientwindow"));
    // Both variables are removed again so later tests in this program see the default build's
    // values.
    qunsetenv("VELQUIN_GAME_HOSTS");
    qunsetenv("VELQUIN_WEB_BASE");
}
} // namespace
