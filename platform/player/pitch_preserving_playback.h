#pragma once

namespace vantelo {

// Makes every player created afterwards by the platform's player factory keep the pitch of its
// audio at changed rates (a time-stretching filter that keeps drum hits in place, see the engine).
// Installed once per process by the host; nothing switches it off again.
void installPitchPreservingPlayback();
bool pitchPreservingPlaybackInstalled();

}  // namespace vantelo
