#include "features/library_backup/library_restore.h"

#include <QDebug>
#include <QFile>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "core/errors.h"
#include "core/fs/library_lock.h"
#include "core/fs/durable_file.h"
#include "core/fs/library_bounds.h"
#include "core/fs/file_lock.h"
#include "core/fs/paths.h"
#include "core/logging.h"
#include "features/library_backup/archive_reader.h"
#include "features/library_backup/backup_constants.h"
#include "features/library_backup/backup_failure.h"
#include "features/library_backup/backup_messages.h"
#include "features/library_backup/current_indexes.h"
#include "features/library_backup/folder_clone.h"
#include "features/library_backup/fs_probe.h"
#include "features/library_backup/library_checks.h"
#include "features/library_backup/logical_path.h"
#include "features/library_backup/merge_plan.h"
#include "features/library_backup/restore_journal.h"
#include "features/library_backup/restore_recovery.h"
#include "features/library_backup/backup_step_hook.h"
#include "features/library_backup/secure_token.h"
#include "features/library_backup/sha256_digest.h"

namespace vantelo::backup {

namespace {

void writeStagedIndex(const QString& stage, const QString& name, const Json& rows) {
  const std::string text = dumpJson(rows);
  if (static_cast<qint64>(text.size()) > kMaxMetadataBytes) failInvalidBackup(kIndexTooLarge);
  const QString file = path::join(stage, name);
  requireInsideRoot(stage, file);
  // The clone may have brought the current index along; it is replaced, never written through.
  fs::removeFile(file);
  fs::writeFileSynced(file, QByteArray(text.data(), static_cast<qsizetype>(text.size())));
}

void makeFolder(const QString& dir) {
  if (::mkdir(QFile::encodeName(dir).constData(), 0755) != 0) throwErrno(QStringLiteral("Creation failed"), dir);
}

// The part of a restore before the commit: after the checks, everything happens in the staging
// folder, so the library is untouched until the commit.
void stageRestore(const QString& root, const QString& file, const MergePlan& plan, const BackupArchive& archive,
                  const QString& stage, bool hadRoot, fs::LockedFile& stageLock,
                  const std::function<void(qint64)>& advanced) {
  fs::createDirectories(path::dirname(root));
  {
    // Held for the whole restore: the clean-up of interrupted work removes a staging folder only
    // when nobody holds it. That clean-up runs under the library lock, so the folder is made and
    // locked under it too: a clean-up in another process between the two would take the new,
    // still unlocked folder for an abandoned one.
    const LibraryLock lock = lockLibrary(root);
    makeFolder(stage);
    reachBackupStep("stage_made");
    stageLock = fs::lockIfIdle(stage, true);
  }
  if (!stageLock.held()) throw FileSystemError(QStringLiteral("Cannot lock folder"), stage);
  if (hadRoot) cloneFolderContents(root, stage);
  readPayload(file, archive, stage, plan.reusable, advanced);
  writeStagedIndex(stage, kPacksIndex, plan.mergedPacks);
  writeStagedIndex(stage, kTakesIndex, plan.mergedTakes);
  // Everything staged reaches the disk before the journal can say "prepared".
  syncFileSystem(stage);
  reachBackupStep("staged");
}

// The last checks before the commit; they run under the library lock, which the commit keeps,
// so no other process can write the library between them and the two renames.
void checkUnchanged(const QString& root, const QString& stage, const BackupArchive& archive, const MergePlan& plan,
                    const IndexSignatures& before) {
  checkNoRecoveryPending(root);
  if (indexSignatures(root) != before) {
    fail("library_changed", QStringLiteral("练习库在恢复期间发生变化，原库未修改"));
  }
  if (indexSignatures(root) != before || !planMerge(root, archive).preview.conflicts.isEmpty()) {
    fail("library_changed", QStringLiteral("当前库在恢复准备期间有更新，已停止提交"));
  }
  for (const InventoryEntry& entry : archive.files) {
    if (!plan.reusable.contains(entry.path)) continue;
    const QString staged = joinLogical(stage, entry.path);
    qint64 size = -1;
    const bool same = entryKind(staged) == EntryKind::RegularFile && sha256OfFile(staged, &size) == entry.sha256 &&
                      size == entry.size;
    if (!same) fail("library_changed", QStringLiteral("现有素材在复制期间有变化，已保留原库"));
  }
  reachBackupStep("reusable_checked");
  checkNoRecoveryPending(root);
  if (indexSignatures(root) != before) fail("library_changed", QStringLiteral("当前记录在提交前改变，已停止恢复"));
}

// Copies that other processes are still writing into the library (held partial files in its
// folders) get a second name in the staging folder, so that their writers find them at the
// same path once the staging folder is the library: the writer goes on with the same file and
// renames it into place later, under the lock. Runs under the library lock, which writers take
// to create their partial files, so no new one appears meanwhile. Answers the carried names in
// the current library, to be removed once the new library is in place.
QStringList carryLiveCopies(const QString& root, const QString& stage) {
  QStringList carried;
  for (const QString& folder : listEntryNames(root)) {
    const QString from = path::join(root, folder);
    if (entryKind(from) != EntryKind::Directory) continue;
    for (const QString& name : listEntryNames(from)) {
      if (!name.endsWith(QStringLiteral(".partial"))) continue;
      const QString file = path::join(from, name);
      if (entryKind(file) != EntryKind::RegularFile || fs::lockIfIdle(file).held()) continue;
      const QString into = path::join(stage, folder);
      requireInsideRoot(stage, into);
      if (!entryExists(into)) makeFolder(into);
      const QString target = path::join(into, name);
      // The clone's copy of a file still being written is incomplete; the live file replaces it.
      if (entryExists(target)) fs::removeFile(target);
      if (::link(QFile::encodeName(file).constData(), QFile::encodeName(target).constData()) != 0) {
        throwErrno(QStringLiteral("Cannot link file"), target);
      }
      carried << path::join(folder, name);
    }
  }
  return carried;
}

// The earlier names of carried copies, in the library as it was before the restore.
void dropCarriedNames(const QString& previous, const QStringList& carried) {
  for (const QString& name : carried) {
    try {
      fs::removeFile(path::join(previous, name));
    } catch (const std::exception& error) {
      qWarning("a copy carried into the restored library keeps its old name too: %s", qPrintable(errorText(error)));
    }
  }
}

// A per-chunk counter that reports to `progress` without ever reaching the total.
std::function<void(qint64)> payloadCounter(const BackupArchive& archive, const ProgressSink& progress, qint64* total) {
  *total = 0;
  for (const InventoryEntry& entry : archive.files) *total += entry.size;
  if (!progress) return {};
  progress(0, *total);
  auto done = std::make_shared<qint64>(0);
  const qint64 all = *total;
  return [done, all, progress](qint64 bytes) {
    *done += bytes;
    progress(progressBeforeTheEnd(*done, all), all);
  };
}

}  // namespace

LibraryLock lockLibrary(const QString& root) {
  try {
    return LibraryLock::acquireBlocking(root);
  } catch (const LibraryBusyError& busy) {
    fail(LibraryBusyError::kCode, busy.message());
  }
}

BackupPreview inspectArchive(const QString& root, const QString& file, const ProgressSink& progress) {
  const BackupArchive archive = readArchive(file);
  qint64 total = 0;
  readPayload(file, archive, std::nullopt, {}, payloadCounter(archive, progress, &total));
  BackupPreview preview = planMerge(root, archive).preview;
  if (progress) progress(total, total);
  return preview;
}

void restoreArchive(const QString& root, const QString& file, const ProgressSink& progress) {
  const RestorePaths paths(root);
  {
    LibraryLock lock = lockLibrary(root);
    recoverRestore(paths);
  }
  // The signatures are taken before the plan reads the indexes: an index written while the plan
  // hashes the library's files would otherwise be missing from the merged index unnoticed.
  const IndexSignatures before = indexSignatures(root);
  const BackupArchive archive = readArchive(file);
  const MergePlan plan = planMerge(root, archive);
  if (!plan.preview.conflicts.isEmpty()) fail("conflict", QStringLiteral("同名素材内容不同，恢复已停止，当前库未修改"));
  reachBackupStep("restore_planned");

  const QString token = secureToken();
  const QString stage = paths.stage(token);
  const QString previous = paths.previous(token);
  const bool hadRoot = entryExists(root);
  bool stageCreated = false;
  fs::LockedFile stageLock;
  LibraryLock lock;  // held from the last checks through the commit and any roll-back
  try {
    stageCreated = !entryExists(stage);
    qint64 total = 0;
    const std::function<void(qint64)> advanced = payloadCounter(archive, progress, &total);
    stageRestore(root, file, plan, archive, stage, hadRoot, stageLock, advanced);
    lock = lockLibrary(root);
    checkUnchanged(root, stage, archive, plan, before);
    const QStringList carried = hadRoot ? carryLiveCopies(root, stage) : QStringList();
    reachBackupStep("live_copies_carried");

    // The commit: two folder renames, each recorded in the journal first.
    RestoreJournal journal{paths.rootName(), token, hadRoot, RestorePhase::Prepared};
    writeJournal(paths, journal);
    reachBackupStep("prepared");
    if (hadRoot) {
      moveDurably(root, previous);
      reachBackupStep("root_moved");
    }
    journal.phase = RestorePhase::OriginalMoved;
    writeJournal(paths, journal);
    reachBackupStep("original_moved");
    moveDurably(stage, root);
    reachBackupStep("stage_moved");
    journal.phase = RestorePhase::Committed;
    writeJournal(paths, journal);
    reachBackupStep("committed");
    removeFileDurably(paths.journal());
    reachBackupStep("journal_deleted");
    dropCarriedNames(previous, carried);
    if (progress) progress(total, total);
  } catch (...) {
    // Without a journal the library has not been touched: only the staging work goes. With
    // one, the recovery rolls the library back (or accepts a commit that completed).
    try {
      if (!entryExists(paths.journal())) {
        if (stageCreated) removeTree(stage);
        fs::removeFile(paths.journalPending());
      } else {
        recoverRestore(paths);
      }
    } catch (...) {
      // The first error is the one to report; a failed clean-up is settled at the next start.
      logCaught(lcBackup, "cleaning up after a failed restore");
    }
    throw;
  }
}

bool recoverInterruptedRestoreAt(const QString& root) {
  LibraryLock lock = lockLibrary(root);
  return recoverRestore(RestorePaths(root));
}

}  // namespace vantelo::backup
