#pragma once

// Where takes are kept: every take of every pack, with its video. Operations run one at a time
// in call order; each first finishes any save a crash interrupted. Errors go to their own caller.

#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include "features/recording/domain/practice_take.h"

namespace vantelo {

class TakeRepository {
 public:
  virtual ~TakeRepository() = default;

  // Stores a take whose videoPath is the camera's recording file; returns the stored take, whose
  // videoPath is the library's own copy. A take already stored under its id is returned as is.
  // Fails with FileSystemError "录像文件不存在或为空" when the recording is missing or empty.
  virtual QCoro::Task<PracticeTake> save(PracticeTake take) = 0;
  // Replaces the stored take with the same id (paths as given); StateError "找不到录像：" + id.
  virtual QCoro::Task<PracticeTake> update(PracticeTake take) = 0;
  // The `delete` operation (a C++ keyword): removes the take and its owned video file.
  virtual QCoro::Task<void> deleteTake(QString id) = 0;
  // Removes every take of the pack from the index; with deleteFiles, their owned videos too.
  virtual QCoro::Task<void> deleteForPack(QString packId, bool deleteFiles) = 0;
  // The pack's takes, newest first by createdAt.
  virtual QCoro::Task<QList<PracticeTake>> listForPack(QString packId) = 0;
  // Bytes of the existing owned video files of the pack's takes.
  virtual QCoro::Task<qint64> ownedStorageBytesForPack(QString packId) = 0;
};

}  // namespace vantelo
