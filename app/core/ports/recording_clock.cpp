/*
 * Backs the recording clock with the program's real clocks and QCoro's timer, through one shared
 * instance.
 */
#include "core/ports/recording_clock.h"

#include <qcoro/qcorotimer.h>

#include "core/time/clock.h"

namespace vantelo {

namespace {

class SystemRecordingClock : public RecordingClock {
 public:
  qint64 wallMicros() const override { return nowMicros(); }
  // The qualifier is needed: unqualified, the name would find this method and recurse endlessly.
  qint64 steadyMicros() const override { return vantelo::steadyMicros(); }
  QCoro::Task<void> sleepFor(std::chrono::milliseconds duration) override { return QCoro::sleepFor(duration); }
};

}  // namespace

RecordingClock& RecordingClock::system() {
  static SystemRecordingClock clock;
  return clock;
}

}  // namespace vantelo
