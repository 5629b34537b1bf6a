#pragma once

// An archive as read and checked: its manifest's files and rows, and where the payload starts.

#include <QSet>
#include <QString>
#include <vector>

#include "core/json/json_io.h"
#include "features/library_backup/library_inventory.h"

namespace vantelo::backup {

struct BackupArchive {
  std::vector<InventoryEntry> files;  // manifest order
  Json packs = Json::array();
  Json takes = Json::array();
  qint64 payloadOffset = 0;  // 16 + manifest length

  QSet<QString> filePaths() const {
    QSet<QString> out;
    for (const InventoryEntry& f : files) out.insert(f.path);
    return out;
  }
};

}  // namespace vantelo::backup
