/*
 * Reads the pack index early on a worker and later decides whether that result still holds.
 * prefetch stamps the file before and after reading and marks the result usable only if both
 * stamps agree; readIndexFile compares that stamp with the file's current one and otherwise reads
 * again.
 */
#include "features/media_library/data/repositories/index_prefetch.h"

#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include "core/fs/durable_file.h"
#include "features/media_library/data/repositories/local_pack_repository.h"
#include "features/media_library/data/repositories/missing_video_repair.h"

namespace vantelo {

std::optional<FileStamp> fileStamp(const QString& path) {
  struct stat info {};
  if (::stat(QFile::encodeName(path).constData(), &info) != 0) return std::nullopt;
  FileStamp stamp;
  stamp.device = info.st_dev;
  stamp.inode = info.st_ino;
  stamp.size = qint64(info.st_size);
  // Seconds and nanoseconds become one number: 2 s and 5 ns give 2000000005.
  stamp.modifiedNs = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
  stamp.changedNs = qint64(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
  return stamp;
}

namespace {

std::optional<QList<DancePack>> readNow(const QString& file) {
  if (!QFileInfo::exists(file)) return std::nullopt;
  return LocalPackRepository::decodeIndex(fs::readFile(file));
}

PrefetchedIndex prefetch(const QString& file, const QString& root) {
  PrefetchedIndex result;
  try {
    const std::optional<FileStamp> before = fileStamp(file);
    if (!before) {
      // A file that does not exist is a valid result with no stamp and no packs. One that exists
      // but could not be examined stays unusable, so the load reads it itself.
      result.usable = !QFileInfo::exists(file);
      return result;
    }
    const QByteArray text = fs::readFile(file);
    // Changed while it was read: the load reads it again.
    if (fileStamp(file) != before) return result;
    result.packs = LocalPackRepository::decodeIndex(text);
    result.stamp = before;
    result.usable = true;
    if (!root.isEmpty() && result.packs) {
      result.root = root;
      result.repairs.reserve(result.packs->size());
      // Adds an entry for each pack, even an empty one, so repairs[i] belongs to packs[i].
      for (const DancePack& pack : *result.packs) result.repairs.append(repairedPack(pack, root));
    }
  } catch (...) {
    // The load's own read reports the error.
    result = PrefetchedIndex{};
  }
  return result;
}

}  // namespace

QFuture<PrefetchedIndex> prefetchIndex(const QString& file, const QString& root) {
  return QtConcurrent::run(QThreadPool::globalInstance(), [file, root] { return prefetch(file, root); });
}

std::optional<QList<DancePack>> readIndexFile(const QString& file, std::optional<PrefetchedIndex> prefetched,
                                              bool* tookPrefetched) {
  // Two empty stamps also match: a file missing then and now yields no packs without another read.
  const bool take = prefetched && prefetched->usable && fileStamp(file) == prefetched->stamp;
  if (tookPrefetched) *tookPrefetched = take;
  if (take) return std::move(prefetched->packs);
  return readNow(file);
}

}  // namespace vantelo
