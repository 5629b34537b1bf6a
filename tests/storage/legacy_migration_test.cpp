// Legacy migration into an empty library and the repair of moved media paths after a load.
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <gtest/gtest.h>

#include "pack_repository_fixture.h"

using namespace vantelo;
using namespace vantelo::test;

namespace {

// Global because Qt's message handler is a plain function pointer and cannot carry a fixture with
// it.
QStringList g_log;
// Keeps the bare text and drops type and context, so a test can compare the whole log as a list. A
// Qt message from elsewhere would land here too and break an exact comparison.
void captureLog(QtMsgType, const QMessageLogContext&, const QString& message) { g_log.append(message); }

// Points HOME at a temporary folder, so the legacy library the repository looks for at
// home/Documents/vantelo is the one a test lays out, not the real one of whoever runs it.
class MigrationTest : public PackRepositoryTest {
 protected:
  // HOME and the root are both set before recreate(), so the repository under test starts with
  // them.
  void SetUp() override {
    _savedHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home));
    g_log.clear();
    _previousHandler = qInstallMessageHandler(captureLog);
    // This library lives somewhere else than home/Documents/vantelo.
    root = dir.filePath("data/vantelo");
    recreate();
  }
  // The handler and HOME belong to the whole process; left changed, they would reach the tests
  // that run next.
  void TearDown() override {
    qInstallMessageHandler(_previousHandler);
    qputenv("HOME", _savedHome);
  }

  // The three media paths share the prefix `folder`, so a migrated pack should differ from this
  // one just in that prefix.
  DancePack legacyPack(const QString& id, const QString& folder) {
    DancePack pack;
    pack.id = id;
    pack.title = "旧 " + id;
    pack.videoPath = folder + "/pack_videos/" + id + ".mp4";
    pack.coverPath = folder + "/pack_covers/" + id + ".jpg";
    pack.lastFollowRecordingPath = folder + "/follow_recordings/take_" + id + ".mp4";
    pack.createdAt = DateTime::fromMicros(1717171717171000);
    return pack;
  }
  // Two packs with a video, a cover and a take each, plus three extras that show the limits of the
  // copy: a file in a subfolder, a symbolic link and a take index.
  void makeLegacyLibrary() {
    const QList<DancePack> packs{legacyPack("pack_1", legacy), legacyPack("pack_2", legacy)};
    writeFile(legacy + "/packs_index.json", LocalPackRepository::encodeIndex(packs));
    for (const DancePack& p : packs) {
      writeFile(p.videoPath, "legacy video " + p.id.toUtf8());
      writeFile(*p.coverPath, "legacy cover");
      writeFile(*p.lastFollowRecordingPath, "legacy take");
    }
    writeFile(legacy + "/pack_videos/nested/deep.mp4", "not copied");
    // The link points at pack_1's video, so a followed link gives a copy with the text "legacy
    // video pack_1".
    QFile::link(legacy + "/pack_videos/pack_1.mp4", legacy + "/pack_videos/linked.mp4");
    writeFile(legacy + "/takes_index.json", "[]");
  }

  QString home = dir.filePath("home");
  // Built from `home`, so it has to stay declared after it: members are initialised in order of
  // declaration.
  QString legacy = home + "/Documents/vantelo";

 private:
  QByteArray _savedHome;
  QtMessageHandler _previousHandler = nullptr;
};

