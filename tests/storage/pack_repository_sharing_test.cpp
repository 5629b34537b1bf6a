// Two writers of one library: a repository whose list is older than the file (another process
// wrote since it loaded) applies its change to the list as the file holds it, never writes its
// stale list, gives new packs ids and video names nobody else has, and waits for the library
// lock (ending busy when another holder keeps it).
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>

#include "core/fs/library_lock.h"
#include "core/time/clock.h"
#include "infrastructure/storage/interrupted_leftovers.h"
#include "pack_repository_fixture.h"

using namespace vantelo;
using namespace vantelo::test;

namespace {

bool has(const QList<DancePack>& list, const QString& id) {
  return std::any_of(list.begin(), list.end(), [&](const DancePack& p) { return p.id == id; });
}

class PackRepositorySharing : public PackRepositoryTest {
 protected:
  // Another writer of the same library (what vantelo-cli is to the program).
  std::unique_ptr<LocalPackRepository> otherWriter() {
    LocalPackRepository::Options options;
    options.root = root;
    return std::make_unique<LocalPackRepository>(options);
  }
};

struct StaleCase {
  const char* name;
  std::function<void(LocalPackRepository&, const DancePack& mine, const QString& source)> change;
  std::function<void(const QList<DancePack>& stored, const DancePack& mine)> check;
};
class StaleWriter : public PackRepositorySharing, public ::testing::WithParamInterface<StaleCase> {};

TEST_P(StaleWriter, KeepsThePackAnotherProcessAddedAndShowsIt) {
  await(repo->load());
  const DancePack mine = imported("mine.mp4", "mine");
  auto other = otherWriter();
  await(other->load());
  const DancePack theirs = await(other->importVideo(source("theirs.mp4", "their bytes"), "theirs"));
  ASSERT_FALSE(repo->byId(theirs.id));  // this repository's list is stale now
  spy->clear();

  GetParam().change(*repo, mine, source("more.mp4", "more bytes"));

  const QList<DancePack> onDisk = stored();
  ASSERT_TRUE(has(onDisk, theirs.id));
  EXPECT_EQ(readFile(theirs.videoPath), QByteArray("their bytes"));
  GetParam().check(onDisk, mine);
  // The list in memory is the file's: the other process's pack shows, and listeners heard.
  EXPECT_EQ(repo->packs(), onDisk);
  EXPECT_GE(spy->count(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, StaleWriter,
    ::testing::Values(
        StaleCase{"Upsert",
                  [](LocalPackRepository& r, const DancePack& mine, const QString&) {
                    await(r.upsert(mine.copyWith({.lastPositionMs = 4321})));
                  },
                  [](const QList<DancePack>& s, const DancePack& mine) {
                    EXPECT_EQ(
                        std::find_if(s.begin(), s.end(), [&](auto& p) { return p.id == mine.id; })->lastPositionMs,
                        4321);
                  }},
        StaleCase{
            "Rename",
            [](LocalPackRepository& r, const DancePack& mine, const QString&) { await(r.rename(mine.id, "renamed")); },
            [](const QList<DancePack>& s, const DancePack& mine) {
              EXPECT_EQ(std::find_if(s.begin(), s.end(), [&](auto& p) { return p.id == mine.id; })->title, "renamed");
            }},
        StaleCase{
            "Import",
            [](LocalPackRepository& r, const DancePack&, const QString& src) { await(r.importVideo(src, "third")); },
            [](const QList<DancePack>& s, const DancePack&) {
              ASSERT_EQ(s.size(), 3);
              EXPECT_EQ(s[0].title, "third");
              EXPECT_EQ(readFile(s[0].videoPath), QByteArray("more bytes"));
            }},
        StaleCase{"AttachAngle",
                  [](LocalPackRepository& r, const DancePack& mine, const QString& src) {
                    await(r.attachAngle("side", mine.id, src));
                  },
                  [](const QList<DancePack>& s, const DancePack& mine) {
                    const auto it = std::find_if(s.begin(), s.end(), [&](auto& p) { return p.id == mine.id; });
                    ASSERT_EQ(it->angles.size(), 1);
                    EXPECT_EQ(readFile(it->angles[0].videoPath), QByteArray("more bytes"));
                  }},
        StaleCase{"Delete",
                  [](LocalPackRepository& r, const DancePack& mine, const QString&) { await(r.deletePack(mine.id)); },
                  [](const QList<DancePack>& s, const DancePack& mine) {
                    EXPECT_FALSE(has(s, mine.id));
                    EXPECT_EQ(s.size(), 1);
                    EXPECT_FALSE(QFileInfo::exists(mine.videoPath));
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PackRepositorySharing, AProgressWriteDoesNotBringBackAPackAnotherProcessDeleted) {
  await(repo->load());
  const DancePack mine = imported("mine.mp4", "mine");
  auto other = otherWriter();
  await(other->load());
  await(other->deletePack(mine.id));
  EXPECT_EQ(stateMessage([&] { await(repo->upsert(mine.copyWith({.lastPositionMs = 99}))); }),
            "找不到舞段：" + mine.id);
  EXPECT_TRUE(stored().isEmpty());
  EXPECT_TRUE(repo->packs().isEmpty());
  // Nothing is left that would carry the refused change into a later write.
  await(repo->upsert([] {
    DancePack fresh;
    fresh.id = "pack_7";
    return fresh;
  }()));
  ASSERT_EQ(stored().size(), 1);
  EXPECT_EQ(stored()[0].id, "pack_7");
}

TEST_F(PackRepositorySharing, ANewPackTakesAnIdAndAVideoNameNobodyElseHas) {
  await(repo->load());  // stale from here on
  const qint64 now = nowMillis();
  // Another process stored packs with the next ids, and is moving videos into place under the
  // ids after those (not yet in its index).
  QList<DancePack> theirs;
  for (qint64 ms = now; ms < now + 300; ++ms) {
    DancePack pack;
    pack.id = "pack_" + QString::number(ms);
    theirs.append(pack);
  }
  writeIndex(theirs);
  for (qint64 ms = now + 300; ms < now + 600; ++ms) {
    writeFile(root + "/pack_videos/pack_" + QString::number(ms) + ".mp4", "theirs");
  }
  const DancePack made = imported("new.mp4", "new");
  const qint64 ms = made.id.mid(5).toLongLong();
  EXPECT_GE(ms, now + 600);
  EXPECT_EQ(made.videoPath, root + "/pack_videos/" + made.id + ".mp4");
  EXPECT_EQ(readFile(made.videoPath), QByteArray("video bytes"));
  for (qint64 taken = now + 300; taken < now + 600; ++taken) {
    ASSERT_EQ(readFile(root + "/pack_videos/pack_" + QString::number(taken) + ".mp4"), QByteArray("theirs"));
  }
  EXPECT_EQ(stored().size(), 301);
}

TEST_F(PackRepositorySharing, AHeldLockEndsTheWriteBusyAndTheNextWriteCatchesUp) {
  LocalPackRepository::Options options;
  options.root = root;
  options.lockTimeout = std::chrono::milliseconds(0);
  LocalPackRepository impatient(options);
  await(impatient.load());
  DancePack pack;
  pack.id = "pack_1";
  await(impatient.upsert(pack));
  const QByteArray before = indexBytes();
  {
    std::optional<LibraryLock> held = LibraryLock::tryAcquire(root);
    ASSERT_TRUE(held.has_value());
    EXPECT_THROW(await(impatient.upsert(pack.copyWith({.lastPositionMs = 500}))), LibraryBusyError);
    EXPECT_EQ(indexBytes(), before);
    EXPECT_EQ(impatient.byId("pack_1")->lastPositionMs, 500);  // memory keeps the change
    EXPECT_THROW(await(impatient.importVideo(source("a.mp4"), "a")), LibraryBusyError);
    EXPECT_EQ(files("pack_videos"), QStringList{});  // the refused import left no copy
  }
  await(impatient.rename("pack_1", "named"));
  ASSERT_EQ(stored().size(), 1);
  EXPECT_EQ(stored()[0].lastPositionMs, 500);
  EXPECT_EQ(stored()[0].title, "named");
}

// The clean-up of interrupted work runs in other processes too (every command-line command
// runs it first). A copy made without the library lock is held from its creation until the
// index names it, so a clean-up in between leaves it alone: while the copy waits for the lock
// (here: during the caller's check of a comparison video) and while the new video already has
// its name but the index does not name it yet (here: while its cover is made).
class CleaningThumbnails : public FakeThumbnails {
 public:
  QStringList removed;
  QCoro::Task<std::optional<QString>> generate(QString packId, QString root, QString videoPath) override {
    removed += removeInterruptedLeftovers(root);
    co_return co_await FakeThumbnails::generate(packId, root, videoPath);
  }
};

TEST_F(PackRepositorySharing, ACleanUpMeanwhileLeavesACopyThatIsNotIndexedYet) {
  CleaningThumbnails cleaning;
  LocalPackRepository::Options options;
  options.root = root;
  options.thumbnails = &cleaning;
  LocalPackRepository writer(options);
  await(writer.load());
  const DancePack pack = await(writer.importVideo(source("main.mp4", "main"), "main"));
  EXPECT_EQ(cleaning.removed, QStringList{});
  EXPECT_EQ(readFile(pack.videoPath), QByteArray("main"));
  ASSERT_EQ(stored().size(), 1);
  EXPECT_EQ(stored()[0].videoPath, pack.videoPath);

  QStringList removedWhileChecked;
  LocalPackRepository::ValidateVideo cleanUpMeanwhile = [&](QString partial) -> QCoro::Task<void> {
    removedWhileChecked = removeInterruptedLeftovers(root);
    EXPECT_TRUE(QFileInfo::exists(partial));
    co_return;
  };
  const DancePack compared = await(writer.attachCompareVideo(pack.id, source("c.mp4", "compare"), cleanUpMeanwhile));
  EXPECT_EQ(removedWhileChecked, QStringList{});
  ASSERT_TRUE(compared.compareVideoPath.has_value());
  EXPECT_EQ(readFile(*compared.compareVideoPath), QByteArray("compare"));
  EXPECT_EQ(stored()[0].compareVideoPath, compared.compareVideoPath);
  // Once indexed, nothing of it is left over: a clean-up now removes nothing.
  EXPECT_EQ(removeInterruptedLeftovers(root), QStringList{});
  EXPECT_EQ(files("pack_videos").size(), 2);
}

}  // namespace
