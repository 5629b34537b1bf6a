#include "features/library_backup/interrupted_work.h"

#include <QDebug>
#include <exception>

#include "core/errors.h"
#include "features/library_backup/library_restore.h"
#include "features/library_backup/restore_paths.h"
#include "features/library_backup/restore_recovery.h"
#include "infrastructure/storage/interrupted_leftovers.h"

namespace vantelo::backup {

bool settleInterruptedWorkAt(const QString& root) {
  // The library lock is held from before the recovery until after the clean-up: without it
  // another process may be between an import's rename and its index write, or start a restore.
  // The recovery runs inside this hold and does not take the lock again (a second holder in the
  // same process would wait for this one).
  const RestorePaths paths(root);
  const LibraryLock lock = lockLibrary(root);
  const bool recovered = recoverRestore(paths);
  try {
    removeAbandonedRestoreWork(paths);
    removeInterruptedLeftovers(root);
  } catch (const std::exception& error) {
    qWarning("the clean-up of interrupted work stopped, the rest is left for the next start: %s",
             qPrintable(errorText(error)));
  }
  return recovered;
}

}  // namespace vantelo::backup
