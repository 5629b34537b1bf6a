#pragma once

// A practice clock that only moves when the test moves it: sleeps complete in deadline order
// inside advance(), so countdowns, notices, delayed writes and rests run without real waiting.

#include <algorithm>
#include <coroutine>
#include <vector>

#include "features/practice/presentation/controller/practice_clock.h"

namespace vantelo::test {

class ManualPracticeClock final : public PracticeClock {
 public:
  ManualPracticeClock() = default;
  ManualPracticeClock(const ManualPracticeClock&) = delete;
  ManualPracticeClock& operator=(const ManualPracticeClock&) = delete;
  // Sleeps still pending complete now, as a program's timers would fire after its windows
  // closed: the flows behind them see that their owner is gone and end, and no suspended
  // coroutine is left behind.
  ~ManualPracticeClock() override {
    while (!_sleepers.empty()) advance(std::chrono::hours(24 * 365));
  }

  qint64 steadyMicros() const override { return _nowUs; }

  QCoro::Task<void> sleepFor(std::chrono::milliseconds duration) override {
    co_await Wait{this, _nowUs + std::chrono::duration_cast<std::chrono::microseconds>(duration).count()};
  }

  // Moves time on by `duration`, resuming every sleep that falls due on the way, earliest first.
  void advance(std::chrono::milliseconds duration) {
    const qint64 target = _nowUs + std::chrono::duration_cast<std::chrono::microseconds>(duration).count();
    while (true) {
      auto due = std::min_element(_sleepers.begin(), _sleepers.end(), [](const Sleeper& a, const Sleeper& b) {
        return a.deadline != b.deadline ? a.deadline < b.deadline : a.order < b.order;
      });
      if (due == _sleepers.end() || due->deadline > target) break;
      const Sleeper next = *due;
      _sleepers.erase(due);
      _nowUs = std::max(_nowUs, next.deadline);
      next.handle.resume();
    }
    _nowUs = target;
  }

  // Sleeps not yet due.
  int pendingSleeps() const { return int(_sleepers.size()); }

 private:
  struct Sleeper {
    qint64 deadline;
    qint64 order;
    std::coroutine_handle<> handle;
  };
  struct Wait {
    ManualPracticeClock* clock;
    qint64 deadline;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) {
      clock->_sleepers.push_back({deadline, clock->_order++, handle});
    }
    void await_resume() const noexcept {}
  };

  qint64 _nowUs = 1'000'000'000;
  qint64 _order = 0;
  std::vector<Sleeper> _sleepers;
};

}  // namespace vantelo::test
