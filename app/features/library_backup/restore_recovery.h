#pragma once

#include "features/library_backup/restore_paths.h"

namespace vantelo::backup {

// Settles a restore that a crash interrupted: phases "prepared" and "original_moved" roll the
// library back to its state before the restore, "committed" is accepted as done. Returns false
// when there is no journal. A failure leaves every folder and the journal where they are, so
// the next start tries again. Blocks.
bool recoverRestore(const RestorePaths& paths);

}  // namespace vantelo::backup
