#pragma once

#include <QByteArray>
#include <QString>
#include <QEventLoop>
#include <QTemporaryDir>
#include <exception>
#include <optional>
#include <qcoro/qcorotask.h>

namespace vantelo::test {

namespace detail {
// QCoro::waitFor never leaves its loop when the awaited task throws, so the tests run their own
// loop: the driver coroutine records the value or the exception, then quits.
template <typename T>
QCoro::Task<void> drive(QCoro::Task<T> task, std::optional<T>* value, std::exception_ptr* error,
                        bool* finished, QEventLoop* loop) {
  try {
    value->emplace(co_await std::move(task));
  } catch (...) {
    *error = std::current_exception();
  }
  *finished = true;
  loop->quit();
}
inline QCoro::Task<void> driveVoid(QCoro::Task<void> task, std::exception_ptr* error, bool* finished,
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

// Runs a task to completion on a nested event loop and returns its value (rethrows errors).
template <typename T>
T await(QCoro::Task<T>&& task) {
  QEventLoop loop;
  std::optional<T> value;
  std::exception_ptr error;
  bool finished = false;
  auto driver = detail::drive<T>(std::move(task), &value, &error, &finished, &loop);
  if (!finished) loop.exec();
  if (error) std::rethrow_exception(error);
  return std::move(*value);
}
inline void await(QCoro::Task<void>&& task) {
  QEventLoop loop;
  std::exception_ptr error;
  bool finished = false;
  auto driver = detail::driveVoid(std::move(task), &error, &finished, &loop);
  if (!finished) loop.exec();
  if (error) std::rethrow_exception(error);
}

// Writes a file (creating its folder); returns its path.
QString writeFile(const QString& path, const QByteArray& content);
QByteArray readFile(const QString& path);
// Build folder of the project (for helper executables).
QString binDir();

}  // namespace vantelo::test
