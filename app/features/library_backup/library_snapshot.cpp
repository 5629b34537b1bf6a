/*
 * Builds the archive's picture of the library in a fixed order: root checks, indexes, file list,
 * rows, manifest. The inventory comes before the rows because mapping them needs the set of listed
 * paths. Any refusal throws, so a returned snapshot has passed every check.
 */
#include "features/library_backup/library_snapshot.h"

#include <QSet>

#include "features/library_backup/backup_manifest.h"
#include "features/library_backup/current_indexes.h"
#include "features/library_backup/library_checks.h"
#include "features/library_backup/row_mapping.h"

namespace vantelo::backup {

LibrarySnapshot takeSnapshot(const QString& root, bool withDigests) {
  checkRoot(root);
  checkNoRecoveryPending(root);
  const CurrentIndexes indexes = readCurrentIndexes(root);
  LibrarySnapshot snapshot;
  snapshot.files = takeInventory(root, false);
  QSet<QString> allowed;
  for (const InventoryEntry& file : snapshot.files) allowed.insert(file.path);

  for (const Json& row : indexes.packs) snapshot.packs.push_back(mapRowPaths(row, RowKind::Pack, allowed, root));
  validateRows(snapshot.packs, RowKind::Pack);

  Json takes = Json::array();
  for (const Json& row : indexes.takes) takes.push_back(mapRowPaths(row, RowKind::Take, allowed, root));
  validateRows(takes, RowKind::Take);
  // The clock step rewrites rows that were already validated, so its results are validated again.
  for (const Json& row : takes) snapshot.takes.push_back(withRelativeClock(row));
  validateRows(snapshot.takes, RowKind::Take);

  // The digests are computed once every row has been accepted, so a refused library is
  // refused without reading its media.
  if (withDigests) fillDigests(root, snapshot.files);
  // Encoded last so that it carries the digests when they were requested; otherwise it holds
  // zeros, and exportLibrary encodes it again after copying.
  snapshot.manifest = encodeManifest(snapshot.files, snapshot.packs, snapshot.takes);
  return snapshot;
}

}  // namespace vantelo::backup
