#include "features/practice/presentation/controller/practice_clock.h"

#include <QTimer>
#include <qcoro/qcorotimer.h>

#include "core/time/clock.h"

namespace vantelo {

namespace {

class SystemPracticeClock final : public PracticeClock {
 public:
  qint64 steadyMicros() const override { return vantelo::steadyMicros(); }
  // A precise timer: the count-in's beats wait on it, and a coarse one fires up to 5 % of the
  // wait early or late (30 ms of a 600 ms beat).
  QCoro::Task<void> sleepFor(std::chrono::milliseconds duration) override {
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    timer.start(duration);
    co_await timer;
  }
};

}  // namespace

PracticeClock& PracticeClock::system() {
  static SystemPracticeClock clock;
  return clock;
}

}  // namespace vantelo
