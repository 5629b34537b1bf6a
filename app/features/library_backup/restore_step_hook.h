#pragma once

// Named points between the steps of a restore's commit, for crash tests: a test helper process
// installs a hook that ends the process at one of them. Nothing is installed in the
// application, where reaching a point costs one pointer check.

namespace vantelo::backup {

using RestoreStepHook = void (*)(const char* step);

// Installs (or, with nullptr, removes) the process-wide hook.
void setRestoreStepHook(RestoreStepHook hook);
// Called by the restore at each step boundary.
void reachRestoreStep(const char* step);

}  // namespace vantelo::backup
