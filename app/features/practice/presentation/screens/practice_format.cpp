/*
 * Turns a millisecond position into clock text and works out the clamped target of a frame step,
 * without keeping any state.
 */
#include "features/practice/presentation/screens/practice_format.h"

#include <algorithm>
#include <cmath>

namespace vantelo {

QString formatClock(qint64 ms) {
  const qint64 totalSeconds = std::max<qint64>(0, ms) / 1000;
  return QStringLiteral("%1:%2")
      .arg(totalSeconds / 60, 2, 10, QLatin1Char('0'))
      .arg(totalSeconds % 60, 2, 10, QLatin1Char('0'));
}

std::chrono::microseconds frameStepTarget(std::chrono::microseconds position, std::chrono::microseconds duration,
                                          int direction, std::optional<double> framesPerSecond) {
  constexpr qint64 kUnknownRateStepUs = 33'000;
  const bool rateKnown = framesPerSecond && std::isfinite(*framesPerSecond) && *framesPerSecond > 0;
  // At 25 fps a step is 1e6 / 25 = 40 000 µs, so stepping forward from 80 000 gives 120 000. The
  // lower bound of 1 keeps an extremely high rate from rounding to a step of zero.
  const qint64 frameUs = rateKnown ? std::max<qint64>(1, std::llround(1e6 / *framesPerSecond)) : kUnknownRateStepUs;
  qint64 target = std::max<qint64>(0, position.count() + direction * frameUs);
  if (duration.count() > 0) target = std::min<qint64>(target, duration.count());
  return std::chrono::microseconds(target);
}

}  // namespace vantelo
