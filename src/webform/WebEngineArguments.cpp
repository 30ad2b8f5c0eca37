#include "webform/WebEngineArguments.h"

#include <QByteArray>
#include <QtGlobal>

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
} // namespace

WebEngineArguments::WebEngineArguments(int argc, char* argv[])
{
    bool marked = false;
    for (int i = 0; i < argc; ++i) {
        m_values.push_back(argv[i]);
        marked = marked || (i > 0 && std::strcmp(argv[i], kMarker) == 0);
    }
    if (qEnvironmentVariableIsSet(kFlagsVariable)) {
        // The player's own flags stay; ours follow them.
        QByteArray flags = qgetenv(kFlagsVariable);
        for (const char* value : kSwitches)
            flags += ' ' + QByteArray(value);
        qputenv(kFlagsVariable, flags.trimmed());
    } else {
        if (!marked)
            m_values.push_back(kMarker);
        m_values.insert(m_values.end(), std::begin(kSwitches), std::end(kSwitches));
    }
    m_count = int(m_values.size());
    m_values.push_back(nullptr);
}

std::vector<const char*> WebEngineArguments::Switches()
{
    return {std::begin(kSwitches), std::end(kSwitches)};
}
