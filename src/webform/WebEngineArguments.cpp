/*
 * Builds the argument list given to the application so the web engine always gets the switches
 * that keep a hidden game's timers and renderer at full pace. The constructor copies argv, then
 * either puts the switches in front of QTWEBENGINE_CHROMIUM_FLAGS when that variable is set, or
 * adds the marker and any switch not already given after it. The vector ends in a null pointer, as
 * argv does, and the count leaves that pointer out.
 */
#include "webform/WebEngineArguments.h"

#include <QByteArray>
#include <QtGlobal>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {
const char kFlagsVariable[] = "QTWEBENGINE_CHROMIUM_FLAGS";
char kMarker[] = "--webEngineArgs";
// With background timer throttling off, the engine's intensive throttling (one
// wake-up a minute after five minutes hidden) is off too.
char kNoTimerThrottling[] = "--disable-background-timer-throttling";
char kNoRendererBackgrounding[] = "--disable-renderer-backgrounding";
char* const kSwitches[] = {kNoTimerThrottling, kNoRendererBackgrounding};

// What goes in front of the player's flags.
QByteArray SwitchesPrefix()
{
    QByteArray prefix;
    for (const char* value : kSwitches)
        prefix += QByteArray(value) + ' ';
    return prefix;
}
} // namespace

WebEngineArguments::WebEngineArguments(int argc, char* argv[])
{
    int marker = -1;
    for (int i = 0; i < argc; ++i) {
        m_values.push_back(argv[i]);
        // Only the first marker counts, and argv[0] is never taken for it.
        if (marker < 0 && i > 0 && std::strcmp(argv[i], kMarker) == 0)
            marker = i;
    }
    if (qEnvironmentVariableIsSet(kFlagsVariable)) {
        const QByteArray flags = qgetenv(kFlagsVariable);
        const QByteArray prefix = SwitchesPrefix();
        // The added space lets a variable holding just the switches, trimmed of its last space,
        // still match the prefix, so a client started by another does not add them a second time.
        if (!(flags + ' ').startsWith(prefix))
            qputenv(kFlagsVariable, (prefix + flags).trimmed());
    } else {
        if (marker < 0)
            m_values.push_back(kMarker);
        const auto given = [&](const char* value) {
            return marker >= 0 &&
                   std::any_of(m_values.begin() + marker + 1, m_values.end(),
                               [value](const char* arg) { return std::strcmp(arg, value) == 0; });
        };
        for (char* value : kSwitches) {
            if (!given(value))
                m_values.push_back(value);
        }
    }
    m_count = int(m_values.size());
    m_values.push_back(nullptr);
}
