// A library exported and restored elsewhere reads back through the repositories with the same
// records: paths rebased onto the new folder, take alignments on the relative clock, media identical.
#include <QDir>
#include <gtest/gtest.h>

#include "backup_fixture.h"
#include "features/library_backup/library_backup_service.h"
#include "features/media_library/data/repositories/local_pack_repository.h"
#include "features/recording/data/local_take_repository.h"
#include "features/recording/data/practice_take_dto.h"
#include "support/test_support.h"

using namespace vantelo;
using namespace vantelo::backup::test;

namespace {

// Each call builds its own repository, so the packs come from what is on disk under the given root
// and not from the state of an earlier load.
QList<DancePack> loadPacks(const QString& root) {
  LocalPackRepository::Options options;
  options.root = root;
  LocalPackRepository repository(options);
  vantelo::test::await(repository.load());
  return repository.packs();
}

QList<PracticeTake> loadTakes(const QString& root, const QString& packId) {
  LocalTakeRepository::Options options;
  options.root = root;
  LocalTakeRepository repository(options);
  return vantelo::test::await(repository.listForPack(packId));
}

// Rebuilds a row with its paths moved from one library root to another, which gives the expected
// value for a restored record. The value is taken by copy, so the caller's row stays as it was.
Json rebasedJson(Json value, const QString& from, const QString& to) {
  if (value.is_string()) {
    QString s = qstr(value.get<std::string>());
    // The slash keeps a sibling folder from matching: with from "/a/lib" and to "/b",
    // "/a/lib/x.mp4" becomes "/b/x.mp4", while "/a/library/x.mp4" is left alone.
    if (s.startsWith(from + '/')) s = to + s.mid(from.size());
    return jsonString(s);
  }
  if (value.is_structured()) {
    for (auto& item : value) item = rebasedJson(item, from, to);
  }
  return value;
}

TEST_F(BackupFixture, RestoredLibraryReadsBackThroughTheRepositories) {
  buildSampleLibrary();
  const QList<DancePack> packs = loadPacks(root());
  const QList<PracticeTake> takes = loadTakes(root(), "pack_1");
  // The sizes are fatal checks because the lists are indexed further down.
  ASSERT_EQ(packs.size(), 2);
  ASSERT_EQ(takes.size(), 1);

  LibraryBackupService source(root());
  const QString archive = vantelo::test::await(source.exportTo(out("repo.vantelobackup"))).file;

  // Into an empty folder of another name.
  const QString fresh = _dir.filePath("elsewhere/My Dance Library");
  LibraryBackupService freshService(fresh);
  vantelo::test::await(freshService.restore(archive));
  const QList<DancePack> restored = loadPacks(fresh);
  ASSERT_EQ(restored.size(), packs.size());
  for (int i = 0; i < packs.size(); ++i) {
    // Fields that are not paths pass through the rebasing unchanged, so they must be equal as
    // well, and the packs must come back in the same order.
    EXPECT_EQ(restored[i], DancePack::fromJson(rebasedJson(packs[i].toJson(), root(), fresh))) << i;
    EXPECT_EQ(vantelo::test::readFile(restored[i].videoPath), vantelo::test::readFile(packs[i].videoPath));
  }
  // These dereferences and the angle index rely on the sample's first pack having a cover, an
  // angle and a comparison video.
  EXPECT_EQ(vantelo::test::readFile(*restored[0].coverPath), vantelo::test::readFile(*packs[0].coverPath));
  EXPECT_EQ(vantelo::test::readFile(restored[0].angles[0].videoPath),
            vantelo::test::readFile(packs[0].angles[0].videoPath));
  EXPECT_EQ(vantelo::test::readFile(*restored[0].compareVideoPath),
            vantelo::test::readFile(*packs[0].compareVideoPath));

  const QList<PracticeTake> restoredTakes = loadTakes(fresh, "pack_1");
  ASSERT_EQ(restoredTakes.size(), 1);
  const PracticeTake& take = restoredTakes[0];
  EXPECT_EQ(take.videoPath(), fresh + "/follow_recordings/take_1.mp4");
  EXPECT_EQ(take.referencePath(), fresh + "/pack_videos/pack_1.mp4");
  EXPECT_EQ(vantelo::test::readFile(take.videoPath()), vantelo::test::readFile(takes[0].videoPath()));
  ASSERT_TRUE(take.alignment().has_value());
  EXPECT_EQ(take.alignment()->captureHostUs(), 1);
  // The clock is shifted so that the capture time becomes 1 and the distance to the sample time is
  // kept. Host times of 500 and 510 would come back as 1 and 11.
  EXPECT_EQ(take.alignment()->sampleHostUs(),
            takes[0].alignment()->sampleHostUs() - takes[0].alignment()->captureHostUs() + 1);
  EXPECT_EQ(take.referenceStartMs(), takes[0].referenceStartMs());
  EXPECT_EQ(take.referenceEndMs(), takes[0].referenceEndMs());
  for (qint64 ms : {2000, 3333, 9000}) EXPECT_EQ(take.mappedPositionUs(ms), takes[0].mappedPositionUs(ms));

  // Into a library that already holds part of it: its own pack_1 wins, the rest is added.
  const QString partial = _dir.filePath("partial/vantelo");
  // The bytes equal those in the archive, since different content under the same name would be
  // refused as a conflict.
  writeBytes(partial + "/pack_videos/pack_1.mp4", vantelo::test::readFile(media("pack_videos/pack_1.mp4")));
  Json own = packRow("pack_1", partial + "/pack_videos/pack_1.mp4");
  // The changed title shows which of the two pack_1 rows survived the merge.
  own["title"] = "自己的";
  writeJsonFile(partial + "/packs_index.json", Json::array({own}));
  LibraryBackupService partialService(partial);
  vantelo::test::await(partialService.restore(archive));
  const QList<DancePack> merged = loadPacks(partial);
  ASSERT_EQ(merged.size(), 2);
  EXPECT_EQ(merged[0].title, "自己的");
  EXPECT_EQ(merged[1], DancePack::fromJson(rebasedJson(packs[1].toJson(), root(), partial)));
  // The take from the archive is added even though the archive's row for its pack was not used.
  EXPECT_EQ(loadTakes(partial, "pack_1").size(), 1);
}

}  // namespace
