#pragma once

// One running operation shared by several callers: the first run() starts it, and every run()
// made while it is still running waits for it and gets the same result or the same error
// instead of starting another (two stop requests of a recording save one take). Once it has
// finished, the next run() starts a new one. UI thread only.
//
// The state lives in a block the running coroutine shares, so the owner may go while an
// operation still runs.

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace vantelo {

template <typename T>
class SharedOperation {
 public:
  bool running() const { return _slot->current != nullptr; }

  // `start` is a callable returning QCoro::Task<T>; it is called only when nothing runs.
  template <typename F>
  QCoro::Task<T> run(F start) {
    std::shared_ptr<Slot> slot = _slot;
    if (std::shared_ptr<Outcome> running = slot->current) {
      co_await Waiter{running.get()};
      if (running->error) std::rethrow_exception(running->error);
      // A copy of its own: QCoro 0.8 moves from a non-const lvalue given to co_return, which
      // would empty the result the other callers still read.
      T shared = *running->value;
      co_return shared;
    }
    auto outcome = std::make_shared<Outcome>();
    slot->current = outcome;
    try {
      QCoro::Task<T> task = start();
      outcome->value.emplace(co_await std::move(task));
    } catch (...) {
      outcome->error = std::current_exception();
    }
    slot->current.reset();
    outcome->done = true;
    std::vector<std::coroutine_handle<>> waiters = std::move(outcome->waiters);
    for (std::coroutine_handle<> waiter : waiters) waiter.resume();
    if (outcome->error) std::rethrow_exception(outcome->error);
    T mine = *outcome->value;
    co_return mine;
  }

 private:
  struct Outcome {
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;
    std::vector<std::coroutine_handle<>> waiters;
  };
  struct Slot {
    std::shared_ptr<Outcome> current;
  };
  struct Waiter {
    Outcome* outcome;
    bool await_ready() const noexcept { return outcome->done; }
    void await_suspend(std::coroutine_handle<> handle) { outcome->waiters.push_back(handle); }
    void await_resume() const noexcept {}
  };

  std::shared_ptr<Slot> _slot = std::make_shared<Slot>();
};

}  // namespace vantelo
