/*
 * Gives the blocking backup functions an asynchronous face. Each operation claims the root, hands
 * a closure to the worker and suspends until it ends; a failure in the worker function reaches the
 * caller through the awaited task. The claim lives in the coroutine frame, so the root stays busy
 * across the suspension and is released on success and failure alike.
 */
#include "features/library_backup/library_backup_service.h"

#include "core/async/worker.h"
#include "core/fs/paths.h"
#include "features/library_backup/exclusive_run.h"
#include "features/library_backup/interrupted_work.h"
#include "features/library_backup/library_export.h"
#include "features/library_backup/library_restore.h"

namespace vantelo {

// ExclusiveRun compares roots as plain strings, so the path is brought to one spelling here. A
// relative root is also fixed now and no longer depends on a later change of working directory.
LibraryBackupService::LibraryBackupService(const QString& root) : _root(path::normalize(path::absolute(root))) {}

// Each operation copies the root before its first suspension: the service object may be gone
// by the time the worker finishes, the coroutine frame is not.

QCoro::Task<BackupExportResult> LibraryBackupService::exportTo(QString target, ProgressSink progress) {
  const QString root = _root;
  // Must come before the work is handed over: a second operation on the same root throws here and
  // its closure is never run.
  backup::ExclusiveRun run(root);
  auto work = [root, target, progress] { return backup::exportLibrary(root, target, progress); };
  const QString file = co_await runOnWorker(std::move(work));
  co_return BackupExportResult{file};
}

QCoro::Task<qint64> LibraryBackupService::estimateExportBytes() {
  const QString root = _root;
  // Held for the estimate too, although it only returns a number, so it cannot overlap a restore
  // started in this process.
  backup::ExclusiveRun run(root);
  auto work = [root] { return backup::estimateExportSize(root); };
  co_return co_await runOnWorker(std::move(work));
}

QCoro::Task<BackupPreview> LibraryBackupService::inspect(QString archive, ProgressSink progress) {
  const QString root = _root;
  backup::ExclusiveRun run(root);
  auto work = [root, archive, progress] { return backup::inspectArchive(root, archive, progress); };
  co_return co_await runOnWorker(std::move(work));
}

QCoro::Task<RestoreResult> LibraryBackupService::restore(QString archive, ProgressSink progress) {
  const QString root = _root;
  backup::ExclusiveRun run(root);
  // The closure returns nothing; reaching the co_return below without an exception is what tells
  // the caller the restore succeeded.
  auto work = [root, archive, progress] { backup::restoreArchive(root, archive, progress); };
  co_await runOnWorker(std::move(work));
  co_return RestoreResult{};
}

QCoro::Task<bool> LibraryBackupService::recoverInterruptedRestore() {
  const QString root = _root;
  backup::ExclusiveRun run(root);
  auto work = [root] { return backup::recoverInterruptedRestoreAt(root); };
  co_return co_await runOnWorker(std::move(work));
}

QCoro::Task<bool> LibraryBackupService::settleInterruptedWork() {
  const QString root = _root;
  backup::ExclusiveRun run(root);
  // Goes further than the recovery alone by also removing leftovers. The result speaks only of the
  // recovery: a clean-up that fails is logged, and the value is still returned.
  auto work = [root] { return backup::settleInterruptedWorkAt(root); };
  co_return co_await runOnWorker(std::move(work));
}

}  // namespace vantelo
