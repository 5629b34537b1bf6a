/*
 * Turns the inventory and the already mapped rows into the two leading pieces of an archive: the
 * JSON index and the binary header that announces its length. The 16 MiB check in encodeManifest
 * also keeps that length well inside the 32 bits archiveHeader has for it, so the size passed
 * there should be that of an encoded manifest.
 */
#include "features/library_backup/backup_manifest.h"

#include "features/library_backup/backup_constants.h"
#include "features/library_backup/backup_failure.h"

namespace vantelo::backup {

QByteArray encodeManifest(const std::vector<InventoryEntry>& files, const Json& packs, const Json& takes) {
  Json manifest = Json::object();
  manifest["schemaVersion"] = kSchemaVersion;
  manifest["clockOrigin"] = kClockOrigin;
  Json list = Json::array();
  for (const InventoryEntry& file : files) {
    Json entry = Json::object();
    entry["path"] = file.path.toStdString();
    entry["bytes"] = file.size;
    entry["sha256"] = file.sha256.toStdString();
    list.push_back(std::move(entry));
  }
  manifest["files"] = std::move(list);
  manifest["packs"] = packs;
  manifest["takes"] = takes;
  const std::string text = dumpJson(manifest);
  if (static_cast<qint64>(text.size()) > kMaxMetadataBytes) {
    fail("metadata_too_large", QStringLiteral("备份索引超过16MiB限制"));
  }
  return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// The length follows the magic as four bytes, most significant first, whatever the byte order of
// the machine: 70000 (0x00011170) becomes 00 01 11 70.
QByteArray archiveHeader(qint64 manifestSize) {
  QByteArray header(kMagic, kMagicSize);
  const auto n = static_cast<quint32>(manifestSize);
  header.append(static_cast<char>((n >> 24) & 0xFF));
  header.append(static_cast<char>((n >> 16) & 0xFF));
  header.append(static_cast<char>((n >> 8) & 0xFF));
  header.append(static_cast<char>(n & 0xFF));
  return header;
}

}  // namespace vantelo::backup
