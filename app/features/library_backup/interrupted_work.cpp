#include "features/library_backup/interrupted_work.h"

#include <QDebug>
#include <exception>

#include "core/errors.h"
#include "features/library_backup/restore_paths.h"
#include "features/library_backup/restore_recovery.h"
#include "infrastructure/storage/interrupted_leftovers.h"

namespace vantelo::backup {

bool settleInterruptedWorkAt(const QString& root) {
  // THE LIBRARY LOCK belongs here, held from before the recovery until after the clean-up:
  // without it another process may be between an import's rename and its index write (that
  // import holds its video's own lock, which the clean-up respects) or start a restore.
  const RestorePaths paths(root);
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
