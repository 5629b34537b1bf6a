#pragma once

// The filter that keeps the pitch of a player's sound at changed rates, and where its sound lies
// against the core's audio position.
//
// The core's own default stretcher moves each drum hit by up to a window: at 0.7x the hits of an
// even beat lay -9 ... +15 ms from their places, more than the beat cues may be off. This
// phase-vocoder stretcher keeps them within about 3.5 ms with the pitch, the purity of a tone and
// the level as they were (bench/clicks/stretchers.sh compares the candidates).
//
// The player puts it in at rates other than 1 only: at normal speed the sound goes through
// unfiltered, as with the default one.
//
// Its sound is not where the core's audio position (audio-pts) says, in two ways that were
// measured (the first drum of its output written to a file, and the clicks test end to end):
//   - after every reset of the filter (put in, a seek) it plays its first block of 51.5 ms of
//     media unstretched, so from then on the sound runs (1 - rate) x 51.5 ms of media ahead of
//     the position the core counts;
//   - it holds back 256 samples (5.3 ms at 48 kHz) of sound the core does not count.

#include <chrono>

#include "core/ports/start_sound_shift.h"

namespace vantelo {

inline constexpr const char* kPitchKeepingFilter = "rubberband";

// What to add to the core's audio position to get the media time being heard, at `rate`, when
// the filter was last reset at `rateAtReset`.
std::chrono::microseconds pitchKeepingFilterCorrection(double rateAtReset, double rate);

// A start at `rate` through the filter against one at normal speed (without it): it sounds later
// by the sound held back (and a little of the filter's own start, measured end to end), and
// after its first block it runs ahead of a steady playback at `rate` by that block's real time
// saved.
StartSoundShift pitchKeepingFilterStartShift(double rate);

}  // namespace vantelo
