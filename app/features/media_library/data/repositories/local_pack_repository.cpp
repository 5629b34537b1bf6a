#include "features/media_library/data/repositories/local_pack_repository.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

#include <QDebug>
#include <QFileInfo>
#include <memory>

#include <qcoro/qcorofuture.h>

#include "core/async/worker.h"
#include "core/errors.h"
#include "core/fs/durable_file.h"
#include "core/fs/file_copy.h"
#include "core/fs/library_bounds.h"
#include "core/fs/paths.h"
#include "core/logging.h"
#include "core/time/clock.h"
#include "features/media_library/data/library_messages.h"
#include "features/media_library/data/repositories/legacy_library_migration.h"
#include "features/media_library/data/repositories/missing_video_repair.h"
#include "features/media_library/data/repositories/video_source_check.h"
#include "infrastructure/media/thumbnails/video_thumbnail_service.h"
#include "infrastructure/storage/storage_root.h"

namespace vantelo {

namespace {

const QString kVideos = QStringLiteral("pack_videos");

QString sourceMissing(const QString& path) { return QString::fromUtf8(kSourceVideoMissing) + path; }
QString packMissing(const QString& id) { return QString::fromUtf8(kPackNotFound) + id; }

// The extension of a source file exactly as written, or ".mp4" when it has none.
QString videoExtension(const QString& source) {
  const QString ext = path::extension(source);
  return ext.isEmpty() ? QStringLiteral(".mp4") : ext;
}

// Copies a source video into the library: complete and flushed before it takes its name, so the
// index never refers to a video a crash or power loss could leave truncated. A target that would
// lie outside the root is refused before anything is created. The answer holds the new file's
// lock: kept until the index names the file, it tells the clean-up of another process that this
// unindexed video is still being imported, not left by a killed import.
QCoro::Task<std::shared_ptr<fs::LockedFile>> copyVideo(QString source, QString target, QString root) {
  auto copy = [source, target, root]() {
    requireInsideRoot(root, target);
    if (!fs::isFile(source)) throw StateError(sourceMissing(source));
    fs::createDirectories(path::dirname(target));
    return std::make_shared<fs::LockedFile>(fs::copyFileAtomically(source, target));
  };
  co_return co_await runOnWorker(std::move(copy));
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

}  // namespace

LocalPackRepository::LocalPackRepository(Options options, QObject* parent)
    : QObject(parent), _options(std::move(options)), _store(_options.fileOps) {}

QList<DancePack> LocalPackRepository::decodeIndex(const QByteArray& text) {
  const Json decoded = parseJson(std::string_view(text.constData(), static_cast<size_t>(text.size())));
  if (!decoded.is_array()) throw FormatError(QStringLiteral("练习库索引格式无效"));
  QList<DancePack> packs;
  packs.reserve(static_cast<qsizetype>(decoded.size()));
  for (const Json& element : decoded) {
    packs.append(DancePack::fromJson(json::requireObject(element, "pack")));
  }
  return packs;
}

namespace {

// The packs [from, to) as the elements of the index list, comma-separated.
std::string encodePacks(const QList<DancePack>& packs, qsizetype from, qsizetype to) {
  std::string text;
  text.reserve(static_cast<std::size_t>(to - from) * 4096);
  for (qsizetype i = from; i < to; ++i) {
    if (i != from) text.push_back(',');
    appendJson(text, packs[i].toJson());
  }
  return text;
}

}  // namespace

QByteArray LocalPackRepository::encodeIndex(const QList<DancePack>& packs) {
  // The same text as the dump of one list of every pack, written one pack at a time: each
  // pack's document is released while it is still small and in the cache, instead of one large
  // document of the whole library being built, written and torn down (most of the time of a
  // persist went to allocating and freeing it). A large library is encoded in a few parts at
  // once, on threads of their own, and the parts are joined in order.
  constexpr qsizetype kPacksPerPart = 256;
  const qsizetype count = packs.size();
  const qsizetype parts =
      std::clamp<qsizetype>(std::min<qsizetype>(count / kPacksPerPart, static_cast<qsizetype>(std::thread::hardware_concurrency())), 1, 4);
  std::vector<std::string> texts(static_cast<std::size_t>(parts));
  std::vector<std::exception_ptr> errors(static_cast<std::size_t>(parts));
  const auto bounds = [&](qsizetype part) { return std::pair(count * part / parts, count * (part + 1) / parts); };
  std::vector<std::thread> helpers;
  helpers.reserve(static_cast<std::size_t>(parts));  // no reallocation once threads run
  try {
    for (qsizetype part = 1; part < parts; ++part) {
      helpers.emplace_back([&, part] {
        try {
          const auto [from, to] = bounds(part);
          texts[static_cast<std::size_t>(part)] = encodePacks(packs, from, to);
        } catch (...) {
          errors[static_cast<std::size_t>(part)] = std::current_exception();
        }
      });
    }
  } catch (const std::system_error& error) {
    // No thread to be had: the parts not started are encoded here below.
    qCWarning(lcStorage, "Index encoding on one thread: %s", error.what());
  }
  const qsizetype started = static_cast<qsizetype>(helpers.size()) + 1;
  try {
    for (qsizetype part = 0; part < parts; ++part) {
      if (part != 0 && part < started) continue;
      const auto [from, to] = bounds(part);
      texts[static_cast<std::size_t>(part)] = encodePacks(packs, from, to);
    }
  } catch (...) {
    errors[0] = std::current_exception();
  }
  for (std::thread& helper : helpers) helper.join();
  for (const std::exception_ptr& error : errors) {
    if (error) std::rethrow_exception(error);
  }
  std::size_t total = 2;
  for (const std::string& text : texts) total += text.size() + 1;
  QByteArray out;
  out.reserve(static_cast<qsizetype>(total));
  out.append('[');
  bool first = true;
  for (const std::string& text : texts) {
    if (text.empty()) continue;
    if (!first) out.append(',');
    first = false;
    out.append(text.data(), static_cast<qsizetype>(text.size()));
  }
  out.append(']');
  return out;
}

QString LocalPackRepository::_rootPath() {
  if (!_root) _root = storageRootOr(_options.root.value_or(QString()));
  return *_root;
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

void LocalPackRepository::_put(const DancePack& pack) {
  for (DancePack& existing : _packs) {
    if (existing.id == pack.id) {
      existing = pack;
      return;
    }
  }
  _packs.prepend(pack);
}

QCoro::Task<DancePack> LocalPackRepository::_currentAfterCopy(QString packId, QString copied) {
  const std::optional<DancePack> pack = byId(packId);
  if (pack) co_return *pack;
  // Deleted while the copy ran: the copy would be left to nobody.
  const QStringList orphan{copied};
  co_await deleteQuietly(orphan, _rootPath());
  throw StateError(packMissing(packId));
}

QString LocalPackRepository::_newPackId() {
  // Two imports within one millisecond would otherwise share an id and a video file name, and
  // the second copy would replace the first pack's video.
  for (qint64 ms = nowMillis();; ++ms) {
    const QString id = QStringLiteral("pack_") + QString::number(ms);
    if (!_idsInUse.contains(id) && !byId(id)) return id;
  }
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
  auto read = [file, root, prefetched = std::move(prefetched)]() mutable {
    std::optional<QList<std::optional<DancePack>>> repairs;
    if (prefetched && prefetched->root == root && !prefetched->root.isEmpty()) repairs = prefetched->repairs;
    bool took = false;
    std::optional<QList<DancePack>> packs = readIndexFile(file, std::move(prefetched), &took);
    if (!took) repairs.reset();
    return std::pair(std::move(packs), std::move(repairs));
  };
  std::optional<QList<DancePack>> result;
  try {
    auto outcome = co_await runOnWorker(std::move(read));
    result = std::move(outcome.first);
    _prefetchedRepairs = std::move(outcome.second);
  } catch (...) {
    // The file is there but unusable: refuse every write until a later read succeeds, so the
    // library is never replaced by an empty or partial list.
    _indexUnreadable = true;
    throw;
  }
  _packs = result ? *result : QList<DancePack>();
  _indexFound = result.has_value();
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
  emit changed();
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
      qDebug().noquote() << QStringLiteral("LocalPackRepository: migrating from ") + candidate +
                                QStringLiteral(" → ") + root;
      auto copy = [candidate, root]() { return copyLegacyLibrary(candidate, root); };
      const QByteArray text = co_await runOnWorker(std::move(copy));
      // Through the atomic store: a crash while writing must not leave a torn index that would
      // fail every later start while the legacy library is still intact.
      co_await _store.writeText(_indexPath(root), text);
      co_return true;
    } catch (const std::exception& error) {
      failure = errorText(error);
    } catch (...) {
      failure = QStringLiteral("unknown error");
    }
    qDebug().noquote() << QStringLiteral("LocalPackRepository migrate failed (") + candidate +
                              QStringLiteral("): ") + failure;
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
  bool changed = false;
  for (qsizetype i = 0; i < repaired.size(); ++i) {
    if (!repaired[i]) continue;
    // Only a pack nobody replaced during the look-up is swapped for its repaired copy.
    for (DancePack& pack : _packs) {
      if (pack.id == snapshot[i].id && pack == snapshot[i]) {
        pack = *repaired[i];
        changed = true;
        break;
      }
    }
  }
  if (changed) co_await _persist();
}

// ---- Writing ----

QCoro::Task<void> LocalPackRepository::_persist() {
  _assertWritable();
  // The write is queued before the first wait (the writer creates the folder itself), so index
  // writes run in the order of the calls: once an operation's write has finished, every write
  // started before it has too, and the owner may destroy the repository after awaiting its own.
  const QString root = _rootPath();
  const QList<DancePack> snapshot = _packs;  // implicitly shared: the copy is taken now
  std::function<QByteArray()> encode = [snapshot]() { return encodeIndex(snapshot); };
  co_await _store.writeSnapshot(_indexPath(root), std::move(encode));
}

QCoro::Task<void> LocalPackRepository::upsert(DancePack pack) {
  _assertWritable();
  _put(pack.copyWith({.updatedAt = DateTime::now()}));
  co_await _persist();
  emit changed();
}

QCoro::Task<std::optional<DancePack>> LocalPackRepository::rename(QString packId, QString title) {
  const std::optional<DancePack> pack = byId(packId);
  if (!pack) co_return std::nullopt;
  const QString trimmed = title.trimmed();
  const DancePack renamed = pack->copyWith({.title = trimmed.isEmpty() ? pack->title : trimmed});
  co_await upsert(renamed);
  co_return renamed;
}

QCoro::Task<DancePack> LocalPackRepository::importVideo(QString sourcePath, QString title) {
  _assertWritable();
  co_await checkVideoSource(sourcePath, _options.videoProbe);
  const QString root = co_await storageDirectory();
  const QString videos = path::join(root, kVideos);
  co_await createFolder(videos);
  const QString id = _newPackId();
  _idsInUse.insert(id);
  try {
    const QString target = path::join(videos, id + videoExtension(sourcePath));
    // Held until the index write below has finished (or failed).
    const std::shared_ptr<fs::LockedFile> importing = co_await copyVideo(sourcePath, target, root);
    std::optional<QString> cover;
    if (_options.thumbnails) cover = co_await _options.thumbnails->generate(id, root, target);
    const QString trimmed = title.trimmed();
    const DateTime now = DateTime::now();
    DancePack pack;
    pack.id = id;
    pack.title = trimmed.isEmpty() ? path::basenameWithoutExtension(sourcePath) : trimmed;
    pack.videoPath = target;
    pack.createdAt = now;
    pack.updatedAt = now;
    PracticeSlot whole;
    whole.id = QStringLiteral("slot_") + QString::number(floorDiv(now.microsSinceEpoch(), 1000));
    whole.name = QStringLiteral("整段");
    pack.slotList = {whole};
    pack.preparationSeconds = 0;
    pack.lastSpeed = 1.0;
    pack.lastPositionMs = 0;
    pack.lastLoopMode = QStringLiteral("auto");
    pack.muted = false;
    pack.mirrorDefault = false;
    pack.compareOffsetSec = 0.0;
    pack.compareListen = QStringLiteral("left");
    pack.coverPath = cover;
    pack.tags = QStringList{QStringLiteral("本地")};
    _packs.prepend(pack);
    _idsInUse.remove(id);
    co_await _persist();
    emit changed();
    co_return pack;
  } catch (...) {
    _idsInUse.remove(id);
    throw;
  }
}

QCoro::Task<DancePack> LocalPackRepository::attachAngle(QString label, QString packId, QString sourcePath) {
  const std::optional<DancePack> pack = byId(packId);
  if (!pack) throw StateError(packMissing(packId));
  co_await checkVideoSource(sourcePath, _options.videoProbe);
  const QString root = co_await storageDirectory();
  const QString videos = path::join(root, kVideos);
  co_await createFolder(videos);
  const QString angleId = QStringLiteral("angle_") + QString::number(nowMillis());
  const QString target = path::join(videos, packId + u'_' + angleId + videoExtension(sourcePath));
  co_await copyVideo(sourcePath, target, root);
  // The pack as it is now: progress writes go on while a long copy runs, and a stale copy of
  // the pack would undo them.
  const DancePack current = co_await _currentAfterCopy(packId, target);
  QList<PackAngle> angles = current.angles;
  angles.append(PackAngle{angleId, label, target});
  const DancePack updated = current.copyWith({.angles = angles});
  co_await upsert(updated);
  co_return updated;
}

QCoro::Task<DancePack> LocalPackRepository::attachCompareVideo(QString packId, QString sourcePath,
                                                               ValidateVideo validate) {
  _assertWritable();
  const std::optional<DancePack> before = byId(packId);
  if (!before) throw StateError(packMissing(packId));
  const QString root = co_await storageDirectory();
  const QString videos = path::join(root, kVideos);
  co_await createFolder(videos);
  const QString target =
      path::join(videos, packId + QStringLiteral("_compare_") + QString::number(nowMicros()) + videoExtension(sourcePath));
  std::exception_ptr failure;
  try {
    co_await copyVideo(sourcePath, target, root);
    if (validate) co_await validate(target);
    const std::optional<DancePack> current = byId(packId);
    if (!current || current->compareVideoPath != before->compareVideoPath ||
        current->compareTakeId != before->compareTakeId) {
      throw StateError(QStringLiteral("对比视频已更改，请重新选择"));
    }
    const DancePack updated = current->copyWith({.clearCompareTake = true,
                                                 .compareOffsetSec = 0.0,
                                                 .compareVideoPath = target,
                                                 .updatedAt = DateTime::now()});
    _put(updated);
    try {
      co_await _persist();
    } catch (...) {
      for (DancePack& pack : _packs) {
        if (pack.id == packId && pack == updated) {
          pack = *current;
          break;
        }
      }
      throw;
    }
    // The replaced comparison goes when it was an imported file of this pack that no pack uses.
    const std::optional<QString> old = current->compareVideoPath;
    if (old && !current->compareTakeId && path::equals(path::dirname(*old), videos) &&
        path::basename(*old).startsWith(packId + QStringLiteral("_compare"))) {
      bool used = false;
      for (const DancePack& pack : _packs) used = used || pack.refersTo(*old);
      const QStringList replaced{*old};
      if (!used) co_await deleteQuietly(replaced, root);
    }
    emit changed();
    co_return updated;
  } catch (...) {
    failure = std::current_exception();
  }
  // Whatever failed, the copy made for this attempt goes (awaited outside the handler, where a
  // coroutine cannot wait).
  const QStringList copied{target};
  co_await deleteQuietly(copied, root);
  std::rethrow_exception(failure);
}

QCoro::Task<DancePack> LocalPackRepository::clearCompareVideo(QString packId) {
  const std::optional<DancePack> pack = byId(packId);
  if (!pack) throw StateError(packMissing(packId));
  const DancePack cleared = pack->copyWith({.clearCompareVideo = true});
  // The index is written first: deleting the file before a write that then fails (an unreadable
  // index, a full disk) would leave the stored pack pointing at a file that is gone.
  co_await upsert(cleared);
  // An imported comparison file goes; a take's video is never deleted here.
  if (pack->compareVideoPath && !pack->compareTakeId) {
    const QStringList imported{*pack->compareVideoPath};
    co_await deleteQuietly(imported, _rootPath());
  }
  co_return cleared;
}

QCoro::Task<DancePack> LocalPackRepository::relocateMainVideo(QString packId, QString sourcePath) {
  _assertWritable();
  const std::optional<DancePack> pack = byId(packId);
  if (!pack) throw StateError(packMissing(packId));
  co_await checkVideoSource(sourcePath, _options.videoProbe);
  const QString root = co_await storageDirectory();
  const QString videos = path::join(root, kVideos);
  co_await createFolder(videos);
  const QString target =
      path::join(videos, packId + QStringLiteral("-relinked-") + QString::number(nowMicros()) + videoExtension(sourcePath));
  co_await copyVideo(sourcePath, target, root);
  std::optional<QString> cover = pack->coverPath;
  if (_options.thumbnails) {
    try {
      if (auto made = co_await _options.thumbnails->generate(packId, root, target)) cover = made;
    } catch (...) {
      // The old cover stays.
      logCaught(lcStorage, "making the cover of the relocated video");
    }
  }
  // The pack as it is now (progress writes go on during the copy), with the new video; the old
  // video file stays where it is.
  const DancePack base = co_await _currentAfterCopy(packId, target);
  DancePackChange change;
  change.videoPath = target;
  change.coverPath = cover;
  const DancePack updated = base.copyWith(change);
  co_await upsert(updated);
  co_return updated;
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
  const std::optional<DancePack> base = byId(packId);  // as it is now; gone when deleted meanwhile
  if (!base) co_return std::nullopt;
  const DancePack updated = base->copyWith({.coverPath = cover});
  co_await upsert(updated);
  co_return updated;
}

bool LocalPackRepository::_referencedByOther(const QString& file, const QString& packId) const {
  for (const DancePack& pack : _packs) {
    if (pack.id != packId && pack.refersTo(file)) return true;
  }
  return false;
}

QCoro::Task<void> LocalPackRepository::deletePack(QString packId) {
  _assertWritable();
  qsizetype at = -1;
  for (qsizetype i = 0; i < _packs.size(); ++i) {
    if (_packs[i].id == packId) {
      at = i;
      break;
    }
  }
  if (at < 0) co_return;
  const DancePack pack = _packs.takeAt(at);
  // The pack's own files that no other pack uses (a take's video belongs to the take). Only
  // files in the library's media folders are deleted (deleteQuietly logs the others).
  QStringList doomed;
  std::optional<QString> cover;
  for (const PackMediaPath& media : pack.mediaPaths()) {
    if (!media.ownedByPack() || _referencedByOther(media.path, packId)) continue;
    if (media.kind == PackMediaKind::Cover) {
      cover = media.path;
    } else {
      doomed.append(media.path);
    }
  }
  const QString root = _rootPath();
  // The index is written before any file goes: a failed write leaves the stored pack with all
  // of its media instead of pointing at deleted files.
  co_await _persist();
  co_await deleteQuietly(doomed, root);
  if (cover && _options.thumbnails) {
    co_await _options.thumbnails->deleteCover(cover, root);
  } else if (cover) {
    const QStringList covers{*cover};
    co_await deleteQuietly(covers, root);
  }
  emit changed();
}

}  // namespace vantelo
