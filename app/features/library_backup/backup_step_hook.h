#pragma once

// Named points between the steps of an export or a restore, for tests: a crash-test helper
// process installs a hook that ends the process at one of them, and a test can change the
// library at a point to check that the change is detected. Nothing is installed in the
// application, where reaching a point costs one atomic load.

namespace vantelo::backup {

using BackupStepHook = void (*)(const char* step);

// Installs (or, with nullptr, removes) the process-wide hook.
void setBackupStepHook(BackupStepHook hook);
// Called by export and restore at each step boundary, on the worker thread.
void reachBackupStep(const char* step);

}  // namespace vantelo::backup
