#include "features/recording/data/local_take_repository.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QUuid>
#include <algorithm>
#include <fcntl.h>

#include "core/async/worker.h"
#include "core/errors.h"
#include "core/fs/durable_file.h"
#include "core/fs/file_lock.h"
#include "core/fs/library_bounds.h"
#include "core/fs/paths.h"
#include "features/recording/data/practice_take_dto.h"
#include "features/recording/data/take_recovery_note.h"
#include "infrastructure/storage/owned_media_path.h"
#include "infrastructure/storage/storage_root.h"

namespace vantelo {

namespace {

QString indexPath(const QString& root) { return path::join(root, QStringLiteral("takes_index.json")); }
QString recordingsDir(const QString& root) { return path::join(root, QStringLiteral("follow_recordings")); }
QString recoveryDir(const QString& root) { return path::join(root, QStringLiteral("recording_recovery")); }
QString notePath(const QString& root, const QString& id) {
  return path::join(recoveryDir(root), id + QStringLiteral(".json"));
}
// A note is written beside its final name and renamed into place, so a crash never leaves a
// torn note (which would fail every later operation).
QString noteSidePath(const QString& note) { return note + QStringLiteral(".pending"); }

// A recording of the library's own, which a delete may remove: inside follow_recordings once
// links are followed (an index written elsewhere may name any file).
bool isOwned(const QString& root, const QString& videoPath) { return liesInsideRoot(recordingsDir(root), videoPath); }

void logLeftAlone(const QString& video) {
  if (video.isEmpty()) return;
  qWarning().noquote() << QStringLiteral("LocalTakeRepository: left alone, not a library recording: ") + video;
}

// The recording a take id names; the id is checked first, since it becomes a file name. Whoever
// writes there checks the path against the root first (on a worker: it follows links).
QString recordingPath(const QString& root, const QString& id) {
  return path::join(recordingsDir(root), requireSafeRecordId(id, "take") + QStringLiteral(".mp4"));
}

bool hasContent(const QString& file) { return fs::fileSize(file) > 0; }

// Blocking: the index as stored, with paths that moved with the library resolved.
QList<PracticeTake> readIndexNow(const QString& root) {
  const QString file = indexPath(root);
  if (!QFileInfo::exists(file)) return {};
  QList<PracticeTake> takes = LocalTakeRepository::decodeIndex(fs::readFile(file));
  for (PracticeTake& take : takes) {
    take = take.copyWith({.videoPath = resolveOwnedMediaPathNow(take.videoPath(), root),
                          .referencePath = resolveOwnedMediaPathNow(take.referencePath(), root)});
  }
  return takes;
}

struct Recovery {
  QList<PracticeTake> takes;
  QStringList processedNotes;
};

// Blocking: reads the index and applies every recovery note whose video is (or can be made)
// complete. Notes whose video cannot be restored stay for a later attempt.
// `ownNote`, when set, is the note of the save that runs this recovery: it is that save's to finish.
Recovery recoverNow(AtomicFileOps& ops, const QString& root, const QString& ownNote = {}) {
  Recovery result{readIndexNow(root), {}};
  const QString notes = recoveryDir(root);
  if (!QFileInfo(notes).isDir()) return result;
  const QDir folder(notes);
  // Side files of notes whose writer was interrupted: notes are written under the library lock,
  // which the caller holds, so nothing else can still be writing them.
  for (const QString& stale : folder.entryList({QStringLiteral("*.json.pending")}, QDir::Files | QDir::Hidden)) {
    fs::removeFile(folder.filePath(stale));
  }
  for (const QFileInfo& entry : folder.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
    if (!entry.fileName().endsWith(QStringLiteral(".json"))) continue;
    if (!ownNote.isEmpty() && path::equals(entry.filePath(), ownNote)) continue;
    const TakeRecoveryNote note = TakeRecoveryNote::decode(fs::readFile(entry.filePath()));
    const QString expected = recordingPath(root, note.take.id());
    requireInsideRoot(root, expected);
    const QString reference = resolveOwnedMediaPathNow(note.take.referencePath(), root);
    if (!hasContent(expected)) {
      QStringList candidates{note.take.videoPath()};
      if (note.pendingSourcePath && *note.pendingSourcePath != note.take.videoPath()) {
        candidates.append(*note.pendingSourcePath);
      }
      for (const QString& candidate : candidates) {
        if (path::equals(candidate, expected) || !hasContent(candidate)) continue;
        ops.createDirectories(recordingsDir(root));
        ops.copyDurably(candidate, expected, expected + QStringLiteral(".partial"));
        break;
      }
    }
    if (!hasContent(expected)) continue;
    auto stored = std::find_if(result.takes.begin(), result.takes.end(),
                               [&](const PracticeTake& t) { return t.id() == note.take.id(); });
    if (stored != result.takes.end()) {
      *stored = stored->copyWith(
          {.videoPath = expected, .referencePath = resolveOwnedMediaPathNow(stored->referencePath(), root)});
    } else {
      result.takes.append(note.take.copyWith({.videoPath = expected, .referencePath = reference}));
    }
    result.processedNotes.append(entry.filePath());
  }
  return result;
}

QCoro::Task<void> removeFiles(QStringList files) {
  auto remove = [files]() {
    for (const QString& file : files) fs::removeFile(file);
  };
  co_await runOnWorker(std::move(remove));
}

}  // namespace

LocalTakeRepository::LocalTakeRepository() : LocalTakeRepository(Options{}) {}

LocalTakeRepository::LocalTakeRepository(Options options) : _options(std::move(options)), _store(_options.fileOps) {}

QList<PracticeTake> LocalTakeRepository::decodeIndex(const QByteArray& text) {
  const Json decoded = parseJson(std::string_view(text.constData(), static_cast<size_t>(text.size())));
  if (!decoded.is_array()) throw FormatError(QStringLiteral("Invalid takes index"));
  QList<PracticeTake> takes;
  takes.reserve(static_cast<qsizetype>(decoded.size()));
  for (const Json& element : decoded) {
    takes.append(PracticeTakeDto::decode(json::requireObject(element, "take")));
  }
  return takes;
}

QByteArray LocalTakeRepository::encodeIndex(const QList<PracticeTake>& takes) {
  Json list = Json::array();
  for (const PracticeTake& take : takes) list.push_back(PracticeTakeDto::encode(take));
  const std::string text = dumpJson(list);
  return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

QCoro::Task<QString> LocalTakeRepository::_root() {
  if (!_cachedRoot) _cachedRoot = storageRootOr(_options.root.value_or(QString()));
  const QString root = *_cachedRoot;
  auto create = [root]() { fs::createDirectories(root); };
  co_await runOnWorker(std::move(create));
  co_return root;
}

QCoro::Task<void> LocalTakeRepository::_write(QString root, QList<PracticeTake> takes) {
  std::function<QByteArray()> encode = [takes]() { return encodeIndex(takes); };
  co_await _store.writeSnapshot(indexPath(root), std::move(encode));
}

QCoro::Task<LibraryLock> LocalTakeRepository::_lock(QString root) {
  co_return co_await LibraryLock::acquire(root, _options.lockTimeout.value_or(LibraryLock::defaultTimeout()));
}

QCoro::Task<QList<PracticeTake>> LocalTakeRepository::_recover(QString root, QString ownNote) {
  auto scan = [ops = _options.fileOps, root, ownNote]() { return recoverNow(*ops, root, ownNote); };
  const Recovery recovery = co_await runOnWorker(std::move(scan));
  if (!recovery.processedNotes.isEmpty()) {
    co_await _write(root, recovery.takes);
    co_await removeFiles(recovery.processedNotes);
  }
  co_return recovery.takes;
}

QCoro::Task<PracticeTake> LocalTakeRepository::save(PracticeTake take) {
  SerialQueue::Turn turn = co_await _queue.turn();
  const QString root = co_await _root();
  const QString source = take.videoPath();
  const QString target = recordingPath(root, take.id());
  const PracticeTake stored = take.copyWith({.videoPath = target});
  const QString note = notePath(root, take.id());
  const QByteArray noteText = TakeRecoveryNote::encode(stored, source);
  {
    LibraryLock lock = co_await _lock(root);
    const QList<PracticeTake> takes = co_await _recover(root);
    for (const PracticeTake& existing : takes) {
      if (existing.id() == take.id()) co_return existing;  // saving twice is harmless
    }
    // The note first, under the lock (a recovery of another process deletes unfinished note
    // side files): from here a crash leaves what the next start needs to finish the save.
    auto prepare = [ops = _options.fileOps, root, source, target, note, noteText]() {
      requireInsideRoot(root, target);
      requireInsideRoot(root, note);
      if (!hasContent(source)) throw FileSystemError(QStringLiteral("录像文件不存在或为空"));
      ops->createDirectories(recordingsDir(root));
      ops->createDirectories(recoveryDir(root));
      ops->writeDurably(note, noteText, noteSidePath(note));
    };
    co_await runOnWorker(std::move(prepare));
  }
  // The long copy runs without the lock, into a name no other process uses. Flushed before it
  // takes its name: a crash or power loss right after the index write (and the note's removal)
  // must not leave an empty or torn video.
  const bool copies = !path::equals(source, target);
  const QString partial = path::join(
      recordingsDir(root),
      u'.' + take.id() + u'.' + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".partial"));
  // Locked from its creation until it is in place and indexed (or removed): the clean-up of
  // interrupted work, which runs in other processes too, leaves a held partial file alone.
  std::shared_ptr<fs::LockedFile> writing;
  if (copies) {
    auto copy = [ops = _options.fileOps, root, source, partial]() {
      requireInsideRoot(root, partial);
      auto held = std::make_shared<fs::LockedFile>(fs::openLockedForWriting(partial, O_EXCL));
      try {
        ops->copySynced(source, partial);
      } catch (...) {
        ops->remove(partial);
        throw;
      }
      return held;
    };
    writing = co_await runOnWorker(std::move(copy));
  }
  std::exception_ptr failure;
  std::optional<PracticeTake> result;
  try {
    LibraryLock lock = co_await _lock(root);
    QList<PracticeTake> takes = co_await _recover(root, note);
    for (const PracticeTake& existing : takes) {
      if (existing.id() == take.id()) result = existing;  // another process's recovery finished it
    }
    if (!result) {
      if (copies) {
        auto place = [ops = _options.fileOps, partial, target]() { ops->renameDurably(partial, target); };
        co_await runOnWorker(std::move(place));
      }
      takes.append(stored);
      co_await _write(root, takes);
      const QStringList done{note};
      co_await removeFiles(done);
      result = stored;
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (copies) {
    auto drop = [partial]() {
      if (fs::isFile(partial)) fs::removeFile(partial);
    };
    co_await runOnWorker(std::move(drop));
  }
  writing.reset();
  if (failure) std::rethrow_exception(failure);
  co_return *result;
}

QCoro::Task<PracticeTake> LocalTakeRepository::update(PracticeTake take) {
  SerialQueue::Turn turn = co_await _queue.turn();
  const QString root = co_await _root();
  LibraryLock lock = co_await _lock(root);
  QList<PracticeTake> takes = co_await _recover(root);
  auto found = std::find_if(takes.begin(), takes.end(), [&](const PracticeTake& t) { return t.id() == take.id(); });
  if (found == takes.end()) throw StateError(QStringLiteral("找不到录像：") + take.id());
  *found = take;
  co_await _write(root, takes);
  co_return take;
}

QCoro::Task<void> LocalTakeRepository::deleteTake(QString id) {
  SerialQueue::Turn turn = co_await _queue.turn();
  const QString root = co_await _root();
  LibraryLock lock = co_await _lock(root);
  QList<PracticeTake> takes = co_await _recover(root);
  auto found = std::find_if(takes.begin(), takes.end(), [&](const PracticeTake& t) { return t.id() == id; });
  if (found == takes.end()) co_return;
  const PracticeTake removed = *found;
  takes.erase(found);
  co_await _write(root, takes);
  const QString video = removed.videoPath();
  auto remove = [root, video]() {
    if (!isOwned(root, video)) {
      logLeftAlone(video);
      return;
    }
    if (fs::isFile(video)) fs::removeFile(video);
  };
  co_await runOnWorker(std::move(remove));
}

QCoro::Task<void> LocalTakeRepository::deleteForPack(QString packId, bool deleteFiles) {
  SerialQueue::Turn turn = co_await _queue.turn();
  const QString root = co_await _root();
  LibraryLock lock = co_await _lock(root);
  const QList<PracticeTake> takes = co_await _recover(root);
  QList<PracticeTake> kept;
  QStringList videos;
  for (const PracticeTake& take : takes) {
    if (take.packId() != packId) {
      kept.append(take);
    } else {
      videos.append(take.videoPath());
    }
  }
  co_await _write(root, kept);
  if (!deleteFiles) co_return;
  auto remove = [root, videos]() {
    for (const QString& video : videos) {
      if (!isOwned(root, video)) {
        logLeftAlone(video);
        continue;
      }
      if (fs::isFile(video)) fs::removeFile(video);
    }
  };
  co_await runOnWorker(std::move(remove));
}

QCoro::Task<QList<PracticeTake>> LocalTakeRepository::listForPack(QString packId) {
  SerialQueue::Turn turn = co_await _queue.turn();
  const QString root = co_await _root();
  LibraryLock lock = co_await _lock(root);
  const QList<PracticeTake> takes = co_await _recover(root);
  QList<PracticeTake> mine;
  for (const PracticeTake& take : takes) {
    if (take.packId() == packId) mine.append(take);
  }
  std::stable_sort(mine.begin(), mine.end(),
                   [](const PracticeTake& a, const PracticeTake& b) { return a.createdAt() > b.createdAt(); });
  co_return mine;
}

QCoro::Task<qint64> LocalTakeRepository::ownedStorageBytesForPack(QString packId) {
  SerialQueue::Turn turn = co_await _queue.turn();
  const QString root = co_await _root();
  LibraryLock lock = co_await _lock(root);
  const QList<PracticeTake> takes = co_await _recover(root);
  QStringList videos;
  for (const PracticeTake& take : takes) {
    if (take.packId() == packId) videos.append(take.videoPath());
  }
  auto measure = [root, videos]() {
    qint64 total = 0;
    for (const QString& video : videos) {
      if (isOwned(root, video)) total += std::max<qint64>(0, fs::fileSize(video));
    }
    return total;
  };
  co_return co_await runOnWorker(std::move(measure));
}

}  // namespace vantelo
