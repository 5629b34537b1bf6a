/*
 * Reads the two index files in two forms: parsed rows to work with, and digests to compare later.
 * Both functions visit the files in the same order, skip a missing one and refuse anything but a
 * regular file, links included.
 */
#include "features/library_backup/current_indexes.h"

#include <QFile>
#include <sys/stat.h>

#include "core/errors.h"
#include "core/fs/paths.h"
#include "features/library_backup/backup_constants.h"
#include "features/library_backup/backup_failure.h"
#include "features/library_backup/backup_messages.h"
#include "features/library_backup/bounded_file.h"
#include "features/library_backup/fs_probe.h"
#include "features/library_backup/sha256_digest.h"

namespace vantelo::backup {

namespace {

qint64 lstatSize(const QString& path) {
  struct stat st {};
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
    throwErrno(QStringLiteral("Cannot read file status"), path);
  return st.st_size;
}

}  // namespace

CurrentIndexes readCurrentIndexes(const QString& root) {
  CurrentIndexes out;
  qint64 total = 0;
  for (const QString& name : {kPacksIndex, kTakesIndex}) {
    const QString file = path::join(root, name);
    const EntryKind kind = entryKind(file);
    if (kind == EntryKind::Missing) continue;
    if (kind != EntryKind::RegularFile) failInvalidBackup(kIndexNotRegularFile);
    // The running total covers both files: 10 MiB of packs and 7 MiB of takes each pass alone but
    // fail together. readBoundedJson then applies the limit again to the bytes it reads.
    total += lstatSize(file);
    if (total > kMaxMetadataBytes) fail("metadata_too_large", QStringLiteral("当前索引超过16MiB限制"));
    Json rows = readBoundedJson(file);
    if (!rows.is_array()) failInvalidBackup(kIndexNotRowArray);
    for (const Json& row : rows) {
      if (!row.is_object()) failInvalidBackup(kIndexNotRowArray);
    }
    (name == kPacksIndex ? out.packs : out.takes) = std::move(rows);
  }
  return out;
}

IndexSignatures indexSignatures(const QString& root) {
  IndexSignatures out;
  for (const QString& name : {kPacksIndex, kTakesIndex}) {
    const QString file = path::join(root, name);
    const EntryKind kind = entryKind(file);
    // A missing index gets no key, so a file created or deleted between two calls makes the maps
    // differ, just as changed content does.
    if (kind == EntryKind::Missing) continue;
    if (kind != EntryKind::RegularFile) failInvalidBackup(kIndexNotRegularFile);
    // The digest is over raw bytes, so even a rewrite that only alters whitespace counts as a
    // change.
    out[name] = Sha256Digest::hexOf(readBoundedBytes(file, "invalid_backup", kIndexTooLarge));
  }
  return out;
}

}  // namespace vantelo::backup