TEST_F(MigrationTest, CopiesTheLegacyLibraryIntoAnEmptyRootAndRewritesItsPaths) {
  makeLegacyLibrary();
  // The migrated record of pack_2 will point at this file, whose content tells whether the copy
  // replaced it.
  writeFile(root + "/pack_videos/pack_2.mp4", "already here");  // kept, not overwritten
  const QByteArray legacyIndex = readFile(legacy + "/packs_index.json");

  await(repo->load());

  ASSERT_EQ(repo->packs().size(), 2);
  const DancePack first = repo->packs()[0];
  // The legacy prefix is swapped for the root and the rest of the path kept:
  // legacy/pack_videos/pack_1.mp4 becomes root/pack_videos/pack_1.mp4.
  EXPECT_EQ(first.videoPath, root + "/pack_videos/pack_1.mp4");
  EXPECT_EQ(first.coverPath, root + "/pack_covers/pack_1.jpg");
  EXPECT_EQ(first.lastFollowRecordingPath, root + "/follow_recordings/take_pack_1.mp4");
  EXPECT_EQ(first.title, "旧 pack_1");
  EXPECT_EQ(readFile(root + "/pack_videos/pack_1.mp4"), QByteArray("legacy video pack_1"));
  EXPECT_EQ(readFile(root + "/pack_videos/pack_2.mp4"), QByteArray("already here"));
  EXPECT_EQ(readFile(root + "/pack_videos/linked.mp4"), QByteArray("legacy video pack_1"));
  // A real file, so the new library does not depend on the old one staying in place.
  EXPECT_FALSE(QFileInfo(root + "/pack_videos/linked.mp4").isSymLink());
  EXPECT_FALSE(QFileInfo::exists(root + "/pack_videos/nested"));
  EXPECT_EQ(readFile(root + "/follow_recordings/take_pack_2.mp4"), QByteArray("legacy take"));
  EXPECT_FALSE(QFileInfo::exists(root + "/takes_index.json"));  // the take index is not migrated
  // The legacy library is left as it was.
  EXPECT_EQ(readFile(legacy + "/packs_index.json"), legacyIndex);
  EXPECT_TRUE(QFileInfo::exists(legacy + "/pack_videos/pack_1.mp4"));
  // Written through the atomic store.
  EXPECT_EQ(ops->calls(FaultStep::WriteSynced), 1);
  EXPECT_FALSE(QFileInfo::exists(indexPath() + ".pending"));
  EXPECT_EQ(g_log, QStringList{"LocalPackRepository: migrating from " + legacy + " → " + root});
}

// The media copy is not enough: without a stored index the library counts as empty. The load still
// succeeds, and the failure shows in the log alone.
TEST_F(MigrationTest, AFailedIndexWriteIsLoggedAndLeavesNoIndexBehind) {
  makeLegacyLibrary();
  ops->failOn(FaultStep::WriteSynced, ENOSPC);
  await(repo->load());  // migration never fails the load
  EXPECT_TRUE(repo->packs().isEmpty());
  EXPECT_TRUE(repo->loaded());
  // Even an empty index left here would stop the next start from migrating, as the test after this
  // one shows.
  EXPECT_FALSE(QFileInfo::exists(indexPath()));
  EXPECT_FALSE(QFileInfo::exists(indexPath() + ".pending"));
  // The first line announces the migration, the second gives its failure.
  ASSERT_EQ(g_log.size(), 2);
  EXPECT_TRUE(
      g_log[1].startsWith("LocalPackRepository migrate failed (" + legacy + "): FileSystemException: Injected failure"))
      << g_log[1].toStdString();
  // The next start tries again and succeeds.
  recreate();
  await(repo->load());
  EXPECT_EQ(repo->packs().size(), 2);
}

// An index that reads "[]" is a library emptied by its user, unlike a missing file, so the legacy
// packs stay where they are.
TEST_F(MigrationTest, AnIndexThatHoldsNoPacksIsNeverMigrated) {
  makeLegacyLibrary();
  writeFile(indexPath(), "[]");
  await(repo->load());
  EXPECT_TRUE(repo->packs().isEmpty());
  EXPECT_EQ(readFile(indexPath()), QByteArray("[]"));
  EXPECT_FALSE(QFileInfo::exists(root + "/pack_videos"));
  EXPECT_TRUE(g_log.isEmpty());
}

// The legacy library still holds both packs after the deletes. What keeps them from returning is
// the "[]" that the last delete leaves in place of a missing index.
TEST_F(MigrationTest, PacksDeletedAfterTheMigrationDoNotComeBack) {
  makeLegacyLibrary();
  await(repo->load());
  ASSERT_EQ(repo->packs().size(), 2);
  for (const QString& id : {QStringLiteral("pack_1"), QStringLiteral("pack_2")}) await(repo->deletePack(id));
  ASSERT_TRUE(repo->packs().isEmpty());
  // The next start finds the emptied index and keeps it so.
  recreate();
  await(repo->load());
  EXPECT_TRUE(repo->packs().isEmpty());
  EXPECT_EQ(readFile(indexPath()), QByteArray("[]"));
  EXPECT_FALSE(QFileInfo::exists(root + "/pack_videos/pack_1.mp4"));
  // The log is not cleared between the two loads, so a single line proves that the second one did
  // not migrate.
  EXPECT_EQ(g_log, QStringList{"LocalPackRepository: migrating from " + legacy + " → " + root});
}

