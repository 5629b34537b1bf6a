/*
 * Holds the hook in an atomic pointer; loading it once per step keeps the null check and the call
 * on the same value.
 */
#include "features/library_backup/restore_step_hook.h"

#include <atomic>

namespace vantelo::backup {

namespace {
std::atomic<RestoreStepHook> g_hook{nullptr};
}

void setRestoreStepHook(RestoreStepHook hook) { g_hook.store(hook); }

void reachRestoreStep(const char* step) {
  if (RestoreStepHook hook = g_hook.load()) hook(step);
}

}  // namespace vantelo::backup
