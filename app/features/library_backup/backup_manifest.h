#pragma once

// The archive's manifest: every media file with size and digest, and the pack and take rows
// with logical paths.

#include <QByteArray>
#include <vector>

#include "core/json/json_io.h"
#include "features/library_backup/library_inventory.h"

namespace vantelo::backup {

// Compact UTF-8 JSON with the keys "schemaVersion", "clockOrigin", "files", "packs", "takes"
// in that order. Longer than 16 MiB fails with "备份索引超过16MiB限制" (metadata_too_large).
QByteArray encodeManifest(const std::vector<InventoryEntry>& files, const Json& packs, const Json& takes);

// The 16-byte archive header for a manifest of `manifestSize` bytes.
QByteArray archiveHeader(qint64 manifestSize);

}  // namespace vantelo::backup
