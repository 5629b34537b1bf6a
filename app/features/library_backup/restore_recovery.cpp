/*
 * Settles the folders around a library root after an interrupted restore. recoverRestore combines
 * the journal's phase and hadRoot with the folders that exist now, then rolls back or accepts the
 * result. After each move the folders alone show how far it got, so a second run can continue, and
 * the journal goes only after the moves. removeAbandonedRestoreWork does its clearing once no
 * journal exists, so it belongs after the recovery.
 */
#include "features/library_backup/restore_recovery.h"

#include <QDebug>
#include <QRegularExpression>

#include "core/fs/file_lock.h"
#include "core/fs/paths.h"
#include "features/library_backup/backup_failure.h"
#include "features/library_backup/fs_probe.h"
#include "features/library_backup/restore_journal.h"
#include "features/library_backup/backup_step_hook.h"

namespace vantelo::backup {

namespace {
[[noreturn]] void failAmbiguous() { failInvalidJournal(QStringLiteral("恢复目录状态不明确，文件保持原样")); }
}  // namespace

bool recoverRestore(const RestorePaths& paths) {
  const std::optional<RestoreJournal> journal = readJournal(paths);
  if (!journal) return false;

  const QString root = paths.root();
  const QString stage = paths.stage(journal->token);
  const QString previous = paths.previous(journal->token);
  requireDirectoryOrMissing(root);
  requireDirectoryOrMissing(stage);
  requireDirectoryOrMissing(previous);
  const bool r = entryExists(root);
  const bool p = entryExists(previous);

  if (journal->phase == RestorePhase::Prepared) {
    // The original is either still at root or already at previous, if the crash came before the
    // journal's next phase. Both at once, or either one without an original, fits no step, so
    // nothing is moved.
    if ((!journal->hadRoot && (r || p)) || (journal->hadRoot && r && p)) {
      failInvalidJournal(QStringLiteral("恢复日志与当前目录状态不一致，全部文件保持原样"));
    }
  }

  if (journal->phase == RestorePhase::Committed) {
    if (!r) failInvalidJournal(QStringLiteral("恢复后的目录缺失，恢复前副本保持原样"));
  } else {
    // With a previous copy present, whatever stands at root is the new library. It moves aside
    // first to free the name; a crash between the two moves leaves p without r, and the next run
    // then needs only the second move.
    if (p) {
      if (r) {
        if (entryExists(stage)) failAmbiguous();
        moveDurably(root, stage);
        reachBackupStep("recovery_new_library_set_aside");
      }
      moveDurably(previous, root);
      reachBackupStep("recovery_original_back");
    } else if (journal->hadRoot && !r) {
      failInvalidJournal(QStringLiteral("原库和恢复前副本均缺失，未自动清理任何文件"));
    } else if (!journal->hadRoot && r) {
      if (entryExists(stage)) failAmbiguous();
      moveDurably(root, stage);
      reachBackupStep("recovery_new_library_set_aside");
    }
    // After "original_moved" the staging folder holds the new library; it stays on disk.
    if (journal->phase == RestorePhase::Prepared) removeTree(stage);
  }

  removeFileDurably(paths.journal());
  removeFileDurably(paths.journalPending());
  return true;
}

QStringList removeAbandonedRestoreWork(const RestorePaths& paths) {
  QStringList removed;
  if (entryExists(paths.journal()) || entryKind(paths.parent()) != EntryKind::Directory) return removed;
  const QRegularExpression stageName(QStringLiteral("^") + QRegularExpression::escape(path::basename(paths.prefix())) +
                                     QStringLiteral("-[0-9a-f]{32}\\.stage$"));
  bool restoreRunning = false;
  for (const QString& name : listEntryNames(paths.parent())) {
    if (!stageName.match(name).hasMatch()) continue;
    const QString stage = path::join(paths.parent(), name);
    if (entryKind(stage) != EntryKind::Directory) continue;
    // The lock lasts until this iteration ends, so the folder is still held while removeTree runs.
    const fs::LockedFile held = fs::lockIfIdle(stage, true);
    if (!held.held()) {
      restoreRunning = true;  // another process is assembling this one
      continue;
    }
    removeTree(stage);
    removed << stage;
  }
  // A running restore writes the side file while it holds its staging folder.
  if (!restoreRunning && entryExists(paths.journalPending())) {
    removeFileDurably(paths.journalPending());
    removed << paths.journalPending();
  }
  return removed;
}

}  // namespace vantelo::backup
