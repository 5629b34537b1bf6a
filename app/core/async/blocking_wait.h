#pragma once
// Runs a task to completion from synchronous code (command-line tools, tests): a nested event
// loop that records the value or the error of the task, then returns it (or rethrows).
// QCoro::waitFor never leaves its loop when the awaited task throws, hence this driver.

#include <QEventLoop>
#include <exception>
#include <optional>
#include <qcoro/qcorotask.h>

namespace vantelo {

namespace detail {
template <typename T>
QCoro::Task<void> driveToEnd(QCoro::Task<T> task, std::optional<T>* value, std::exception_ptr* error, bool* finished,
                             QEventLoop* loop) {
  try {
    value->emplace(co_await std::move(task));
  } catch (...) {
    *error = std::current_exception();
  }
  *finished = true;
  loop->quit();
}
inline QCoro::Task<void> driveToEnd(QCoro::Task<void> task, std::exception_ptr* error, bool* finished,
                                    QEventLoop* loop) {
  try {
    co_await std::move(task);
  } catch (...) {
    *error = std::current_exception();
  }
  *finished = true;
  loop->quit();
}
}  // namespace detail

template <typename T>
T blockingWait(QCoro::Task<T>&& task) {
  QEventLoop loop;
  std::optional<T> value;
  std::exception_ptr error;
  bool finished = false;
  auto driver = detail::driveToEnd<T>(std::move(task), &value, &error, &finished, &loop);
  if (!finished) loop.exec();
  if (error) std::rethrow_exception(error);
  return std::move(*value);
}

inline void blockingWait(QCoro::Task<void>&& task) {
  QEventLoop loop;
  std::exception_ptr error;
  bool finished = false;
  auto driver = detail::driveToEnd(std::move(task), &error, &finished, &loop);
  if (!finished) loop.exec();
  if (error) std::rethrow_exception(error);
}

}  // namespace vantelo
