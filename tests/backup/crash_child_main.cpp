// Test helper: runs one backup operation on a library and, when asked, ends the process the
// moment the operation reaches a named step (of a restore or an export), as a crash would.
//   backup_crash_child restore ROOT ARCHIVE [STEP]
//   backup_crash_child recover ROOT
//   backup_crash_child export ROOT TARGET
// With BACKUP_CRASH_STEP_PAUSE_MS set, every step boundary also waits that long, which widens the
// commit so that kills at random moments land inside it.
// Exit status: 0 done, 3 the operation failed (message on stderr), 42 stopped at STEP.
#include <QCoreApplication>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <unistd.h>

#include "core/async/blocking_wait.h"
#include "core/errors.h"
#include "features/library_backup/backup_step_hook.h"
#include "features/library_backup/library_backup_service.h"

namespace {

std::string g_stopAt;
int g_pauseMs = 0;

void stopHook(const char* step) {
  if (g_stopAt == step) ::_exit(42);
  if (g_pauseMs > 0) ::usleep(static_cast<useconds_t>(g_pauseMs) * 1000);
}

QCoro::Task<void> restore(vantelo::LibraryBackupService* service, QString archive) {
  co_await service->restore(archive);
}

QCoro::Task<void> recover(vantelo::LibraryBackupService* service) { co_await service->recoverInterruptedRestore(); }

QCoro::Task<void> exportTo(vantelo::LibraryBackupService* service, QString target) {
  co_await service->exportTo(target);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments().mid(1);
  if (args.size() < 2) return 64;
  vantelo::LibraryBackupService service(args[1]);
  g_pauseMs = qEnvironmentVariableIntValue("BACKUP_CRASH_STEP_PAUSE_MS");
  const bool withFile = args[0] == QStringLiteral("restore") || args[0] == QStringLiteral("export");
  if (withFile && args.size() >= 3) {
    if (args.size() >= 4) g_stopAt = args[3].toStdString();
    if (args.size() >= 4 || g_pauseMs > 0) vantelo::backup::setBackupStepHook(&stopHook);
  } else if (args[0] != QStringLiteral("recover")) {
    return 64;
  }
  try {
    if (args[0] == QStringLiteral("export")) {
      vantelo::blockingWait(exportTo(&service, args[2]));
    } else {
      vantelo::blockingWait(args[0] == QStringLiteral("restore") ? restore(&service, args[2]) : recover(&service));
    }
  } catch (...) {
    std::fprintf(stderr, "%s\n", vantelo::errorText(std::current_exception()).toUtf8().constData());
    return 3;
  }
  return 0;
}
