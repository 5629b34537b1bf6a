#pragma once

// Runs blocking work (file copies, hashing, decoding, analysis) on a worker thread and lets
// the calling coroutine await it on its own thread. Exceptions thrown by the work are carried
// back and rethrown at the co_await.

#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <optional>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>
#include <type_traits>

namespace vantelo {

namespace detail {
template <typename R>
struct WorkerOutcome {
  std::optional<R> value;
  std::exception_ptr error;
};
template <>
struct WorkerOutcome<void> {
  std::exception_ptr error;
};
}  // namespace detail

// The work function is copied onto the worker; it must not touch UI-thread state.
//
// The coroutine rule of the whole code base, stated here once: GCC 12 destroys twice what is
// built member by member inside a co_await expression — the captures of a lambda temporary, and
// braced or designated aggregates such as `f({.title = …})` — (heap use-after-free under ASan).
// So every coroutine names such objects as locals first and awaits those (`auto work = [x]
// {...}; co_await runOnWorker(std::move(work));`, a request struct built before the call, a
// task held in a local). Take an awaited result into a local before testing it, too: with
// GCC 12, a coroutine whose `if (!co_await task)` awaited a worker never resumed.
template <typename F>
QCoro::Task<std::invoke_result_t<F>> runOnWorker(F work) {
  using R = std::invoke_result_t<F>;
  using Outcome = detail::WorkerOutcome<R>;
  QFuture<Outcome> future = QtConcurrent::run(QThreadPool::globalInstance(), [work = std::move(work)]() mutable {
    Outcome outcome;
    try {
      if constexpr (std::is_void_v<R>) {
        work();
      } else {
        outcome.value.emplace(work());
      }
    } catch (...) {
      outcome.error = std::current_exception();
    }
    return outcome;
  });
  Outcome outcome = co_await future;
  if (outcome.error) std::rethrow_exception(outcome.error);
  if constexpr (!std::is_void_v<R>) co_return std::move(*outcome.value);
}

}  // namespace vantelo
