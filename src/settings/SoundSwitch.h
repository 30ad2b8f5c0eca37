#pragma once

// Mutes the speakers when the setting Setting/soundoff is exactly "1" and
// un-mutes them otherwise.
void ApplySoundSetting();
