#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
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
// Every entry under `root` (hidden ones too), sorted, with its size and a digest of each file's
// content: two snapshots are equal when nothing under `root` changed.
QStringList treeSnapshot(const QString& root);
// Build folder of the project (for helper executables).
QString binDir();

// Gives the test process a home of its own before anything runs: HOME and the XDG folders
// (config, data, cache, state, documents) point into a fresh temporary folder, removed when the
// process ends, so no test reads or writes the user's real library or settings; the programs the
// tests start inherit it. The home the process was started with stays known (originalHome).
// The sound server of the original home stays reachable (its socket and cookie are named in
// PULSE_SERVER / PULSE_COOKIE when they are not set already). Called by the shared test mains.
void isolateHome();
// The HOME the test process was started with (before isolateHome).
QString originalHome();
// The environment variable that carries it.
inline constexpr const char* kOriginalHomeVariable = "VANTELO_TEST_ORIGINAL_HOME";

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