TEST_F(MigrationTest, ALibraryWithPacksIsNeverMigrated) {
  makeLegacyLibrary();
  DancePack mine;
  mine.id = "pack_9";
  writeIndex({mine});
  await(repo->load());
  ASSERT_EQ(repo->packs().size(), 1);
  EXPECT_EQ(repo->packs()[0].id, "pack_9");
  EXPECT_FALSE(QFileInfo::exists(root + "/pack_videos"));
  EXPECT_TRUE(g_log.isEmpty());
}

TEST_F(MigrationTest, ACandidateWithoutAnIndexOrWithoutHomeIsSkipped) {
  writeFile(legacy + "/pack_videos/a.mp4", "x");  // no packs_index.json
  await(repo->load());
  EXPECT_TRUE(repo->packs().isEmpty());
  EXPECT_FALSE(QFileInfo::exists(root + "/pack_videos"));
  // Now the legacy library is complete, so the empty HOME is the one thing left that stops the
  // migration.
  makeLegacyLibrary();
  qputenv("HOME", "");
  recreate();
  await(repo->load());
  EXPECT_TRUE(repo->packs().isEmpty());
  EXPECT_TRUE(g_log.isEmpty());
}

TEST_F(MigrationTest, TheCurrentRootIsNeverItsOwnLegacyCandidate) {
  // The root is home/Documents/vantelo itself, spelled with redundant separators.
  root = home + "/Documents//vantelo/.";
  recreate();
  // The same file as the root's own index, reached by the other spelling: as text the two paths
  // differ, cleaned they are equal.
  writeFile(legacy + "/packs_index.json", "[]");
  await(repo->load());
  EXPECT_TRUE(repo->packs().isEmpty());
  EXPECT_TRUE(g_log.isEmpty());
  EXPECT_EQ(ops->calls(FaultStep::WriteSynced), 0);
}

// ---- Missing-video repair ----

class RepairTest : public PackRepositoryTest {
 protected:
  // Never created, so a path below it is missing on disk, as after a move to another machine.
  QString old = dir.filePath("old_machine/vantelo");
  // The two times differ by 828 ms, so a repair that set one from the other, or stamped the
  // current time, would show.
  DancePack pack(const QString& id) {
    DancePack p;
    p.id = id;
    p.createdAt = DateTime::fromMicros(1717171717171000);
    p.updatedAt = DateTime::fromMicros(1717171717999000);
    return p;
  }
};

// How the index was read ahead of the load (at start-up it is read while the recovery runs).
enum class EarlyRead { none, taken, indexChangedAfter };

// The result must be the same whether the load reads the index itself, takes the early read or has
// to discard it.
class RepairAfterEarlyRead : public RepairTest, public ::testing::WithParamInterface<EarlyRead> {};

