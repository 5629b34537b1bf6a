#pragma once

// The blocking bodies of inspect, restore and recovery; LibraryBackupService runs them on a
// worker inside its exclusive run.

#include <QString>

#include "core/async/progress.h"
#include "core/fs/library_lock.h"
#include "features/library_backup/backup_preview.h"

namespace vantelo::backup {

// Reads and checks the whole archive (every digest) and plans its merge into `root`.
// `progress` counts the archive's media bytes checked.
BackupPreview inspectArchive(const QString& root, const QString& file, const ProgressSink& progress = {});

// Merges the archive into the library at `root` through a staging folder and a journaled
// two-rename commit. The previous library folder is kept next to the root.
// `progress` counts the archive's media bytes read; it reaches the total once the restore has
// committed.
void restoreArchive(const QString& root, const QString& file, const ProgressSink& progress = {});

// The library lock of `root` (blocking, see LibraryLock), or the backup's "library_busy" failure
// when another process keeps it. Never call it while already holding the lock.
LibraryLock lockLibrary(const QString& root);

// Settles an interrupted restore of `root`; false when there was none.
bool recoverInterruptedRestoreAt(const QString& root);

}  // namespace vantelo::backup
