#pragma once

// A read of the pack index made ahead of time: at start-up the index is read and decoded on a
// worker while the restore recovery still runs, and the load takes that result only if the
// file is still exactly the one that was read (same file, size and change times). Anything
// the recovery changed, or any failure of the early read, makes the load read the file itself.
// The early read also looks up, right after decoding, which packs point at media files that
// moved (the load's repair step): a recovery that leaves the index as it was leaves the
// library's files as they were too, so the load can take that look-up with the packs.

#include <QFuture>
#include <QList>
#include <QString>
#include <optional>
#include <sys/types.h>

#include "features/media_library/domain/entities/dance_pack.h"

namespace vantelo {

// What identifies one state of a file: a rewrite or a replacement changes at least one field.
struct FileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  qint64 size = 0;
  qint64 modifiedNs = 0;
  qint64 changedNs = 0;
  bool operator==(const FileStamp&) const = default;
};

// The stamp of the file a read of `path` would open (links followed, as a read follows them);
// nothing when it does not exist or cannot be examined.
std::optional<FileStamp> fileStamp(const QString& path);

struct PrefetchedIndex {
  bool usable = false;                      // read and decoded while the file did not change
  std::optional<FileStamp> stamp;           // the file's stamp at that read; nothing: no file
  std::optional<QList<DancePack>> packs;    // the decoded packs; nothing: no file
  QString root;                             // the storage root the repairs were looked up in
  QList<std::optional<DancePack>> repairs;  // per pack, its repaired copy (see repairedPack)
};

// Starts reading and decoding `file` on a worker, then looking up the packs' moved media in
// `root` (none when `root` is empty); the result is never an error.
QFuture<PrefetchedIndex> prefetchIndex(const QString& file, const QString& root = QString());

// The packs of `file` as a read now would find them (nothing: no file): the prefetched ones when
// the file's stamp still matches, else read and decoded now. Throws what decoding throws. Runs
// on a worker. `tookPrefetched`, when given, tells whether the prefetched packs were taken.
std::optional<QList<DancePack>> readIndexFile(const QString& file, std::optional<PrefetchedIndex> prefetched,
                                              bool* tookPrefetched = nullptr);

}  // namespace vantelo
