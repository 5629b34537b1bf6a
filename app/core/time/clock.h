#pragma once

#include <QtGlobal>

namespace vantelo {

// Wall-clock time in microseconds since the Unix epoch.
qint64 nowMicros();
// Milliseconds since the epoch: microseconds divided by 1000, rounded towards negative infinity.
qint64 nowMillis();
// Floor division used for the clock conversions.
inline qint64 floorDiv(qint64 a, qint64 b) {
  qint64 q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}
// A steady (monotonic) clock in microseconds, for durations and device-clock mapping.
qint64 steadyMicros();

}  // namespace vantelo
