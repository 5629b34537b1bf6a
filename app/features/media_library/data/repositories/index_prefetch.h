#pragma once

// A read of the pack index made ahead of time: at start-up the index is read and decoded on a
// worker while the restore recovery still runs, and the load takes that result only if the
// file is still exactly the one that was read (same file, size and change times). Anything
// the recovery changed, or any failure of the early read, makes the load read the file itself.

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
  bool usable = false;                     // read and decoded while the file did not change
  std::optional<FileStamp> stamp;          // the file's stamp at that read; nothing: no file
  std::optional<QList<DancePack>> packs;   // the decoded packs; nothing: no file
};

// Starts reading and decoding `file` on a worker; the result is never an error.
QFuture<PrefetchedIndex> prefetchIndex(const QString& file);

// The packs of `file` as a read now would find them (nothing: no file): the prefetched ones when
// the file's stamp still matches, else read and decoded now. Throws what decoding throws. Runs
// on a worker.
std::optional<QList<DancePack>> readIndexFile(const QString& file, std::optional<PrefetchedIndex> prefetched);

}  // namespace vantelo
