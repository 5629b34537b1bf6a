#include "features/media_library/data/repositories/pack_media_steps.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <algorithm>
#include <exception>
#include <fcntl.h>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include <qcoro/qcorofuture.h>

#include "core/async/worker.h"
#include "core/errors.h"
#include "core/fs/durable_file.h"
#include "core/fs/file_copy.h"
#include "core/fs/file_lock.h"
#include "core/fs/library_bounds.h"
#include "core/fs/library_lock.h"
#include "core/fs/paths.h"
#include "core/logging.h"
#include "core/time/clock.h"
#include "features/media_library/data/library_messages.h"
#include "features/media_library/data/repositories/legacy_library_migration.h"
#include "features/media_library/data/repositories/missing_video_repair.h"
#include "features/media_library/data/repositories/video_source_check.h"
#include "infrastructure/media/thumbnails/video_thumbnail_service.h"
#include "infrastructure/storage/storage_root.h"

namespace vantelo::pack_media {

const QString kVideos = QStringLiteral("pack_videos");

QString sourceMissing(const QString& path) { return QString::fromUtf8(kSourceVideoMissing) + path; }
QString packMissing(const QString& id) { return QString::fromUtf8(kPackNotFound) + id; }

// The extension of a source file exactly as written, or ".mp4" when it has none.
QString videoExtension(const QString& source) {
  const QString ext = path::extension(source);
  return ext.isEmpty() ? QStringLiteral(".mp4") : ext;
}

// A name for a copy in progress inside `dir`, unique across processes.
QString partialPath(const QString& dir) {
  return path::join(dir, u'.' + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".partial"));
}

// Copies a source video into the library's `partial` file, complete and flushed, without the
// library lock: the copy takes its final name later, under the lock, with the index write. A
// partial file that would lie outside the root is refused before anything is created. The
// answer holds the partial file's lock from its creation on; the caller keeps it until the file
// is in place and the index names it (or until it is removed), so that the clean-up of
// interrupted work, in this process or another, never takes a live copy for a left-over one.
//
// The partial file (and the media folder, and the library folder when missing) is created under
// the library lock: a restore moves the library folder away and puts the new one in its place
// under that lock, and a folder made in between would take the new library's place. Once the
// partial file exists, a restore carries it over into the new library (it is still held), so the
// copy itself runs without the lock.
//
// `progress` is told the bytes copied of the source's size, never the whole of it (the file still
// has to be put in place); a `cancel` set meanwhile stops the copy with fs::CopyCancelled,
// leaving the partial file for the caller to remove.
QCoro::Task<std::shared_ptr<fs::LockedFile>> copyToPartial(QString source, QString partial, QString root,
                                                           std::chrono::milliseconds lockTimeout, ProgressSink progress,
                                                           std::shared_ptr<CancelToken> cancel) {
  if (cancel && cancel->cancelled()) throw fs::CopyCancelled();
  std::shared_ptr<fs::LockedFile> held;
  {
    LibraryLock lock = co_await LibraryLock::acquire(root, lockTimeout);
    auto create = [source, partial, root]() {
      requireInsideRoot(root, partial);
      if (!fs::isFile(source)) throw StateError(sourceMissing(source));
      fs::createDirectories(path::dirname(partial));
      return std::make_shared<fs::LockedFile>(fs::openLockedForWriting(partial, O_EXCL));
    };
    held = co_await runOnWorker(std::move(create));
  }
  // Through the open file, never by name: while a restore swaps the library folders the name
  // leads nowhere for a moment, and afterwards to the same file in the restored library.
  auto copy = [source, partial, held, progress, cancel]() {
    const qint64 total = std::max<qint64>(fs::fileSize(source), 0);
    if (progress) progress(0, total);
    const std::function<void(qint64)> copied = [&](qint64 done) {
      if (cancel && cancel->cancelled()) throw fs::CopyCancelled();
      if (progress) progress(progressBeforeTheEnd(done, total), total);
    };
    fs::copyFileInto(source, *held, partial, true, copied);
    return held;
  };
  co_return co_await runOnWorker(std::move(copy));
}

