#include "features/media_library/data/repositories/local_pack_repository.h"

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
#include "features/media_library/data/repositories/pack_index_text.h"
#include "features/media_library/data/repositories/pack_media_steps.h"
#include "features/media_library/data/repositories/video_source_check.h"
#include "infrastructure/media/thumbnails/video_thumbnail_service.h"
#include "infrastructure/storage/storage_root.h"

namespace vantelo {

using namespace pack_media;

LocalPackRepository::LocalPackRepository(Options options, QObject* parent)
    : QObject(parent), _options(std::move(options)) {}

QList<DancePack> LocalPackRepository::decodeIndex(const QByteArray& text) { return decodePackIndex(text); }

QByteArray LocalPackRepository::encodeIndex(const QList<DancePack>& packs) { return encodePackIndex(packs); }

QString LocalPackRepository::_rootPath() {
  if (!_root) _root = storageRootOr(_options.root.value_or(QString()));
  return *_root;
}

std::chrono::milliseconds LocalPackRepository::_lockTimeout() const {
  return _options.lockTimeout.value_or(LibraryLock::defaultTimeout());
}

QCoro::Task<QString> LocalPackRepository::storageDirectory(bool create) {
  const QString root = _rootPath();
  if (create) co_await createFolder(root);
  co_return root;
}

QString LocalPackRepository::_indexPath(const QString& root) const {
  return path::join(root, QString::fromLatin1(kIndexFile));
}

std::optional<DancePack> LocalPackRepository::byId(const QString& id) const {
  for (const DancePack& pack : _packs) {
    if (pack.id == id) return pack;
  }
  return std::nullopt;
}

void LocalPackRepository::_assertWritable() const {
  if (_indexUnreadable) throw StateError(QString::fromUtf8(kUnreadableMessage));
}

// ---- Loading ----

void LocalPackRepository::prefetchIndex() {
  if (_prefetch) return;  // one is already waiting for the next load
  const QString root = _rootPath();
  _prefetch = vantelo::prefetchIndex(_indexPath(root), root);
}

QCoro::Task<void> LocalPackRepository::_readIndex(QString root) {
  const QString file = _indexPath(root);
  std::optional<PrefetchedIndex> prefetched;
  if (_prefetch) {
    QFuture<PrefetchedIndex> pending = *std::exchange(_prefetch, std::nullopt);
    co_await pending;
    prefetched = pending.result();
  }
  _prefetchedRepairs.reset();
  struct Read {
    std::optional<QList<DancePack>> packs;
    std::optional<QList<std::optional<DancePack>>> repairs;
    std::optional<FileStamp> stamp;
  };
  auto read = [file, root, prefetched = std::move(prefetched)]() mutable {
    Read outcome;
    // Stamped before the read: a write by another process between the two makes the stamp
    // older than the content, so the next change reads the file again (never the reverse).
    outcome.stamp = fileStamp(file);
    if (prefetched && prefetched->root == root && !prefetched->root.isEmpty()) outcome.repairs = prefetched->repairs;
    bool took = false;
    outcome.packs = readIndexFile(file, std::move(prefetched), &took);
    if (!took) outcome.repairs.reset();
    return outcome;
  };
  std::optional<QList<DancePack>> result;
  try {
    Read outcome = co_await runOnWorker(std::move(read));
    result = std::move(outcome.packs);
    _prefetchedRepairs = std::move(outcome.repairs);
    _seenStamp = outcome.stamp;
  } catch (...) {
    // The file is there but unusable: refuse every write until a later read succeeds, so the
    // library is never replaced by an empty or partial list.
    _indexUnreadable = true;
    throw;
  }
  _lastSeen = result ? *result : QList<DancePack>();
  _indexFound = result.has_value();
  _seenFile = true;
  _showUnwritten();
  _indexUnreadable = false;
}

QCoro::Task<void> LocalPackRepository::load() {
  const QString root = co_await storageDirectory();
  co_await _readIndex(root);
  // Only a library that never had an index takes the old one in: an index holding "[]" is a
  // library whose packs were all deleted, and they must not come back.
  if (!_indexFound) {
    const bool migrated = co_await _migrateFromLegacyRoots(root);
    if (migrated) co_await _readIndex(root);
  }
  co_await _repairMissingVideos(root);
  _loaded = true;
  Q_EMIT changed();
}

QCoro::Task<bool> LocalPackRepository::_migrateFromLegacyRoots(QString root) {
  const QString home = qEnvironmentVariable("HOME");
  if (home.isEmpty()) co_return false;
  for (const QString& candidate : legacyLibraryCandidates(home)) {
    if (path::equals(candidate, root)) continue;
    auto probe = [candidate]() { return legacyLibraryHasIndex(candidate); };
    const bool hasIndex = co_await runOnWorker(std::move(probe));
    if (!hasIndex) continue;
    QString failure;
    try {
      qDebug().noquote() << QStringLiteral("LocalPackRepository: migrating from ") + candidate + QStringLiteral(" → ") +
                                root;
      auto copy = [candidate, root]() { return copyLegacyLibrary(candidate, root); };
      const QByteArray text = co_await runOnWorker(std::move(copy));
      const QList<DancePack> migrated = decodeIndex(text);
      // Through the atomic writer, under the lock: a crash while writing must not leave a torn
      // index, and packs another process added meanwhile are kept (the legacy packs then stay
      // where they are).
      // Taken in only while the library still has no index file: one that another process
      // wrote meanwhile (even "[]") stays as it is.
      const QString file = _indexPath(root);
      Change adopt = [migrated, file](QList<DancePack>& list, const QList<DancePack>&) {
        if (!fs::isFile(file)) list = migrated;
      };
      co_await _commit(std::move(adopt));
      co_return true;
    } catch (const std::exception& error) {
      failure = errorText(error);
    } catch (...) {
      failure = QStringLiteral("unknown error");
    }
    qDebug().noquote() << QStringLiteral("LocalPackRepository migrate failed (") + candidate + QStringLiteral("): ") +
                              failure;
  }
  co_return false;
}

QCoro::Task<void> LocalPackRepository::_repairMissingVideos(QString root) {
  const QList<DancePack> snapshot = _packs;
  // The early read looked the packs up already when the load took its packs.
  std::optional<QList<std::optional<DancePack>>> early = std::exchange(_prefetchedRepairs, std::nullopt);
  QList<std::optional<DancePack>> repaired;
  if (early && early->size() == snapshot.size()) {
    repaired = std::move(*early);
  } else {
    auto repair = [snapshot, root]() {
      QList<std::optional<DancePack>> found;
      found.reserve(snapshot.size());
      for (const DancePack& pack : snapshot) found.append(repairedPack(pack, root));
      return found;
    };
    repaired = co_await runOnWorker(std::move(repair));
  }
  QList<std::pair<DancePack, DancePack>> swaps;  // (as looked up, repaired)
  for (qsizetype i = 0; i < repaired.size(); ++i) {
    if (repaired[i]) swaps.append({snapshot[i], *repaired[i]});
  }
  if (swaps.isEmpty()) co_return;
  // Only a pack nobody replaced during the look-up (in this process or another) is swapped for
  // its repaired copy.
  Change swap = [swaps](QList<DancePack>& list, const QList<DancePack>&) {
    for (const auto& [before, after] : swaps) {
      for (DancePack& pack : list) {
        if (pack.id == before.id && pack == before) {
          pack = after;
          break;
        }
      }
    }
  };
  AfterWrite nothingAfter;  // named: see the coroutine note in core/async/worker.h
  co_await _commit(std::move(swap), std::move(nothingAfter), true);
}

// ---- Writing ----

QCoro::Task<void> LocalPackRepository::_commit(Change change, AfterWrite afterWrite, bool shown, Placement placement) {
  _assertWritable();
  const quint64 serial = ++_nextSerial;
  if (shown) {
    change(_packs, _lastSeen);  // throws before anything is queued when it cannot apply
    _shown.append(ShownChange{serial, change});
  }
  const QString root = _rootPath();
  const QString file = _indexPath(root);
  const std::chrono::milliseconds timeout = _lockTimeout();
  struct Base {
    bool unreadable = false;
    bool refreshed = false;  // read again: another process had written the file
    QList<DancePack> list;
    QList<DancePack> lastSeen;
    std::optional<FileStamp> stamp;
  };
  struct Outcome {
    bool changeFailed = false;  // the change itself refused (nothing to carry on)
    QList<DancePack> written;
    std::optional<FileStamp> stamp;
    QList<quint64> dropped;  // carried changes that no longer apply
  };
  std::optional<Outcome> outcome;
  std::exception_ptr failure;
  bool changeFailed = false;
  std::optional<Base> fresh;  // the file as read under the lock, when it was
  QList<ShownChange> carried;
  {
    // Writes run in call order: once an operation's write has finished, every write started
    // before it has too, and the owner may destroy the repository after awaiting its own.
    SerialQueue::Turn turn = co_await _writes.turn();
    carried = _unwritten;
    try {
      _assertWritable();  // an earlier write may have found the file unreadable
      LibraryLock lock = co_await LibraryLock::acquire(root, timeout);
      auto read = [file, seenFile = _seenFile, seenStamp = _seenStamp, lastSeen = _lastSeen,
                   place = placement.place]() {
        Base base;
        base.list = lastSeen;
        const std::optional<FileStamp> now = fileStamp(file);
        base.stamp = now;
        base.refreshed = !seenFile || now != seenStamp;
        if (base.refreshed) {
          // Another process wrote the index since this one read or wrote it: the change goes
          // onto the list as it is now, never onto the stale one.
          try {
            base.list = now ? decodeIndex(fs::readFile(file)) : QList<DancePack>();
          } catch (const std::exception& error) {
            qWarning().noquote() << QStringLiteral("LocalPackRepository: index unreadable: ") + errorText(error);
            base.unreadable = true;
            return base;
          }
        }
        base.lastSeen = seenFile ? lastSeen : base.list;
        return base;
      };
      const Base base = co_await runOnWorker(std::move(read));
      if (base.unreadable) throw StateError(QString::fromUtf8(kUnreadableMessage));
      fresh = base;
      if (placement.place) {
        auto place = [place = placement.place, list = base.list]() { place(list); };
        co_await runOnWorker(std::move(place));
      }
      if (placement.whilePlaced) co_await placement.whilePlaced();
      auto write = [ops = _options.fileOps, file, base, carried, change, afterWrite]() {
        Outcome result;
        QList<DancePack> list = base.list;
        for (const ShownChange& earlier : carried) {
          try {
            earlier.change(list, base.lastSeen);
          } catch (const std::exception& error) {
            qWarning().noquote() << QStringLiteral("LocalPackRepository: an unwritten change no longer applies: ") +
                                        errorText(error);
            result.dropped.append(earlier.serial);
          }
        }
        try {
          change(list, base.lastSeen);
        } catch (...) {
          result.changeFailed = true;
          throw;
        }
        writeJsonFileAtomically(*ops, file, encodeIndex(list));
        result.stamp = fileStamp(file);
        result.written = list;
        if (afterWrite) afterWrite(list);
        return result;
      };
      try {
        outcome = co_await runOnWorker(std::move(write));
      } catch (const VanteloError& error) {
        // A refusal of the change itself (a state or argument error) is not carried on.
        changeFailed = dynamic_cast<const StateError*>(&error) || dynamic_cast<const ArgumentError*>(&error);
        throw;
      }
    } catch (const StateError& error) {
      if (error.message() == QString::fromUtf8(kUnreadableMessage)) _indexUnreadable = true;
      failure = std::current_exception();
    } catch (...) {
      failure = std::current_exception();
    }
  }
  for (qsizetype i = 0; i < _shown.size(); ++i) {
    if (_shown[i].serial == serial) {
      _shown.removeAt(i);
      break;
    }
  }
  if (outcome) {
    _lastSeen = outcome->written;
    _seenFile = true;
    _seenStamp = outcome->stamp;
    // Everything carried reached the file (or no longer applies).
    QList<quint64> done;
    for (const ShownChange& c : carried) done.append(c.serial);
    _unwritten.removeIf([&](const ShownChange& c) { return done.contains(c.serial); });
  } else {
    if (fresh && fresh->refreshed) {
      // Nothing was written, but the file was read: the list in memory becomes the file's.
      _lastSeen = fresh->list;
      _seenFile = true;
      _seenStamp = fresh->stamp;
    }
    if (shown && !changeFailed) {
      // The write failed: memory keeps the change and the next write takes it along.
      _unwritten.append(ShownChange{serial, change});
    }
  }
  _showUnwritten();
  if (failure && fresh && fresh->refreshed) Q_EMIT changed();  // another process's packs show
  if (failure) std::rethrow_exception(failure);
}

void LocalPackRepository::_showUnwritten() {
  // The list in memory: what the file holds, then the changes not yet written.
  _packs = _lastSeen;
  for (const QList<ShownChange>* changes : {&_unwritten, &_shown}) {
    for (const ShownChange& pending : *changes) {
      try {
        pending.change(_packs, _lastSeen);
      } catch (...) {
        // That change fails on the fresh list too; its own write reports it, so this is only
        // worth a debug line.
        logCaught(lcStorage, "replaying a change not yet written", QtDebugMsg);
      }
    }
  }
}

QCoro::Task<void> LocalPackRepository::upsert(DancePack pack) {
  _assertWritable();
  const DancePack stamped = pack.copyWith({.updatedAt = DateTime::now()});
  Change put = [stamped](QList<DancePack>& list, const QList<DancePack>& lastSeen) {
    // A pack this process knew that another process deleted is not brought back.
    if (!indexOfPack(list, stamped.id) && indexOfPack(lastSeen, stamped.id)) throw StateError(packMissing(stamped.id));
    putPack(list, stamped);
  };
  AfterWrite nothingAfter;  // named: see the coroutine note in core/async/worker.h
  co_await _commit(std::move(put), std::move(nothingAfter), true);
  Q_EMIT changed();
}

QCoro::Task<std::optional<DancePack>> LocalPackRepository::rename(QString packId, QString title) {
  _assertWritable();
  if (!byId(packId)) co_return std::nullopt;
  const QString trimmed = title.trimmed();
  const DateTime now = DateTime::now();
  auto renamed = std::make_shared<std::optional<DancePack>>();
  // Only the title changes: whatever another process changed in the pack stays.
  Change retitle = [packId, trimmed, now, renamed](QList<DancePack>& list, const QList<DancePack>&) {
    const std::optional<qsizetype> at = indexOfPack(list, packId);
    if (!at) return;
    DancePackChange change;
    if (!trimmed.isEmpty()) change.title = trimmed;
    change.updatedAt = now;
    *renamed = list[*at].copyWith({.title = change.title});  // the returned copy keeps its stamp
    list[*at] = list[*at].copyWith(change);
  };
  co_await _commit(std::move(retitle));
  Q_EMIT changed();
  co_return *renamed;
}

QCoro::Task<DancePack> LocalPackRepository::importVideo(QString sourcePath, QString title, ProgressSink progress,
                                                        std::shared_ptr<CancelToken> cancel) {
  _assertWritable();
  co_await checkVideoSource(sourcePath, _options.videoProbe);
  // The folders are made with the partial copy, under the library lock (see copyToPartial).
  const QString root = co_await storageDirectory(false);
  const QString videos = path::join(root, kVideos);
  auto placed = std::make_shared<PlacedMedia>();
  placed->partial = partialPath(videos);
  auto made = std::make_shared<DancePack>();
  auto copiedTotal = std::make_shared<qint64>(0);
  std::exception_ptr failure;
  try {
    // The size the copy reported, for the last report once the pack is stored (read after the
    // copy's worker has finished).
    ProgressSink counted;
    if (progress) {
      counted = [progress, copiedTotal](qint64 done, qint64 total) {
        *copiedTotal = total;
        progress(done, total);
      };
    }
    placed->writing = co_await copyToPartial(sourcePath, placed->partial, root, _lockTimeout(), counted, cancel);
    const QString trimmed = title.trimmed();
    const QString fallbackTitle = path::basenameWithoutExtension(sourcePath);
    const QString extension = videoExtension(sourcePath);
    Placement placement;
    // The id is "pack_" + milliseconds, the next free one: free in the index as it is now and
    // as a video name, so two imports (of any processes) never share an id or a file.
    placement.place = [placed, root, videos, extension](const QList<DancePack>& list) {
      for (qint64 ms = nowMillis();; ++ms) {
        const QString id = QStringLiteral("pack_") + QString::number(ms);
        if (indexOfPack(list, id)) continue;
        const QString target = path::join(videos, id + extension);
        requireInsideRoot(root, target);
        if (!fs::renameNoReplaceDurably(placed->partial, target)) continue;
        placed->id = id;
        placed->target = target;
        return;
      }
    };
    VideoThumbnailService* thumbnails = _options.thumbnails;
    placement.whilePlaced = [thumbnails, root, placed]() { return makeCover(thumbnails, root, placed); };
    Change add = [placed, made, trimmed, fallbackTitle](QList<DancePack>& list, const QList<DancePack>&) {
      const DateTime now = DateTime::now();
      DancePack pack;
      pack.id = placed->id;
      pack.title = trimmed.isEmpty() ? fallbackTitle : trimmed;
      pack.videoPath = placed->target;
      pack.createdAt = now;
      pack.updatedAt = now;
      PracticeSlot whole;
      whole.id = QStringLiteral("slot_") + QString::number(floorDiv(now.microsSinceEpoch(), 1000));
      whole.name = QStringLiteral("整段");
      pack.slots = {whole};
      pack.preparationSeconds = 0;
      pack.lastSpeed = 1.0;
      pack.lastPositionMs = 0;
      pack.lastLoopMode = QStringLiteral("auto");
      pack.muted = false;
      pack.mirrorDefault = false;
      pack.compareOffsetSec = 0.0;
      pack.compareListen = QStringLiteral("left");
      pack.coverPath = placed->cover;
      pack.tags = QStringList{QStringLiteral("本地")};
      list.prepend(pack);
      *made = pack;
    };
    AfterWrite nothingAfter;  // named: see the coroutine note in core/async/worker.h
    co_await _commit(std::move(add), std::move(nothingAfter), false, std::move(placement));
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) {
    if (progress) progress(*copiedTotal, *copiedTotal);
    Q_EMIT changed();
    co_return *made;
  }
  if (!made->id.isEmpty()) {
    // Only the index write failed: the video stays and the pack stays in memory; the next
    // write takes it along (unless another process has given its id away meanwhile).
    const DancePack pack = *made;
    Change keep = [pack](QList<DancePack>& list, const QList<DancePack>&) {
      if (indexOfPack(list, pack.id)) throw StateError(QStringLiteral("舞段编号已被占用：") + pack.id);
      list.prepend(pack);
    };
    _unwritten.append(ShownChange{++_nextSerial, std::move(keep)});
    _showUnwritten();
    std::rethrow_exception(failure);
  }
  // Nothing refers to the copy: it goes under either of its names, while its lock is held.
  QStringList copies{placed->partial};
  if (!placed->target.isEmpty()) copies.append(placed->target);
  co_await deleteQuietly(copies, root);
  std::rethrow_exception(failure);
}

QCoro::Task<DancePack> LocalPackRepository::attachAngle(QString label, QString packId, QString sourcePath) {
  _assertWritable();
  if (!byId(packId)) throw StateError(packMissing(packId));
  co_await checkVideoSource(sourcePath, _options.videoProbe);
  // The folders are made with the partial copy, under the library lock (see copyToPartial).
  const QString root = co_await storageDirectory(false);
  const QString videos = path::join(root, kVideos);
  const QString partial = partialPath(videos);
  auto updated = std::make_shared<DancePack>();
  auto placed = std::make_shared<QString>();
  std::shared_ptr<fs::LockedFile> writing;  // held until the copy is indexed or gone
  std::exception_ptr failure;
  try {
    writing = co_await copyToPartial(sourcePath, partial, root, _lockTimeout());
    const QString extension = videoExtension(sourcePath);
    // The pack as it is now: progress writes go on while a long copy runs, and a stale copy of
    // the pack would undo them.
    Change add = [updated, placed, root, partial, videos, extension, packId, label](QList<DancePack>& list,
                                                                                    const QList<DancePack>&) {
      DancePack& current = requirePack(list, packId);
      const qint64 start = nowMillis();
      QString angleId;
      const auto stem = [&](qint64 n) {
        angleId = QStringLiteral("angle_") + QString::number(start + n);
        return packId + u'_' + angleId;
      };
      *placed = placeMedia(root, partial, videos, stem, extension);
      QList<PackAngle> angles = current.angles;
      angles.append(PackAngle{angleId, label, *placed});
      current = current.copyWith({.angles = angles, .updatedAt = DateTime::now()});
      *updated = current;
    };
    co_await _commit(std::move(add));
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    QStringList copies{partial};
    if (!placed->isEmpty()) copies.append(*placed);
    co_await deleteQuietly(copies, root);
    std::rethrow_exception(failure);
  }
  Q_EMIT changed();
  co_return *updated;
}

QCoro::Task<DancePack> LocalPackRepository::attachCompareVideo(QString packId, QString sourcePath,
                                                               ValidateVideo validate) {
  _assertWritable();
  const std::optional<DancePack> before = byId(packId);
  if (!before) throw StateError(packMissing(packId));
  // The folders are made with the partial copy, under the library lock (see copyToPartial).
  const QString root = co_await storageDirectory(false);
  const QString videos = path::join(root, kVideos);
  auto placed = std::make_shared<PlacedMedia>();
  placed->partial = partialPath(videos);
  auto updated = std::make_shared<DancePack>();
  std::exception_ptr failure;
  try {
    placed->writing = co_await copyToPartial(sourcePath, placed->partial, root, _lockTimeout());
    // The caller's check runs on the finished copy before the lock is taken: it may take a while
    // and may itself change the library (which needs the lock).
    if (validate) co_await validate(placed->partial);
    const QString extension = videoExtension(sourcePath);
    const std::optional<QString> beforeVideo = before->compareVideoPath;
    const std::optional<QString> beforeTake = before->compareTakeId;
    const auto unchanged = [packId, beforeVideo, beforeTake](const QList<DancePack>& list) {
      const std::optional<qsizetype> at = indexOfPack(list, packId);
      if (!at) throw StateError(packMissing(packId));
      if (list[*at].compareVideoPath != beforeVideo || list[*at].compareTakeId != beforeTake) {
        throw StateError(QStringLiteral("对比视频已更改，请重新选择"));
      }
    };
    Placement placement;
    placement.place = [placed, root, videos, extension, packId, unchanged](const QList<DancePack>& list) {
      unchanged(list);
      const qint64 start = nowMicros();
      const auto stem = [&](qint64 n) { return packId + QStringLiteral("_compare_") + QString::number(start + n); };
      placed->target = placeMedia(root, placed->partial, videos, stem, extension);
    };
    auto replaced = std::make_shared<std::optional<QString>>();
    Change attach = [placed, updated, replaced, packId, videos, unchanged](QList<DancePack>& list,
                                                                           const QList<DancePack>&) {
      unchanged(list);
      DancePack& current = requirePack(list, packId);
      // The replaced comparison goes when it was an imported file of this pack.
      const std::optional<QString> old = current.compareVideoPath;
      if (old && !current.compareTakeId && path::equals(path::dirname(*old), videos) &&
          path::basename(*old).startsWith(packId + QStringLiteral("_compare"))) {
        *replaced = old;
      }
      current = current.copyWith({.clearCompareTake = true,
                                  .compareOffsetSec = 0.0,
                                  .compareVideoPath = placed->target,
                                  .updatedAt = DateTime::now()});
      *updated = current;
    };
    // ... and only when no pack of the index as written uses it.
    AfterWrite dropReplaced = [root, replaced](const QList<DancePack>& written) {
      if (*replaced) removeUnused(root, written, QStringList{**replaced});
    };
    co_await _commit(std::move(attach), std::move(dropReplaced), false, std::move(placement));
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    // Whatever failed, the copy made for this attempt goes (awaited outside the handler, where
    // a coroutine cannot wait).
    QStringList copies{placed->partial};
    if (!placed->target.isEmpty()) copies.append(placed->target);
    co_await deleteQuietly(copies, root);
    std::rethrow_exception(failure);
  }
  Q_EMIT changed();
  co_return *updated;
}

QCoro::Task<DancePack> LocalPackRepository::clearCompareVideo(QString packId) {
  _assertWritable();
  if (!byId(packId)) throw StateError(packMissing(packId));
  auto cleared = std::make_shared<DancePack>();
  auto imported = std::make_shared<std::optional<QString>>();
  Change clear = [packId, cleared, imported](QList<DancePack>& list, const QList<DancePack>&) {
    DancePack& current = requirePack(list, packId);
    // An imported comparison file goes; a take's video is never deleted here.
    if (current.compareVideoPath && !current.compareTakeId) *imported = current.compareVideoPath;
    current = current.copyWith({.clearCompareVideo = true, .updatedAt = DateTime::now()});
    *cleared = current;
  };
  // The file goes only after the index is written: deleting it before a write that then fails
  // (an unreadable index, a full disk) would leave the stored pack pointing at a file that is gone.
  AfterWrite dropImported = [root = _rootPath(), imported](const QList<DancePack>& written) {
    if (*imported) removeUnused(root, written, QStringList{**imported});
  };
  co_await _commit(std::move(clear), std::move(dropImported));
  Q_EMIT changed();
  co_return *cleared;
}

QCoro::Task<DancePack> LocalPackRepository::relocateMainVideo(QString packId, QString sourcePath) {
  _assertWritable();
  const std::optional<DancePack> pack = byId(packId);
  if (!pack) throw StateError(packMissing(packId));
  co_await checkVideoSource(sourcePath, _options.videoProbe);
  // The folders are made with the partial copy, under the library lock (see copyToPartial).
  const QString root = co_await storageDirectory(false);
  const QString videos = path::join(root, kVideos);
  auto placed = std::make_shared<PlacedMedia>();
  placed->partial = partialPath(videos);
  placed->id = packId;
  auto updated = std::make_shared<DancePack>();
  std::exception_ptr failure;
  try {
    placed->writing = co_await copyToPartial(sourcePath, placed->partial, root, _lockTimeout());
    const QString extension = videoExtension(sourcePath);
    Placement placement;
    placement.place = [placed, root, videos, extension, packId](const QList<DancePack>& list) {
      if (!indexOfPack(list, packId)) throw StateError(packMissing(packId));
      const qint64 start = nowMicros();
      const auto stem = [&](qint64 n) { return packId + QStringLiteral("-relinked-") + QString::number(start + n); };
      placed->target = placeMedia(root, placed->partial, videos, stem, extension);
    };
    // A cover that cannot be made keeps the old one.
    VideoThumbnailService* thumbnails = _options.thumbnails;
    placement.whilePlaced = [thumbnails, root, placed]() { return makeCover(thumbnails, root, placed); };
    // The pack as it is now (progress writes go on during the copy), with the new video; the
    // old video file stays where it is.
    Change relink = [placed, updated, packId](QList<DancePack>& list, const QList<DancePack>&) {
      DancePack& current = requirePack(list, packId);
      DancePackChange change;
      change.videoPath = placed->target;
      change.coverPath = placed->cover ? placed->cover : current.coverPath;
      change.updatedAt = DateTime::now();
      current = current.copyWith(change);
      *updated = current;
    };
    AfterWrite nothingAfter;  // named: see the coroutine note in core/async/worker.h
    co_await _commit(std::move(relink), std::move(nothingAfter), false, std::move(placement));
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    QStringList copies{placed->partial};
    if (!placed->target.isEmpty()) copies.append(placed->target);
    co_await deleteQuietly(copies, root);
    std::rethrow_exception(failure);
  }
  Q_EMIT changed();
  co_return *updated;
}

QCoro::Task<std::optional<DancePack>> LocalPackRepository::ensureCover(QString packId) {
  const std::optional<DancePack> pack = byId(packId);
  if (!pack) co_return std::nullopt;
  if (pack->coverPath && !pack->coverPath->isEmpty()) {
    const bool hasCover = co_await fileExists(*pack->coverPath);
    if (hasCover) co_return pack;
  }
  if (!_options.thumbnails) co_return pack;
  const QString root = co_await storageDirectory();
  const std::optional<QString> cover = co_await _options.thumbnails->generate(packId, root, pack->videoPath);
  if (!cover) co_return pack;
  if (!byId(packId)) co_return std::nullopt;  // deleted meanwhile
  _assertWritable();
  auto updated = std::make_shared<std::optional<DancePack>>();
  Change setCover = [packId, cover, updated](QList<DancePack>& list, const QList<DancePack>&) {
    const std::optional<qsizetype> at = indexOfPack(list, packId);
    if (!at) return;  // deleted by another process meanwhile
    list[*at] = list[*at].copyWith({.coverPath = cover, .updatedAt = DateTime::now()});
    *updated = list[*at];
  };
  co_await _commit(std::move(setCover));
  Q_EMIT changed();
  co_return *updated;
}

bool LocalPackRepository::_referencedByOther(const QString& file, const QString& packId) const {
  for (const DancePack& pack : _packs) {
    if (pack.id != packId && pack.refersTo(file)) return true;
  }
  return false;
}

QCoro::Task<void> LocalPackRepository::deletePack(QString packId) {
  _assertWritable();
  if (!byId(packId)) co_return;
  auto removed = std::make_shared<std::optional<DancePack>>();
  Change remove = [packId, removed](QList<DancePack>& list, const QList<DancePack>&) {
    const std::optional<qsizetype> at = indexOfPack(list, packId);
    if (at) *removed = list.takeAt(*at);
  };
  // The index is written before any file goes: a failed write leaves the stored pack with all
  // of its media instead of pointing at deleted files. Which files go is decided against the
  // index as written, under the lock, so a file another process's pack uses stays.
  const QString root = _rootPath();
  AfterWrite dropMedia = [root, removed](const QList<DancePack>& written) {
    if (!*removed) return;
    // The pack's own files (a take's video belongs to the take); removeUnused keeps those a
    // pack of the index as written uses and those outside the library's media folders.
    QStringList candidates;
    for (const PackMediaPath& media : (*removed)->mediaPaths()) {
      if (media.ownedByPack() && media.kind != PackMediaKind::Cover) candidates.append(media.path);
    }
    removeUnused(root, written, candidates);
  };
  co_await _commit(std::move(remove), std::move(dropMedia));
  if (*removed) {
    std::optional<QString> cover;
    for (const PackMediaPath& media : (*removed)->mediaPaths()) {
      if (media.kind == PackMediaKind::Cover && !_referencedByOther(media.path, packId)) cover = media.path;
    }
    if (cover && _options.thumbnails) {
      co_await _options.thumbnails->deleteCover(cover, root);
    } else if (cover) {
      const QStringList covers{*cover};
      co_await deleteQuietly(covers, root);
    }
  }
  Q_EMIT changed();
}

}  // namespace vantelo
