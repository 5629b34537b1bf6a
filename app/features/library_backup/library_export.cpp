#include "features/library_backup/library_export.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <optional>

#include "core/errors.h"
#include "core/fs/durable_file.h"
#include "core/fs/outside_write_note.h"
#include "core/fs/paths.h"
#include "features/library_backup/archive_writer.h"
#include "features/library_backup/backup_constants.h"
#include "features/library_backup/backup_failure.h"
#include "features/library_backup/backup_manifest.h"
#include "features/library_backup/backup_step_hook.h"
#include "features/library_backup/current_indexes.h"
#include "features/library_backup/export_target.h"
#include "features/library_backup/fs_probe.h"
#include "features/library_backup/library_checks.h"
#include "features/library_backup/library_snapshot.h"
#include "features/library_backup/secure_token.h"

namespace vantelo::backup {

namespace {

struct FileStamp {
  qint64 size;
  qint64 mtimeSec;
  qint64 mtimeNsec;
  bool operator==(const FileStamp&) const = default;
};

std::optional<FileStamp> regularFileStamp(const QString& path) {
  struct stat st {};
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return FileStamp{st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

}  // namespace

QString exportLibrary(const QString& root, const QString& target, const ProgressSink& progress) {
  checkRoot(root);
  const QString resolved = resolveExportTarget(target);
  const QString rootReal = realPath(root);
  if (path::normalize(resolved) == rootReal || path::isWithin(rootReal, resolved)) {
    fail("invalid_target", QStringLiteral("备份文件请保存在练习库之外"));
  }

  // A link is not a regular file: replacing it would only replace the link.
  const EntryKind targetKind = entryKind(resolved);
  if (targetKind != EntryKind::Missing && targetKind != EntryKind::RegularFile) {
    fail("invalid_target", QStringLiteral("目标不是普通文件，原文件未修改"));
  }
  const std::optional<FileStamp> targetBefore = regularFileStamp(resolved);

  const IndexSignatures before = indexSignatures(root);
  // Without digests: they are computed while the media are copied (one read of each file), and
  // the manifest, whose length does not depend on them, is written again once they are known.
  LibrarySnapshot snapshot = takeSnapshot(root, false);

  fs::createDirectories(path::dirname(resolved));
  const QString token = secureToken();
  const QString partial = resolved + u'.' + token + QStringLiteral(".partial");
  // Named in the library until it is renamed or removed: a killed export's partial file lies
  // beside the target, where only this note lets the next start find it.
  const fs::OutsideWriteNote note(root, token, partial);
  std::optional<ArchiveWriter> writer;
  try {
    writer.emplace(partial);
    writer->writeHeader(snapshot.manifest);
    qint64 total = 0;
    for (const InventoryEntry& file : snapshot.files) total += file.size;
    qint64 done = 0;
    if (progress) {
      progress(0, total);
      writer->onCopied([&](qint64 bytes) {
        done += bytes;
        progress(progressBeforeTheEnd(done, total), total);
      });
    }
    reachBackupStep("export_snapshot_taken");
    for (InventoryEntry& file : snapshot.files) file.sha256 = writer->appendFile(root, file);
    writer->rewriteManifest(encodeManifest(snapshot.files, snapshot.packs, snapshot.takes));
    reachBackupStep("export_files_written");

    checkNoRecoveryPending(root);
    if (indexSignatures(root) != before) {
      fail("library_changed", QStringLiteral("练习记录在备份期间发生变化，请重试"));
    }
    writer->finish();
    reachBackupStep("export_partial_closed");

    if (targetBefore) {
      if (regularFileStamp(resolved) != targetBefore) {
        fail("target_changed", QStringLiteral("目标文件在备份期间改变，未覆盖"));
      }
    } else if (entryExists(resolved)) {
      fail("target_changed", QStringLiteral("目标文件已出现，请重新选择位置"));
    }
    fs::renameDurably(partial, resolved);
    if (progress) progress(total, total);
    writer.reset();
  } catch (...) {
    // Removed while still locked, so no clean-up elsewhere takes it in between.
    if (writer.has_value()) ::unlink(QFile::encodeName(partial).constData());
    writer.reset();
    throw;
  }
  return resolved;
}

qint64 estimateExportSize(const QString& root) {
  const LibrarySnapshot snapshot = takeSnapshot(root, false);
  qint64 total = kMagicSize + 4 + snapshot.manifest.size();
  for (const InventoryEntry& file : snapshot.files) total += file.size;
  return total;
}

}  // namespace vantelo::backup
