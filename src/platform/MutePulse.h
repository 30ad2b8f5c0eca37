#pragma once

// Sets the mute switch of the sound server's default output. Returns true when a
// server and its default output were found; the server is never started here.
// Waits at most a few seconds.
bool SetSpeakerMute(bool mute);
