// The index read ahead of a load (while start-up recovery runs): the load takes it only when
// the file is still the one that was read, and reads the file itself after any change or any
// failure of the early read.

#include <QThreadPool>
#include <unistd.h>

#include "features/media_library/data/repositories/index_prefetch.h"
#include "pack_repository_fixture.h"

namespace vantelo::test {
namespace {

class IndexPrefetchTest : public PackRepositoryTest {
 protected:
  // A stored library of two packs, read by a fresh repository.
  void storeTwoPacks() {
    imported("one.mp4", "one");
    imported("two.mp4", "two");
    recreate();
  }
  // Replaces the index the way a restore does: a new file renamed over the old one.
  void replaceIndex(const QList<DancePack>& packs) {
    const QString side = indexPath() + ".new";
    writeFile(side, LocalPackRepository::encodeIndex(packs));
    ASSERT_EQ(::rename(QFile::encodeName(side).constData(), QFile::encodeName(indexPath()).constData()), 0);
  }
  static void waitForWorkers() { QThreadPool::globalInstance()->waitForDone(); }
};

TEST_F(IndexPrefetchTest, TheEarlyReadDecodesTheFileAndStampsIt) {
  storeTwoPacks();
  const PrefetchedIndex read = prefetchIndex(indexPath()).result();
  EXPECT_TRUE(read.usable);
  ASSERT_TRUE(read.packs.has_value());
  EXPECT_EQ(*read.packs, stored());
  EXPECT_EQ(read.stamp, fileStamp(indexPath()));

  const PrefetchedIndex missing = prefetchIndex(root + "/no_index.json").result();
  EXPECT_TRUE(missing.usable);
  EXPECT_FALSE(missing.packs.has_value());
  EXPECT_FALSE(missing.stamp.has_value());

  writeFile(indexPath(), "[{\"id\":");
  const PrefetchedIndex broken = prefetchIndex(indexPath()).result();
  EXPECT_FALSE(broken.usable);
  EXPECT_FALSE(broken.packs.has_value());
}

// Which read the load ends with, for each state of the early read.
struct TakeCase {
  const char* name;
  bool given;          // an early read exists at all
  bool usable;         // it succeeded
  bool sameStamp;      // the file is unchanged since
  bool takesPrefetch;  // expected: the early read's packs, not the file's
};

void PrintTo(const TakeCase& c, std::ostream* out) { *out << c.name; }

class IndexPrefetchTake : public IndexPrefetchTest, public ::testing::WithParamInterface<TakeCase> {};

TEST_P(IndexPrefetchTake, OnlyAnUnchangedFileLetsTheLoadTakeTheEarlyRead) {
  const TakeCase& c = GetParam();
  storeTwoPacks();
  const QList<DancePack> onDisk = stored();
  // The early read's packs differ from the file's, so the result shows which one was taken.
  PrefetchedIndex early;
  early.usable = c.usable;
  early.stamp = fileStamp(indexPath());
  if (!c.sameStamp) early.stamp->size += 1;
  early.packs = QList<DancePack>{onDisk.first()};
  const std::optional<QList<DancePack>> result = readIndexFile(indexPath(),
                                                               c.given ? std::optional(early) : std::nullopt);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(*result, c.takesPrefetch ? *early.packs : onDisk);
}

INSTANTIATE_TEST_SUITE_P(States, IndexPrefetchTake,
                         ::testing::Values(TakeCase{"Unchanged", true, true, true, true},
                                           TakeCase{"Changed", true, true, false, false},
                                           TakeCase{"FailedEarly", true, false, true, false},
                                           TakeCase{"NoEarlyRead", false, false, true, false}),
                         [](const ::testing::TestParamInfo<TakeCase>& info) { return std::string(info.param.name); });

// How the index changes between the early read and the load.
enum class Change { renamedOver, rewrittenInPlace };

class IndexPrefetchChange : public IndexPrefetchTest, public ::testing::WithParamInterface<Change> {};

TEST_P(IndexPrefetchChange, AnIndexChangedAfterTheEarlyReadIsReadAgainByTheLoad) {
  storeTwoPacks();
  const QList<DancePack> before = stored();
  repo->prefetchIndex();
  waitForWorkers();
  if (GetParam() == Change::renamedOver) replaceIndex({before.last()});
  else writeIndex({before.first()});
  await(repo->load());
  ASSERT_EQ(repo->packs().size(), 1);
  EXPECT_EQ(repo->packs().first(), GetParam() == Change::renamedOver ? before.last() : before.first());
}

INSTANTIATE_TEST_SUITE_P(Changes, IndexPrefetchChange, ::testing::Values(Change::renamedOver, Change::rewrittenInPlace),
                         [](const ::testing::TestParamInfo<Change>& info) {
                           return std::string(info.param == Change::renamedOver ? "RenamedOver" : "RewrittenInPlace");
                         });

TEST_F(IndexPrefetchTest, AnIndexThatAppearsAfterTheEarlyReadIsLoaded) {
  storeTwoPacks();
  const QList<DancePack> packs = stored();
  const QByteArray bytes = indexBytes();
  ASSERT_TRUE(QFile::remove(indexPath()));
  repo->prefetchIndex();
  waitForWorkers();
  writeFile(indexPath(), bytes);
  await(repo->load());
  EXPECT_EQ(repo->packs(), packs);
}

TEST_F(IndexPrefetchTest, AnUnchangedIndexLoadsAsWithoutTheEarlyRead) {
  storeTwoPacks();
  const QList<DancePack> packs = stored();
  repo->prefetchIndex();
  await(repo->load());  // the early read may still be running: the load waits for it
  EXPECT_EQ(repo->packs(), packs);
  EXPECT_TRUE(repo->loaded());
  EXPECT_FALSE(repo->indexUnreadable());
}

TEST_F(IndexPrefetchTest, ABrokenIndexStillFailsTheLoadAndBlocksWrites) {
  storeTwoPacks();
  const QByteArray good = indexBytes();
  writeFile(indexPath(), "[{\"id\":");
  repo->prefetchIndex();
  EXPECT_ANY_THROW(await(repo->load()));
  EXPECT_TRUE(repo->indexUnreadable());
  EXPECT_FALSE(repo->loaded());
  EXPECT_EQ(indexBytes(), QByteArray("[{\"id\":"));
  // Mended on disk: the next load (no early read left over) reads it.
  writeFile(indexPath(), good);
  await(repo->load());
  EXPECT_EQ(repo->packs().size(), 2);
  EXPECT_FALSE(repo->indexUnreadable());
}

}  // namespace
}  // namespace vantelo::test
