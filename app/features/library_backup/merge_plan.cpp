/*
 * Works out what merging an archive into the library would change. Current rows are mapped and
 * validated first, archive rows with unknown ids are appended after them, and the archive's files
 * are then sorted by path, size and hash into reusable, conflicting and to be copied. Counts,
 * conflicts and merged rows leave together in one MergePlan. A conflict is only recorded and
 * planning goes on, whereas merged rows that are too large end it through fail.
 */
#include "features/library_backup/merge_plan.h"

#include <QHash>

#include "features/library_backup/backup_constants.h"
#include "features/library_backup/backup_failure.h"
#include "features/library_backup/current_indexes.h"
#include "features/library_backup/fs_probe.h"
#include "features/library_backup/library_checks.h"
#include "features/library_backup/library_inventory.h"
#include "features/library_backup/logical_path.h"
#include "features/library_backup/row_mapping.h"
#include "features/library_backup/sha256_digest.h"

namespace vantelo::backup {

namespace {

QSet<QString> idsOf(const Json& rows) {
  QSet<QString> ids;
  for (const Json& row : rows) ids.insert(qstr(row["id"].get_ref<const std::string&>()));
  return ids;
}

// Appends the archive rows whose id is not among `current`; returns how many.
qint64 appendNew(Json& merged, const Json& archiveRows, const QSet<QString>& current) {
  qint64 added = 0;
  for (const Json& row : archiveRows) {
    if (current.contains(qstr(row["id"].get_ref<const std::string&>()))) continue;
    merged.push_back(row);
    ++added;
  }
  return added;
}

}  // namespace

MergePlan planMerge(const QString& root, const BackupArchive& archive) {
  checkRoot(root, true);
  checkNoRecoveryPending(root);
  const CurrentIndexes indexes = readCurrentIndexes(root);
  const std::vector<InventoryEntry> current = takeInventory(root, false);

  // Holds the paths of both sides, archive and library, and must be complete before the first row
  // is mapped against it.
  QSet<QString> allowed = archive.filePaths();
  for (const InventoryEntry& file : current) allowed.insert(file.path);
  Json packs = Json::array();
  for (const Json& row : indexes.packs) packs.push_back(mapRowPaths(row, RowKind::Pack, allowed, root));
  validateRows(packs, RowKind::Pack);
  Json takes = Json::array();
  for (const Json& row : indexes.takes) takes.push_back(mapRowPaths(row, RowKind::Take, allowed, root));
  validateRows(takes, RowKind::Take);

  MergePlan plan;
  BackupPreview& preview = plan.preview;
  preview.packsInBackup = static_cast<qint64>(archive.packs.size());
  preview.takesInBackup = static_cast<qint64>(archive.takes.size());
  // idsOf finishes before appendNew starts, so the set holds current ids only. With current ids a
  // and b and archive ids b and c, only c is appended and newPacks is 1.
  preview.newPacks = appendNew(packs, archive.packs, idsOf(packs));
  preview.newTakes = appendNew(takes, archive.takes, idsOf(takes));

  QHash<QString, const InventoryEntry*> byPath;
  QSet<QString> lowered;
  for (const InventoryEntry& file : current) {
    // The map points into `current`, which must neither change nor go away while the map is in
    // use.
    byPath.insert(file.path, &file);
    lowered.insert(caseKey(file.path));
  }
  qint64 bytesToCopy = 0;
  for (const InventoryEntry& file : archive.files) {
    preview.backupBytes += file.size;
    if (const InventoryEntry* existing = byPath.value(file.path, nullptr)) {
      // The size is compared first, so a file of another length is a conflict without being
      // hashed.
      const bool same = existing->size == file.size && sha256OfFile(joinLogical(root, file.path)) == file.sha256;
      if (same) {
        plan.reusable.insert(file.path);
        ++preview.reusableFiles;
      } else {
        preview.conflicts.append(file.path);
      }
    } else if (lowered.contains(caseKey(file.path))) {
      // The exact path is unknown, but a current file has the same caseKey: the two names count as
      // a clash, not as a new file.
      preview.conflicts.append(file.path);
    } else {
      ++preview.filesToCopy;
      bytesToCopy += file.size;
    }
  }

  for (const Json& row : packs) plan.mergedPacks.push_back(withAbsolutePaths(row, RowKind::Pack, root));
  for (const Json& row : takes) plan.mergedTakes.push_back(withAbsolutePaths(row, RowKind::Take, root));
  // The limit applies to both serialized arrays together, not to each one.
  const qint64 mergedBytes = static_cast<qint64>(dumpJson(plan.mergedPacks).size() + dumpJson(plan.mergedTakes).size());
  if (mergedBytes > kMaxMetadataBytes) fail("metadata_too_large", QStringLiteral("合并后的索引超过16MiB限制"));
  // Counts what the library already holds as well as the new files: 300 MB to copy, 2000 MB
  // present and 1 MB of rows need 2301 MB.
  preview.requiredBytes = bytesToCopy + regularFileBytesBelow(root) + mergedBytes;
  return plan;
}

}  // namespace vantelo::backup
