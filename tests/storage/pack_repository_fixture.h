#pragma once

// A pack repository on a temporary storage root, with a cover service that writes a small file
// instead of asking a host, and file operations that can fail on demand.

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

#include "core/errors.h"
#include "core/fs/paths.h"
#include "fault_file_ops.h"
#include "features/media_library/data/repositories/local_pack_repository.h"
#include "infrastructure/media/thumbnails/video_thumbnail_service.h"
#include "support/test_support.h"

namespace vantelo::test {

class FakeThumbnails : public VideoThumbnailService {
 public:
  FakeThumbnails() : VideoThumbnailService(nullptr) {}
  int calls = 0;
  bool fail = false;
  QCoro::Task<std::optional<QString>> generate(QString packId, QString root, QString videoPath) override {
    ++calls;
    if (fail || !QFileInfo::exists(videoPath)) co_return std::nullopt;
    co_return writeFile(path::join(root, "pack_covers/" + packId + ".jpg"), "jpeg of " + videoPath.toUtf8());
  }
};

// The message of a StateError thrown by `op` ("" when it threw nothing or something else).
template <typename F>
QString stateMessage(F&& op) {
  try {
    op();
  } catch (const StateError& e) {
    return e.message();
  } catch (const std::exception& e) {
    return QStringLiteral("other error: ") + errorText(e);
  }
  return {};
}

class PackRepositoryTest : public ::testing::Test {
 protected:
  PackRepositoryTest() { recreate(); }

  void recreate() {
    LocalPackRepository::Options options;
    options.root = root;
    options.thumbnails = &thumbnails;
    options.fileOps = ops;
    repo = std::make_unique<LocalPackRepository>(options);
    spy = std::make_unique<QSignalSpy>(repo.get(), &LocalPackRepository::changed);
  }

  QString source(const QString& name, const QByteArray& content = "video bytes") {
    return writeFile(dir.filePath("sources/" + name), content);
  }
  QString indexPath() const { return root + "/packs_index.json"; }
  QByteArray indexBytes() const { return readFile(indexPath()); }
  // The index on disk, decoded.
  QList<DancePack> stored() const { return LocalPackRepository::decodeIndex(indexBytes()); }
  DancePack imported(const QString& name, const QString& title = {}) {
    return await(repo->importVideo(source(name), title));
  }
  void writeIndex(const QList<DancePack>& packs) { writeFile(indexPath(), LocalPackRepository::encodeIndex(packs)); }
  QStringList files(const QString& folder) const { return QDir(root + "/" + folder).entryList(QDir::Files); }

  QTemporaryDir dir;
  QString root = dir.filePath("Documents/vantelo");
  FakeThumbnails thumbnails;
  std::shared_ptr<FaultFileOps> ops = std::make_shared<FaultFileOps>();
  std::unique_ptr<LocalPackRepository> repo;
  std::unique_ptr<QSignalSpy> spy;
};

}  // namespace vantelo::test
