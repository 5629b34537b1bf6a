#include "pitch_keeping_filter.h"

#include <cmath>

namespace vantelo {

namespace {
// The unstretched block after a reset, in media time.
constexpr double kFirstBlockMicros = 51'500;
// The sound held back, in real time.
constexpr double kHeldBackMicros = 5'333;
}  // namespace

std::chrono::microseconds pitchKeepingFilterCorrection(double rateAtReset, double rate) {
  if (!(rate > 0) || !(rateAtReset > 0)) return std::chrono::microseconds{0};
  return std::chrono::microseconds(std::llround(kFirstBlockMicros * (1.0 - rateAtReset) - kHeldBackMicros * rate));
}

}  // namespace vantelo
