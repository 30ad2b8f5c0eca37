#include "update/UpdateSettings.h"

#include "app/ProgramEnd.h"

UpdateSettings UpdateSettings::Defaults()
{
    UpdateSettings settings;
    settings.limits.maxProgramBytes = VELQUIN_UPDATE_MAX_BYTES;
    settings.publicKeyBase64 = QByteArrayLiteral(VELQUIN_UPDATE_PUBLIC_KEY);
    // The new program takes over at once; the running one has nothing left to do.
    settings.exitProcess = [] { ProgramEnd::Request(0); };
    return settings;
}