// Gives a finished partial copy its final name in `dir`: `stem(n)` + `extension` for the first
// n (0, 1, …) whose name is free, never outside `root`. Runs under the library lock.
QString placeMedia(const QString& root, const QString& partial, const QString& dir,
                   const std::function<QString(qint64)>& stem, const QString& extension) {
  for (qint64 n = 0;; ++n) {
    const QString target = path::join(dir, stem(n) + extension);
    requireInsideRoot(root, target);
    if (fs::renameNoReplaceDurably(partial, target)) return target;
  }
}


QCoro::Task<void> makeCover(VideoThumbnailService* thumbnails, QString root, std::shared_ptr<PlacedMedia> placed) {
  if (!thumbnails || placed->target.isEmpty()) co_return;
  placed->cover = co_await thumbnails->generate(placed->id, root, placed->target);
}

std::optional<qsizetype> indexOfPack(const QList<DancePack>& list, const QString& id) {
  for (qsizetype i = 0; i < list.size(); ++i) {
    if (list[i].id == id) return i;
  }
  return std::nullopt;
}

// The pack `id` as `list` holds it, or StateError "找不到舞段：" + id.
DancePack& requirePack(QList<DancePack>& list, const QString& id) {
  const std::optional<qsizetype> at = indexOfPack(list, id);
  if (!at) throw StateError(packMissing(id));
  return list[*at];
}

// Replaces the pack with the same id in place, or inserts it at the front.
void putPack(QList<DancePack>& list, const DancePack& pack) {
  if (const std::optional<qsizetype> at = indexOfPack(list, pack.id)) {
    list[*at] = pack;
  } else {
    list.prepend(pack);
  }
}

bool listUses(const QList<DancePack>& list, const QString& file) {
  return std::any_of(list.begin(), list.end(), [&](const DancePack& pack) { return pack.refersTo(file); });
}

// Removes the files that exist and no pack of `list` uses; only files inside the library's
// media folders go (an index written elsewhere may name any file). Failures are logged.
void removeUnused(const QString& root, const QList<DancePack>& list, const QStringList& files) {
  for (const QString& file : files) {
    if (file.isEmpty() || listUses(list, file)) continue;
    if (!liesInMediaFolder(root, file)) {
      qWarning().noquote() << QStringLiteral("LocalPackRepository: left alone, not a library media file: ") + file;
      continue;
    }
    try {
      if (fs::isFile(file)) fs::removeFile(file);
    } catch (const std::exception& error) {
      qWarning().noquote() << QStringLiteral("LocalPackRepository: cannot remove ") + file + QStringLiteral(": ") +
                                  errorText(error);
    }
  }
}

QCoro::Task<void> createFolder(QString dir) {
  auto create = [dir]() { fs::createDirectories(dir); };
  co_await runOnWorker(std::move(create));
}

QCoro::Task<bool> fileExists(QString file) {
  auto probe = [file]() { return fs::isFile(file); };
  co_return co_await runOnWorker(std::move(probe));
}

// Deletes files that exist, logging every error. Only files inside the library's media folders
// go: an index written elsewhere may name any file, and a file outside them is left alone.
QCoro::Task<void> deleteQuietly(QStringList files, QString root) {
  auto remove = [files, root]() {
    for (const QString& file : files) {
      if (!liesInMediaFolder(root, file)) {
        qCWarning(lcStorage).noquote() << QStringLiteral("left alone, not a library media file: ") + file;
        continue;
      }
      try {
        if (fs::isFile(file)) fs::removeFile(file);
      } catch (...) {
        logCaught(lcStorage, qUtf8Printable(QStringLiteral("deleting ") + file));
      }
    }
  };
  co_await runOnWorker(std::move(remove));
}

}  // namespace vantelo::pack_media