TEST_P(RepairAfterEarlyRead, PointsMovedMediaAtTheCurrentRootAndWritesOnce) {
  DancePack p = pack("pack_1");
  p.videoPath = old + "/somewhere/pack_1.mp4";  // main video: looked up by name whatever its folder
  p.compareVideoPath = old + "/pack_videos/pack_1_compare_5.mp4";
  p.lastFollowRecordingPath = old + "/follow_recordings/take_1.mp4";
  p.coverPath = old + "/pack_covers/pack_1.jpg";
  p.angles = {PackAngle{"angle_1", "side", old + "/pack_videos/pack_1_angle_1.mp4"},
              PackAngle{"angle_2", "back", old + "/pack_videos/lost.mp4"}};
  // Its video lies outside the root but exists, so the repair has to leave the path alone.
  DancePack untouched = pack("pack_2");
  untouched.videoPath = writeFile(dir.filePath("elsewhere/keep.mp4"), "x");
  writeIndex({p, untouched});
  // The files the repair can find by name. lost.mp4 and pack_3.mp4 are left out on purpose.
  for (const char* f : {"pack_videos/pack_1.mp4", "pack_videos/pack_1_compare_5.mp4", "follow_recordings/take_1.mp4",
                        "pack_covers/pack_1.jpg", "pack_videos/pack_1_angle_1.mp4"}) {
    writeFile(root + "/" + f, "x");
  }
  DancePack added = pack("pack_3");
  added.videoPath = old + "/pack_videos/pack_3.mp4";  // found nowhere
  if (GetParam() != EarlyRead::none) {
    repo->prefetchIndex();
    // The early read must be finished before the index changes below; otherwise it could already
    // see the new file.
    QThreadPool::globalInstance()->waitForDone();
  }
  // Changed after the early read: the load reads it again and looks its packs up itself.
  if (GetParam() == EarlyRead::indexChangedAfter) writeIndex({added, p, untouched});
  await(repo->load());
  const qsizetype first = GetParam() == EarlyRead::indexChangedAfter ? 1 : 0;
  ASSERT_EQ(repo->packs().size(), first + 2);
  const DancePack r = repo->packs()[first];
  EXPECT_EQ(r.videoPath, root + "/pack_videos/pack_1.mp4");
  EXPECT_EQ(r.compareVideoPath, root + "/pack_videos/pack_1_compare_5.mp4");
  EXPECT_EQ(r.lastFollowRecordingPath, root + "/follow_recordings/take_1.mp4");
  EXPECT_EQ(r.coverPath, root + "/pack_covers/pack_1.jpg");
  EXPECT_EQ(r.angles[0].videoPath, root + "/pack_videos/pack_1_angle_1.mp4");
  EXPECT_EQ(r.angles[1].videoPath, old + "/pack_videos/lost.mp4");  // found nowhere: kept
  // A repaired path is not an edit by the user, so the time of the last change stays.
  EXPECT_EQ(r.updatedAt, p.updatedAt);
  EXPECT_EQ(repo->packs()[first + 1], untouched);
  if (first == 1) {
    EXPECT_EQ(repo->packs()[0], added);
  }
  // Five paths were mended, yet the index is written once.
  EXPECT_EQ(ops->calls(FaultStep::WriteSynced), 1);
  EXPECT_EQ(stored(), repo->packs());
}

INSTANTIATE_TEST_SUITE_P(Reads, RepairAfterEarlyRead,
                         ::testing::Values(EarlyRead::none, EarlyRead::taken, EarlyRead::indexChangedAfter),
                         [](const ::testing::TestParamInfo<EarlyRead>& info) {
                           switch (info.param) {
                             case EarlyRead::none:
                               return std::string("NoEarlyRead");
                             case EarlyRead::taken:
                               return std::string("EarlyReadTaken");
                             case EarlyRead::indexChangedAfter:
                               return std::string("IndexChangedAfterTheEarlyRead");
                           }
                           // Reached by no listed value. With no default in the switch, a compiler
                           // can still warn when a new enumerator has no name here.
                           return std::string();
                         });

TEST_F(RepairTest, MediaFoundNowhereKeepsItsPathsAndNothingIsWritten) {
  DancePack p = pack("pack_1");
  p.videoPath = old + "/pack_videos/pack_1.mp4";
  p.coverPath = old + "/pack_covers/pack_1.jpg";
  writeIndex({p});
  const QByteArray before = indexBytes();
  await(repo->load());
  EXPECT_EQ(repo->packs()[0], p);
  EXPECT_EQ(ops->calls(FaultStep::WriteSynced), 0);
  EXPECT_EQ(indexBytes(), before);
  // No earlier copy either, since the index was not replaced.
  EXPECT_FALSE(QFileInfo::exists(indexPath() + ".previous"));
}

TEST_F(RepairTest, AFailedRepairWriteFailsTheLoad) {
  DancePack p = pack("pack_1");
  p.videoPath = old + "/pack_videos/pack_1.mp4";
  writeIndex({p});
  // Gives the repair something to find, so that it has a changed index to write.
  writeFile(root + "/pack_videos/pack_1.mp4", "x");
  ops->failOn(FaultStep::RenamePending, EIO);
  // Unlike a failed migration, which is just logged, a failed repair write reaches the caller.
  EXPECT_THROW(await(repo->load()), FileSystemError);
  EXPECT_FALSE(repo->loaded());
}

}  // namespace
