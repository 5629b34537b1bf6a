#pragma once

#include "features/library_backup/restore_paths.h"

namespace vantelo::backup {

// Settles a restore that a crash interrupted: phases "prepared" and "original_moved" roll the
// library back to its state before the restore, "committed" is accepted as done. Returns false
// when there is no journal. A failure leaves every folder and the journal where they are, so
// the next start tries again. Blocks.
bool recoverRestore(const RestorePaths& paths);

// Removes what restores of this root left when they were killed before their journal said
// "prepared", or what a rolled back restore set aside: staging folders nobody holds (a running
// restore holds its staging folder's lock) and a journal's side file without a journal. Does
// nothing while a journal exists (the recovery has not settled it). Never touches the previous
// folders, which are the pre-restore copies. Returns the removed paths. Blocks.
QStringList removeAbandonedRestoreWork(const RestorePaths& paths);

}  // namespace vantelo::backup
