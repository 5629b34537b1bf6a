#include "pitch_keeping_filter.h"

#include <cmath>

namespace vantelo {

namespace {
// The unstretched block after a reset, in media time.
constexpr double kFirstBlockMicros = 51'500;
// The sound held back, in real time.
constexpr double kHeldBackMicros = 5'333;
// How much later a start through the filter sounds than one without it: the sound held back and
// about 2 ms more (the clicks test end to end at 0.7x: 6.1 … 10.0 ms, 7.6 ms on the median).
constexpr double kStartLagMicros = 7'600;
}  // namespace

StartSoundShift pitchKeepingFilterStartShift(double rate) {
  if (!(rate > 0)) return {};
  StartSoundShift shift;
  shift.lag = std::chrono::microseconds(std::llround(kStartLagMicros));
  shift.runAhead = std::chrono::microseconds(std::llround(kFirstBlockMicros * (1.0 / rate - 1.0)));
  return shift;
}

std::chrono::microseconds pitchKeepingFilterCorrection(double rateAtReset, double rate) {
  if (!(rate > 0) || !(rateAtReset > 0)) return std::chrono::microseconds{0};
  return std::chrono::microseconds(std::llround(kFirstBlockMicros * (1.0 - rateAtReset) - kHeldBackMicros * rate));
}

}  // namespace vantelo
