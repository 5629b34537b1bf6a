#pragma once

// A linear map from one timebase onto another (reference time → recorded file time), and the
// rounding and overflow-safe arithmetic every time computation of the recordings uses.

#include <QtGlobal>

namespace vantelo {

// Nearest integer, halves away from zero. Values beyond the 64-bit range saturate and NaN gives
// 0, so a degenerate speed or a hostile stored value never produces undefined arithmetic.
qint64 roundHalfAwayFromZero(double value);
// a + b and a - b, saturated at the 64-bit limits instead of overflowing.
qint64 saturatingAdd(qint64 a, qint64 b);
qint64 saturatingSub(qint64 a, qint64 b);

class TimeMapping {
 public:
  // Fails with ArgumentError("must be finite and positive", "scale") unless scale is finite and > 0.
  TimeMapping(qint64 offsetUs, double scale);

  qint64 offsetUs() const { return _offsetUs; }
  double scale() const { return _scale; }

  // offset + round(tUs × scale), microseconds in and out.
  qint64 targetTime(qint64 tUs) const;

  friend bool operator==(const TimeMapping&, const TimeMapping&) = default;

 private:
  qint64 _offsetUs;
  double _scale;
};

}  // namespace vantelo
