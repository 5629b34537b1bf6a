#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <optional>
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

// Sets (or, with nullopt, removes) an environment variable for the life of the object and
// restores it afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<QByteArray>& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* _name;
  QByteArray _old;
  bool _had = false;
};

// Sets the local time zone (TZ) for the life of the object and restores it afterwards.
class ScopedZone {
 public:
  explicit ScopedZone(const QString& zone);
  ~ScopedZone();
  ScopedZone(const ScopedZone&) = delete;
  ScopedZone& operator=(const ScopedZone&) = delete;
  // Whether the system has the zone's data (tests skip zones it lacks).
  static bool available(const QString& zone);

 private:
  QByteArray _oldTz;
  bool _hadTz = false;
};

}  // namespace vantelo::test
