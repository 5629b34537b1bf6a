#include "features/library_backup/exclusive_run.h"

#include <QSet>
#include <mutex>

#include "features/library_backup/backup_failure.h"

namespace vantelo::backup {

namespace {
// Operations start on the UI thread, but the command-line tool and tests may start them from
// other threads: the set is guarded.
std::mutex& busyMutex() {
  static std::mutex mutex;
  return mutex;
}
QSet<QString>& busyRoots() {
  static QSet<QString> roots;
  return roots;
}
}  // namespace

ExclusiveRun::ExclusiveRun(QString root) : _root(std::move(root)) {
  std::lock_guard lock(busyMutex());
  if (busyRoots().contains(_root)) fail("busy", QStringLiteral("练习库正在处理中，请稍后重试"));
  busyRoots().insert(_root);
}

ExclusiveRun::~ExclusiveRun() {
  std::lock_guard lock(busyMutex());
  busyRoots().remove(_root);
}

bool ExclusiveRun::isBusy(const QString& root) {
  std::lock_guard lock(busyMutex());
  return busyRoots().contains(root);
}

}  // namespace vantelo::backup
