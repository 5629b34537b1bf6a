/*
 * Gives take tests a repository over a temporary library, together with helpers that write and
 * read its files directly. A test can thus lay out an index, videos and recovery notes as an
 * earlier run would have left them, call the repository, and compare what is on disk afterwards.
 * The helpers use the repository's own encoders and decoders, so the format is stated in one
 * place.
 */
#pragma once

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

#include "core/errors.h"
#include "core/fs/paths.h"
#include "fault_file_ops.h"
#include "features/recording/data/local_take_repository.h"
#include "features/recording/data/practice_take_dto.h"
#include "features/recording/data/take_recovery_note.h"
#include "support/test_support.h"

namespace vantelo::test {

class TakeRepositoryTest : public ::testing::Test {
 protected:
  // The members' initialisers have run by now, so root and ops are ready for the options.
  TakeRepositoryTest() { recreate(); }
  // Replaces the repository with a new one on the same folder and the same file operations; only
  // what is on disk carries over.
  void recreate() {
    LocalTakeRepository::Options options;
    options.root = root;
    options.fileOps = ops;
    repo = std::make_unique<LocalTakeRepository>(options);
  }

  // A camera recording in the temporary folder.
  QString recording(const QString& name, const QByteArray& content = "camera frames") {
    return writeFile(dir.filePath("tmp/vantelo_recordings/" + name), content);
  }
  PracticeTake take(const QString& id, const QString& packId, const QString& video, qint64 createdSec = 0) {
    return PracticeTake(PracticeTakeFields{
        .id = id,
        .packId = packId,
        .videoPath = video,
        .referencePath = root + "/pack_videos/" + packId + ".mp4",
        .createdAt = DateTime::fromMicros((1717171717 + createdSec) * 1000000),
        .referenceStartMs = 1000,
        .referenceEndMs = 9000,
    });
  }
  QString owned(const QString& id) const { return root + "/follow_recordings/" + id + ".mp4"; }
  QString indexPath() const { return root + "/takes_index.json"; }
  QByteArray indexBytes() const { return readFile(indexPath()); }
  QList<PracticeTake> stored() const { return LocalTakeRepository::decodeIndex(indexBytes()); }
  void writeIndex(const QList<PracticeTake>& takes) { writeFile(indexPath(), LocalTakeRepository::encodeIndex(takes)); }
  QString writeNote(const PracticeTake& stored, const QString& source) {
    return writeFile(root + "/recording_recovery/" + stored.id() + ".json", TakeRecoveryNote::encode(stored, source));
  }
  // Lists whatever files the folder holds, side files and hidden ones included, so leftovers show
  // up in comparisons.
  QStringList notes() const { return QDir(root + "/recording_recovery").entryList(QDir::Files | QDir::Hidden); }
  QStringList ids(const QList<PracticeTake>& takes) const {
    QStringList out;
    for (const PracticeTake& t : takes) out.append(t.id());
    return out;
  }

  QTemporaryDir dir;
  // Built from dir, so it must stay declared after it.
  QString root = dir.filePath("Documents/vantelo");
  std::shared_ptr<FaultFileOps> ops = std::make_shared<FaultFileOps>();
  // Declared last and so destroyed first, while the temporary folder still exists.
  std::unique_ptr<LocalTakeRepository> repo;
};

}  // namespace vantelo::test
