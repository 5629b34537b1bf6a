/*
 * Holds one process-wide atomic pointer; reaching a step loads it once, so a concurrent removal
 * cannot null the call.
 */
#include "features/library_backup/backup_step_hook.h"

#include <atomic>

namespace vantelo::backup {

namespace {
std::atomic<BackupStepHook> g_hook{nullptr};
}

void setBackupStepHook(BackupStepHook hook) { g_hook.store(hook); }

void reachBackupStep(const char* step) {
  if (BackupStepHook hook = g_hook.load()) hook(step);
}

}  // namespace vantelo::backup
