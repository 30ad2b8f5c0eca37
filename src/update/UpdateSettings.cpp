#include "update/UpdateSettings.h"

#include <cstdlib>

UpdateSettings UpdateSettings::Defaults()
{
    UpdateSettings settings;
    settings.limits.maxProgramBytes = VELQUIN_UPDATE_MAX_BYTES;
    settings.publicKeyBase64 = QByteArrayLiteral(VELQUIN_UPDATE_PUBLIC_KEY);
    // The new program takes over at once; the running one has nothing left to do.
    settings.exitProcess = [] { std::exit(0); };
    return settings;
}
