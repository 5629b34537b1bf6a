#pragma once

// Every file in the library's three media folders, by logical path.

#include <sys/stat.h>

#include <QString>
#include <QtGlobal>
#include <vector>

namespace vantelo::backup {

// When the inventory saw the file: a copy made later compares it to tell a file that changed.
struct FileIdentity {
  qint64 device = 0;
  qint64 inode = 0;
  qint64 modifiedNs = 0;
  qint64 changedNs = 0;
  bool operator==(const FileIdentity&) const = default;
};

struct InventoryEntry {
  QString path;  // logical path
  qint64 size = 0;
  QString sha256;  // 64 lowercase hex characters, or 64 "0" without digests
  FileIdentity seen;
};

// The identity of an open file, in the form the inventory records.
FileIdentity fileIdentity(const struct stat& st);

// Lists pack_videos, follow_recordings and pack_covers recursively without following links,
// leaving out side files of unfinished copies (names ending ".partial"); sorted by path (UTF-16
// code units). Fails on a link ("媒体目录包含符号链接，未打包库外文件"),
// a path that is not logical ("备份包含无效或越界路径") and paths equal after lower-casing
// ("媒体文件存在大小写冲突"). Digests are streamed when `withDigests`. Blocks.
std::vector<InventoryEntry> takeInventory(const QString& root, bool withDigests);

// Streams every listed file and stores its digest. Blocks.
void fillDigests(const QString& root, std::vector<InventoryEntry>& entries);

}  // namespace vantelo::backup
