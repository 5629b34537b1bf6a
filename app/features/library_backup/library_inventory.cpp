/*
 * Walks the media folders into one flat list, then sorts it, refuses paths that differ only in
 * case, and hashes the files last if asked. The walk records size and identity from a single lstat
 * per entry, while content is read only by the digest step. A failure at any stage throws, so no
 * partial list is returned.
 */
#include "features/library_backup/library_inventory.h"

#include <sys/stat.h>

#include <QFile>
#include <QSet>
#include <algorithm>
#include <cerrno>

#include "core/errors.h"
#include "core/fs/paths.h"
#include "features/library_backup/backup_constants.h"
#include "features/library_backup/backup_failure.h"
#include "features/library_backup/backup_messages.h"
#include "features/library_backup/fs_probe.h"
#include "features/library_backup/logical_path.h"
#include "features/library_backup/sha256_digest.h"

namespace vantelo::backup {

FileIdentity fileIdentity(const struct stat& st) {
  // Seconds and nanoseconds become one number: 2 s and 5 ns give 2000000005.
  const auto ns = [](const timespec& t) { return static_cast<qint64>(t.tv_sec) * 1000000000 + t.tv_nsec; };
  return FileIdentity{static_cast<qint64>(st.st_dev), static_cast<qint64>(st.st_ino), ns(st.st_mtim), ns(st.st_ctim)};
}

namespace {

struct Walker {
  QString root;
  // Borrowed from takeInventory, so the walks of all folders append to the same list.
  std::vector<InventoryEntry>* out;

  void visit(const QString& relative) {
    // Names are collected first so no folder handle is held across deep recursion.
    const QStringList names = listEntryNames(path::join(root, relative));
    for (const QString& name : names) {
      const QString rel = relative + u'/' + name;
      const QString full = path::join(root, rel);
      struct stat st {};
      if (::lstat(QFile::encodeName(full).constData(), &st) != 0)
        throwErrno(QStringLiteral("Cannot read file status"), full);
      // Tested before the directory case: lstat reports the link itself, so a linked folder is
      // refused here and never entered.
      if (S_ISLNK(st.st_mode)) failInvalidBackup(QStringLiteral("媒体目录包含符号链接，未打包库外文件"));
      if (S_ISDIR(st.st_mode)) {
        visit(rel);
        continue;
      }
      // Sockets, pipes and devices are skipped silently, unlike links, which stop the whole
      // inventory.
      if (!S_ISREG(st.st_mode)) continue;
      // A copy still being written, or left by one that was killed, is no part of the library.
      if (name.endsWith(QStringLiteral(".partial"))) continue;
      // A name the file system accepts can still be refused, such as "pack_videos/a:b.mp4".
      if (!isLogicalPath(rel)) failInvalidBackup(kBackupPathInvalid);
      // The zero digest is as long as a real one, so the manifest keeps its length when digests
      // are filled in later.
      out->push_back(InventoryEntry{rel, st.st_size, Sha256Digest::zeroHex(), fileIdentity(st)});
    }
  }
};

}  // namespace

std::vector<InventoryEntry> takeInventory(const QString& root, bool withDigests) {
  std::vector<InventoryEntry> entries;
  Walker walker{root, &entries};
  for (const QString& folder : mediaFolders()) {
    const QString dir = path::join(root, folder);
    requireDirectoryOrMissing(dir);
    if (entryKind(dir) == EntryKind::Missing) continue;
    walker.visit(folder);
  }
  std::sort(entries.begin(), entries.end(),
            [](const InventoryEntry& a, const InventoryEntry& b) { return utf16Less(a.path, b.path); });
  QSet<QString> seen;
  for (const InventoryEntry& entry : entries) {
    // "pack_videos/A.mp4" and "pack_videos/a.mp4" share one key, so the second is refused.
    const QString key = caseKey(entry.path);
    if (seen.contains(key)) failInvalidBackup(QStringLiteral("媒体文件存在大小写冲突"));
    seen.insert(key);
  }
  // Digests last: a listing that is refused reads no media content.
  if (withDigests) fillDigests(root, entries);
  return entries;
}

void fillDigests(const QString& root, std::vector<InventoryEntry>& entries) {
  for (InventoryEntry& entry : entries) entry.sha256 = sha256OfFile(joinLogical(root, entry.path));
}

}  // namespace vantelo::backup
