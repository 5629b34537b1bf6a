#pragma once

// The library as one consistent picture for an archive: files, mapped rows and the manifest.

#include <QByteArray>
#include <QString>
#include <vector>

#include "core/json/json_io.h"
#include "features/library_backup/library_inventory.h"

namespace vantelo::backup {

struct LibrarySnapshot {
  std::vector<InventoryEntry> files;
  Json packs = Json::array();
  Json takes = Json::array();
  QByteArray manifest;  // encoded
};

// Root check, no-recovery check, indexes, inventory (digests when `withDigests`), rows mapped
// and validated, take clocks made relative, manifest encoded. Blocks.
LibrarySnapshot takeSnapshot(const QString& root, bool withDigests);

}  // namespace vantelo::backup
