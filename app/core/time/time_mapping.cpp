/*
 * Rounds and combines 64-bit microsecond times; TimeMapping checks its scale once, when built, and
 * targetTime then chains the rounding and the saturating addition.
 */
#include "core/time/time_mapping.h"

#include <cmath>
#include <limits>

#include "core/errors.h"

namespace vantelo {

qint64 roundHalfAwayFromZero(double value) {
  if (std::isnan(value)) return 0;
  const double r = std::round(value);  // std::round rounds halves away from zero
  // 2^63 is exactly representable; anything at or beyond it does not fit.
  constexpr double limit = 9223372036854775808.0;
  // The upper test includes the limit and the lower one does not, because −2^63 fits in the type
  // while 2^63 does not.
  if (r >= limit) return std::numeric_limits<qint64>::max();
  if (r < -limit) return std::numeric_limits<qint64>::min();
  return static_cast<qint64>(r);
}

qint64 saturatingAdd(qint64 a, qint64 b) {
  qint64 out;
  if (!__builtin_add_overflow(a, b, &out)) return out;
  // An addition overflows only when both operands have the same sign, so the sign of b tells which
  // end was passed.
  return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

qint64 saturatingSub(qint64 a, qint64 b) {
  qint64 out;
  if (!__builtin_sub_overflow(a, b, &out)) return out;
  return b < 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

TimeMapping::TimeMapping(qint64 offsetUs, double scale) : _offsetUs(offsetUs), _scale(scale) {
  if (!std::isfinite(scale) || !(scale > 0)) {
    throw ArgumentError(QStringLiteral("must be finite and positive"), QStringLiteral("scale"));
  }
}

qint64 TimeMapping::targetTime(qint64 tUs) const {
  // Offset 500, scale 1.5 and time 3 give 4.5, rounded to 5, so 505.
  return saturatingAdd(_offsetUs, roundHalfAwayFromZero(static_cast<double>(tUs) * _scale));
}

}  // namespace vantelo
