#pragma once

// Backup of the whole library into one self-checking archive file, its inspection, a journaled
// restore that merges an archive into the library, and the recovery of a restore interrupted by
// a crash. Every operation runs on a worker thread and is awaited; at most one operation runs
// per library root in the whole process (a second one fails with code "busy").
// Failures are LibraryBackupException {code, message} (messages shown as is) or, for
// unexpected file-system problems, FileSystemError.

#include <QString>
#include <qcoro/qcorotask.h>

#include "core/async/progress.h"
#include "features/library_backup/backup_preview.h"
#include "features/library_backup/backup_results.h"

namespace vantelo {

class LibraryBackupService {
 public:
  // `root` is the library folder (LocalPackRepository::storageDirectory(create: false)); it is
  // made absolute and normalised here. Several services may exist for the same root.
  explicit LibraryBackupService(const QString& root);

  const QString& root() const { return _root; }

  // Writes the archive of the library to `target` (created under a temporary name and moved
  // into place only when complete).
  // `progress` (called on the worker; see core/async/progress.h) counts the media bytes copied.
  QCoro::Task<BackupExportResult> exportTo(QString target, ProgressSink progress = {});
  // The size the archive of the current library would have (reads no media content).
  QCoro::Task<qint64> estimateExportBytes();
  // Checks the whole archive and tells what a restore would change.
  QCoro::Task<BackupPreview> inspect(QString archive, ProgressSink progress = {});
  // Merges the archive into the library; the previous folder stays next to the library.
  QCoro::Task<RestoreResult> restore(QString archive, ProgressSink progress = {});
  // Settles a restore a crash interrupted; true when a journal was found and processed. The
  // application's load awaits this before reading the index.
  QCoro::Task<bool> recoverInterruptedRestore();
  // What every start awaits before it reads the library: the recovery above, then the removal
  // of what interrupted work left (interrupted_work.h). True when a journal was processed.
  QCoro::Task<bool> settleInterruptedWork();

 private:
  QString _root;
};

}  // namespace vantelo
