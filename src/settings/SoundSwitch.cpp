/*
 * Reads Setting/soundoff, defaulting to "0", and sets the speaker mute from it.
 */
#include "settings/SoundSwitch.h"

#include "app/SettingsFile.h"
#include "platform/MutePulse.h"

void ApplySoundSetting()
{
    const QString soundOff =
        ReadSetting(QStringLiteral("Setting"), QStringLiteral("soundoff"), QStringLiteral("0"));
    SetSpeakerMute(soundOff == u"1");
}
