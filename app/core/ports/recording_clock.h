#pragma once

// The clocks a recording runs on: the wall clock of take ids and creation times, the steady
// clock the camera stamps its frames with (and the reference player is sampled against), and
// the waits of the countdown. Tests move a manual clock by hand.

#include <QtGlobal>
#include <chrono>
#include <qcoro/qcorotask.h>

namespace vantelo {

class RecordingClock {
 public:
  virtual ~RecordingClock() = default;
  // Microseconds since the Unix epoch.
  virtual qint64 wallMicros() const = 0;
  // The steady clock (steadyMicros) in microseconds.
  virtual qint64 steadyMicros() const = 0;
  // Completes after `duration` has passed on this clock.
  virtual QCoro::Task<void> sleepFor(std::chrono::milliseconds duration) = 0;

  // The clocks of the running program.
  static RecordingClock& system();
};

}  // namespace vantelo
