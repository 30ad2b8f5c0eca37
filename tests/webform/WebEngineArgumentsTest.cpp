#include "webform/WebEngineArguments.h"

#include <QByteArray>
#include <QStringList>
#include <QtGlobal>
#include <gtest/gtest.h>

#include <optional>

namespace {
const char kFlags[] = "QTWEBENGINE_CHROMIUM_FLAGS";

// The engine reads QTWEBENGINE_CHROMIUM_FLAGS when it is set and the command
// line after "--webEngineArgs" only when it is not: the switches go where the
// engine will look, and what the player gave stays.
TEST(WebEngineArgumentsTest, TheSwitchesGoWhereTheEngineReads)
{
    const QByteArray saved = qgetenv(kFlags);
    const bool wasSet = qEnvironmentVariableIsSet(kFlags);
    // Spelled out here: a switch that goes missing from the code fails the test.
    const QStringList switches = {"--disable-background-timer-throttling",
                                  "--disable-renderer-backgrounding"};
    const QString ours = switches.join(u' ');

    struct Case
    {
        const char* name;
        QList<QByteArray> argv;
        std::optional<QByteArray> environment;
        QStringList expectedArguments;
        std::optional<QString> expectedEnvironment;
    };
    const QList<Case> cases = {
        {"no flags, no marker",
         {"velquin", "-d", "/tmp/x"},
         std::nullopt,
         QStringList{"velquin", "-d", "/tmp/x", "--webEngineArgs"} + switches,
         std::nullopt},
        {"the player's switches after the marker stay first",
         {"velquin", "--webEngineArgs", "--enable-logging"},
         std::nullopt,
         QStringList{"velquin", "--webEngineArgs", "--enable-logging"} + switches,
         std::nullopt},
        {"flags in the environment: the command line is left alone",
         {"velquin", "-d", "/tmp/x"},
         QByteArray("--disable-gpu"),
         {"velquin", "-d", "/tmp/x"},
         ours + " --disable-gpu"},
        {"empty flags", {"velquin"}, QByteArray(), {"velquin"}, ours},
        // The engine splits the variable as a shell would: an unclosed quote
        // takes in everything after it, so the switches stand before it.
        {"the player's unclosed quote",
         {"velquin"},
         QByteArray("--user-agent=\"Solvane --lang=zh"),
         {"velquin"},
         ours + " --user-agent=\"Solvane --lang=zh"},
        // A client that an update hand-over started inherits the variable.
        {"flags handed over",
         {"velquin"},
         (ours + " --disable-gpu").toUtf8(),
         {"velquin"},
         ours + " --disable-gpu"},
        {"only ours handed over", {"velquin"}, ours.toUtf8(), {"velquin"}, ours},
        {"one of ours given after the marker",
         {"velquin", "--webEngineArgs", "--disable-renderer-backgrounding"},
         std::nullopt,
         {"velquin", "--webEngineArgs", "--disable-renderer-backgrounding",
          "--disable-background-timer-throttling"},
         std::nullopt},
    };
    for (const Case& c : cases) {
        if (c.environment)
            qputenv(kFlags, *c.environment);
        else
            qunsetenv(kFlags);
        QList<QByteArray> storage = c.argv;
        std::vector<char*> argv;
        for (QByteArray& value : storage)
            argv.push_back(value.data());
        argv.push_back(nullptr);

        WebEngineArguments arguments(int(storage.size()), argv.data());
        QStringList seen;
        for (int i = 0; i < arguments.Count(); ++i)
            seen << QString::fromLocal8Bit(arguments.Values()[i]);
        EXPECT_EQ(seen, c.expectedArguments) << c.name;
        EXPECT_EQ(arguments.Values()[arguments.Count()], nullptr) << c.name;
        if (c.expectedEnvironment)
            EXPECT_EQ(qEnvironmentVariable(kFlags), *c.expectedEnvironment) << c.name;
        else
            EXPECT_FALSE(qEnvironmentVariableIsSet(kFlags)) << c.name;
    }
    if (wasSet)
        qputenv(kFlags, saved);
    else
        qunsetenv(kFlags);
}
} // namespace
