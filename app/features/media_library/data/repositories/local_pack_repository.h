#pragma once

// The pack library: owns the storage root's layout and packs_index.json. The index is loaded
// once into memory; every change to a pack goes through here (video copies into pack_videos
// included) and is followed by one `changed` notification. Lives on the UI thread; every file
// operation runs on a worker and is awaited.
//
// Other processes (vantelo-cli, a restore) may change the same library. Every change is
// therefore a function of the list ("put this pack", "remove this id", ...) that is applied,
// under the library lock, to the list as the file holds it at that moment: when the file is not
// the one this repository last read or wrote, it is read again first, so another process's
// packs are never overwritten by a stale list. Long video copies run before the lock is taken,
// into uniquely named partial files that are renamed into place (never onto an existing name)
// under the lock together with the index write.

#include <QList>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "core/async/progress.h"
#include "core/async/serial_queue.h"
#include "core/ports/video_probe.h"
#include "features/media_library/data/library_messages.h"
#include "features/media_library/data/repositories/index_prefetch.h"
#include "features/media_library/domain/entities/dance_pack.h"
#include "infrastructure/storage/atomic_json_store.h"

namespace vantelo {

class VideoThumbnailService;

class LocalPackRepository : public QObject {
  Q_OBJECT

 public:
  struct Options {
    // The storage root; absent: the user's documents folder + "vantelo".
    std::optional<QString> root;
    // Covers; null: packs get no cover.
    VideoThumbnailService* thumbnails = nullptr;
    // Asked whether a picked video can be played before it is copied in (import, relocation,
    // angles); unset: only the file checks apply (see video_source_check.h).
    VideoProbe videoProbe;
    // File operations of the index writer (tests inject failures).
    std::shared_ptr<AtomicFileOps> fileOps = AtomicFileOps::real();
    // How long a change waits for the library lock; absent: LibraryLock::defaultTimeout().
    std::optional<std::chrono::milliseconds> lockTimeout;
  };

  // A caller-supplied check of a copied comparison video; fails when it cannot be used.
  using ValidateVideo = std::function<QCoro::Task<void>(QString path)>;

  explicit LocalPackRepository(Options options, QObject* parent = nullptr);

  static constexpr const char* kIndexFile = "packs_index.json";
  static constexpr const char* kUnreadableMessage = kLibraryUnreadable;

  // The storage root, computed on first use and cached; created with its parents when `create`.
  QCoro::Task<QString> storageDirectory(bool create = true);
  // Reads the index (migrating a legacy library into an empty one, repairing moved media
  // paths), sets loaded and notifies. Fails with the index error; the list then stays as it was.
  QCoro::Task<void> load();
  // Starts reading and decoding the index on a worker ahead of the next load() (start-up calls
  // it beside the restore recovery, which must finish before the load). The load takes that
  // read only if the file is unchanged by then; otherwise it reads the file itself.
  void prefetchIndex();

  QList<DancePack> packs() const { return _packs; }
  std::optional<DancePack> byId(const QString& id) const;
  bool loaded() const { return _loaded; }
  bool indexUnreadable() const { return _indexUnreadable; }

  QCoro::Task<void> upsert(DancePack pack);
  // `progress` (called on a worker; core/async/progress.h) counts the bytes copied and reaches
  // the video's size once the pack is stored; `cancel` stops the copy, and the import then
  // fails with fs::CopyCancelled leaving the library as it was.
  QCoro::Task<DancePack> importVideo(QString sourcePath, QString title, ProgressSink progress = {},
                                     std::shared_ptr<CancelToken> cancel = {});
  QCoro::Task<DancePack> attachAngle(QString label, QString packId, QString sourcePath);
  QCoro::Task<DancePack> attachCompareVideo(QString packId, QString sourcePath, ValidateVideo validate);
  QCoro::Task<DancePack> clearCompareVideo(QString packId);
  QCoro::Task<std::optional<DancePack>> rename(QString packId, QString title);
  QCoro::Task<DancePack> relocateMainVideo(QString packId, QString sourcePath);
  QCoro::Task<std::optional<DancePack>> ensureCover(QString packId);
  // The `delete` operation (a C++ keyword): removes the pack and its unshared media files.
  QCoro::Task<void> deletePack(QString packId);

  // Decodes index text: a JSON array of pack objects, all valid, or an error (FormatError
  // "练习库索引格式无效" when the text is JSON but not an array).
  static QList<DancePack> decodeIndex(const QByteArray& text);
  // Compact index text of a list of packs.
  static QByteArray encodeIndex(const QList<DancePack>& packs);

 Q_SIGNALS:
  void changed();

 private:
  // One change of the list. `list` is the list as the file holds it now (the change edits it);
  // `lastSeen` is the list as this repository last read or wrote it (the same content when no
  // other process wrote since). Runs on a worker under the library lock; it may rename media
  // into place there, and throws to abandon the change (nothing is written then).
  using Change = std::function<void(QList<DancePack>& list, const QList<DancePack>& lastSeen)>;
  // Runs on the worker under the lock after the index holding `written` is in place.
  using AfterWrite = std::function<void(const QList<DancePack>& written)>;
  // Optional steps before the change, still under the lock: `place` on a worker with the list
  // as the file holds it (renames media into place), then `whilePlaced` on this thread (makes a
  // cover of the placed video).
  struct Placement {
    std::function<void(const QList<DancePack>& list)> place;
    std::function<QCoro::Task<void>()> whilePlaced;
  };

  QCoro::Task<void> _readIndex(QString root);
  QCoro::Task<bool> _migrateFromLegacyRoots(QString root);
  QCoro::Task<void> _repairMissingVideos(QString root);
  // Applies `change` to the index under the library lock (see the class comment). A change that
  // is `shown` is pure and also applied at once to the list in memory, which shows it until its
  // write ends (and loses it again when the write fails). Writes run in call order.
  // A change whose write fails stays in memory and goes into the next write. The busy error
  // (LibraryBusyError) is thrown when the lock cannot be had within the timeout.
  QCoro::Task<void> _commit(Change change, AfterWrite afterWrite = {}, bool shown = false, Placement placement = {});
  void _showUnwritten();
  void _assertWritable() const;
  QString _indexPath(const QString& root) const;
  // The storage root (computed once and cached); nothing is created.
  QString _rootPath();
  // How long a write waits for another process's hold on the library.
  std::chrono::milliseconds _lockTimeout() const;
  bool _referencedByOther(const QString& path, const QString& packId) const;

  Options _options;
  std::optional<QFuture<PrefetchedIndex>> _prefetch;
  // The repair look-up of the early read, when the load took its packs; used once, by the
  // load's repair step.
  std::optional<QList<std::optional<DancePack>>> _prefetchedRepairs;
  QList<DancePack> _packs;
  bool _loaded = false;
  bool _indexUnreadable = false;
  // Whether the last read found an index file (an empty list counts; a missing file does not).
  bool _indexFound = false;
  std::optional<QString> _root;
  // The list as this repository last read or wrote the file, and that file's stamp then
  // (`_seenFile` false: nothing read yet, so the next change reads the file first).
  QList<DancePack> _lastSeen;
  bool _seenFile = false;
  std::optional<FileStamp> _seenStamp;
  // Shown changes whose write has not ended, in call order; _packs is _lastSeen with them.
  struct ShownChange {
    quint64 serial;
    Change change;
  };
  QList<ShownChange> _shown;
  // Changes whose write failed; each later write applies them first.
  QList<ShownChange> _unwritten;
  quint64 _nextSerial = 0;
  SerialQueue _writes;
};

}  // namespace vantelo
