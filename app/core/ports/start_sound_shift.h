#pragma once

// How a player's start at its current speed sounds against one at normal speed, when something
// in the sound's path (a time-stretcher) treats the first moments of a start differently. A
// start's delay is measured by reckoning back from a later heard position at the playing speed;
// the start at normal speed is the reference.

#include <chrono>

namespace vantelo {

struct StartSoundShift {
  // How much later than at normal speed the start begins to sound.
  std::chrono::microseconds lag{0};
  // How much sooner than a steady playback at this speed the sound after the first moments
  // comes (the stretcher plays its first block unstretched): a start's sound reckoned back from
  // a later heard position lies this much too early.
  std::chrono::microseconds runAhead{0};
};

}  // namespace vantelo
