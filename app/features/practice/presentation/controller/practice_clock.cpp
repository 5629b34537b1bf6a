#include "features/practice/presentation/controller/practice_clock.h"

#include <qcoro/qcorotimer.h>

#include "core/time/clock.h"

namespace vantelo {

namespace {

class SystemPracticeClock final : public PracticeClock {
 public:
  qint64 steadyMicros() const override { return vantelo::steadyMicros(); }
  QCoro::Task<void> sleepFor(std::chrono::milliseconds duration) override { co_await QCoro::sleepFor(duration); }
};

}  // namespace

PracticeClock& PracticeClock::system() {
  static SystemPracticeClock clock;
  return clock;
}

}  // namespace vantelo
