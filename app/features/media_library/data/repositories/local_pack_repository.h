#pragma once

// The pack library: owns the storage root's layout and packs_index.json. The index is loaded
// once into memory; every change to a pack goes through here (video copies into pack_videos
// included) and is followed by one `changed` notification. Lives on the UI thread; every file
// operation runs on a worker and is awaited. Operations may interleave at their waits; each
// persist writes the in-memory list as it is at that moment.

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "features/media_library/data/library_messages.h"
#include "core/ports/video_probe.h"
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
  QCoro::Task<DancePack> importVideo(QString sourcePath, QString title);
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

 signals:
  void changed();

 private:
  QCoro::Task<void> _readIndex(QString root);
  QCoro::Task<bool> _migrateFromLegacyRoots(QString root);
  QCoro::Task<void> _repairMissingVideos(QString root);
  QCoro::Task<void> _persist();
  void _assertWritable() const;
  // Replaces the pack with the same id in place, or inserts it at the front.
  void _put(const DancePack& pack);
  // The pack with that id as the list holds it after a copy; when it was deleted meanwhile, the
  // copy is removed and the result is StateError "找不到舞段：" + id.
  QCoro::Task<DancePack> _currentAfterCopy(QString packId, QString copied);
  // A pack id ("pack_" + milliseconds) that no pack and no running import uses.
  QString _newPackId();
  QString _indexPath(const QString& root) const;
  // The storage root (computed once and cached); nothing is created.
  QString _rootPath();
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
  AtomicJsonStore _store;
  QSet<QString> _idsInUse;  // ids of imports that have not reached the list yet
};

}  // namespace vantelo
