/*
 * Blends start timings: 4000 µs, then 6000 µs give 5000; a further 7000 µs gives 6000.
 */
#include "features/practice/application/services/playback_start_delay.h"

#include <cmath>

namespace vantelo {

void PlaybackStartDelay::addTiming(std::chrono::microseconds delay) {
  _estimate = _timed ? std::chrono::microseconds(std::llround(double(_estimate.count() + delay.count()) / 2.0)) : delay;
  _timed = true;
}

}  // namespace vantelo
