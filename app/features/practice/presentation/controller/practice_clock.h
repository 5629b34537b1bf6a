#pragma once

// The time the practice workspace waits on: the preparation countdown, the notice line, the
// delayed progress write, training rests and the mirror debounce. The workspace takes one at
// construction, so tests can move time by hand instead of waiting.

#include <QtGlobal>
#include <chrono>
#include <qcoro/qcorotask.h>

namespace vantelo {

class PracticeClock {
 public:
  virtual ~PracticeClock() = default;
  // A monotonic time in microseconds.
  virtual qint64 steadyMicros() const = 0;
  // Completes after `duration` has passed on this clock.
  virtual QCoro::Task<void> sleepFor(std::chrono::milliseconds duration) = 0;

  // The clock of the running program (the steady clock and the event loop's timers).
  static PracticeClock& system();
};

}  // namespace vantelo
