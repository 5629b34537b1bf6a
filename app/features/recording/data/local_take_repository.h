#pragma once

// Takes in root/takes_index.json and their videos in root/follow_recordings. A save is
// crash-safe: a recovery note (root/recording_recovery/<id>.json) is written first, then the
// camera file is copied in (complete and flushed before it takes its name), then the index is
// written, and only then is the note removed; every operation begins by finishing the saves a
// crash interrupted. Lives on the UI thread; file work runs on workers and is awaited.
//
// Other processes may change the same library: every read-modify-write of the index (and the
// recovery of interrupted saves) runs under the library lock, so each operation works on the
// index as it is, never on a stale copy. A save copies the camera file before it takes the lock
// (into a uniquely named partial file) and holds it only to move the copy into place and write
// the index.

#include <QList>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

#include "core/async/serial_queue.h"
#include "core/fs/library_lock.h"
#include "features/recording/domain/take_repository.h"
#include "infrastructure/storage/atomic_json_store.h"

namespace vantelo {

class LocalTakeRepository : public TakeRepository {
 public:
  struct Options {
    // The storage root; absent: the user's documents folder + "vantelo".
    std::optional<QString> root;
    // File operations of the index writer (tests inject failures).
    std::shared_ptr<AtomicFileOps> fileOps = AtomicFileOps::real();
    // How long an operation waits for the library lock; absent: LibraryLock::defaultTimeout().
    std::optional<std::chrono::milliseconds> lockTimeout;
  };

  LocalTakeRepository();
  explicit LocalTakeRepository(Options options);

  QCoro::Task<PracticeTake> save(PracticeTake take) override;
  QCoro::Task<PracticeTake> update(PracticeTake take) override;
  QCoro::Task<void> deleteTake(QString id) override;
  QCoro::Task<void> deleteForPack(QString packId, bool deleteFiles) override;
  QCoro::Task<QList<PracticeTake>> listForPack(QString packId) override;
  QCoro::Task<qint64> ownedStorageBytesForPack(QString packId) override;

  // Decodes index text: a JSON array of take objects (FormatError "Invalid takes index" when
  // it is JSON but not an array). Paths are returned as stored.
  static QList<PracticeTake> decodeIndex(const QByteArray& text);
  static QByteArray encodeIndex(const QList<PracticeTake>& takes);

 private:
  // The root folder, resolved once and created before every operation.
  QCoro::Task<QString> _root();
  // Reads the index and completes interrupted saves (all but the one whose note is `ownNote`).
  QCoro::Task<QList<PracticeTake>> _recover(QString root, QString ownNote = {});
  QCoro::Task<void> _write(QString root, QList<PracticeTake> takes);
  // The library lock of `root` (LibraryBusyError after the timeout).
  QCoro::Task<LibraryLock> _lock(QString root);

  Options _options;
  std::optional<QString> _cachedRoot;
  AtomicJsonStore _store;
  SerialQueue _queue;
};

}  // namespace vantelo
