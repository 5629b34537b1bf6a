#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include "core/async/blocking_wait.h"

namespace vantelo::test {

// Runs a task to completion on a nested event loop and returns its value (rethrows errors).
template <typename T>
T await(QCoro::Task<T>&& task) {
  return blockingWait(std::move(task));
}

// Writes a file (creating its folder); returns its path.
QString writeFile(const QString& path, const QByteArray& content);
QByteArray readFile(const QString& path);
// Build folder of the project (for helper executables).
QString binDir();

}  // namespace vantelo::test
