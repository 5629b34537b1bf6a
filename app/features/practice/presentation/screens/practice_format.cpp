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
  using std::chrono::microseconds;
  qint64 target;
  if (framesPerSecond && std::isfinite(*framesPerSecond) && *framesPerSecond > 0) {
    const double frame = 1e6 / *framesPerSecond;
    const qint64 shown = std::llround(double(position.count()) / frame);
    const qint64 next = shown + direction;
    target = next <= 0 ? 0 : std::llround(double(next) * frame + frame / 4.0);
  } else {
    target = position.count() + direction * qint64(33000);
  }
  target = std::max<qint64>(0, target);
  if (duration.count() > 0) target = std::min<qint64>(target, duration.count());
  return microseconds(target);
}

}  // namespace vantelo
