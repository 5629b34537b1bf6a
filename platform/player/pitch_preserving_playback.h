#pragma once

namespace vantelo {

// Makes every player created afterwards by the platform's player factory keep the pitch of its
// audio at changed rates (a time-stretching filter, scaletempo2, at any rate other than 1).
// Installed once per process by the host; nothing switches it off again.
void installPitchPreservingPlayback();
bool pitchPreservingPlaybackInstalled();

}  // namespace vantelo
