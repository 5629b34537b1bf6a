#pragma once

// Takes in root/takes_index.json and their videos in root/follow_recordings. A save is
// crash-safe: a recovery note (root/recording_recovery/<id>.json) is written first, then the
// camera file is copied in (complete and flushed before it takes its name), then the index is
// written, and only then is the note removed; every operation begins by finishing the saves a
// crash interrupted. Lives on the UI thread; file work runs on workers and is awaited.

#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "core/async/serial_queue.h"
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
  // Reads the index and completes interrupted saves.
  QCoro::Task<QList<PracticeTake>> _recover(QString root);
  QCoro::Task<void> _write(QString root, QList<PracticeTake> takes);

  Options _options;
  std::optional<QString> _cachedRoot;
  AtomicJsonStore _store;
  SerialQueue _queue;
};

}  // namespace vantelo
