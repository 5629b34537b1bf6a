/*
 * Checks that writing a JSON index either replaces the file and keeps the version before it as
 * .previous, or reports the operating system's error and leaves no side files behind. Failures
 * come from two sources: FaultFileOps injects an errno at a chosen step of the store, and a 64 KB
 * tmpfs really runs out of space. Expected contents are built as lists and encoded by text, so
 * files are compared byte for byte with dumpJson's output. Writes are awaited before the disk is
 * read; the ordering test starts three of them before awaiting the first.
 */
#include "infrastructure/storage/atomic_json_store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>

#include "core/errors.h"
#include "fault_file_ops.h"
#include "support/test_support.h"

using namespace vantelo;
using vantelo::test::FaultFileOps;
using vantelo::test::FaultStep;

namespace {

Json listOf(std::initializer_list<int> ids) {
  Json list = Json::array();
  for (int id : ids) list.push_back(Json{{"id", "pack_" + std::to_string(id)}, {"speed", 1.0}});
  return list;
}

QByteArray text(const Json& j) { return QByteArray::fromStdString(dumpJson(j)); }

// The patterns match names such as packs_index.json.pending and packs_index.json.previous.partial,
// but not the .previous file itself, which is meant to stay.
QStringList sideFiles(const QString& dir) {
  return QDir(dir).entryList({QStringLiteral("*.pending"), QStringLiteral("*.partial")}, QDir::Files);
}

// The file name is taken by value, so the coroutine frame owns it; store and results are plain
// pointers that must stay alive until the task ends.
QCoro::Task<void> writeThreeWithoutWaiting(AtomicJsonStore* store, QString file, std::vector<std::string>* results) {
  Json list = listOf({1});
  auto a = store->write(file, list);
  list = listOf({1, 2});
  auto b = store->write(file, list);  // fails (injected)
  list = listOf({1, 2, 3});
  auto c = store->write(file, list);
  list.clear();  // encoded at the call: changing the list afterwards changes nothing
  // The order in results comes from these awaits alone; that the writes ran in call order shows in
  // the file contents the test reads afterwards.
  co_await a;
  results->push_back("a ok");
  try {
    // Awaiting b rethrows its error here; catching it lets the coroutine go on to c.
    co_await b;
    results->push_back("b ok");
  } catch (const FileSystemError& e) {
    results->push_back("b " + e.message().toStdString());
  }
  co_await c;
  results->push_back("c ok");
}

}  // namespace

TEST(AtomicJsonStore, WritesCompactTextKeepsThePreviousVersionAndLeavesNoSideFiles) {
  QTemporaryDir dir;
  const QString file = dir.filePath("nested/folder/packs_index.json");
  AtomicJsonStore store;
  test::await(store.write(file, listOf({1})));
  // The literal pins the format without going through dumpJson: no spaces, and 1.0 stays a
  // decimal.
  EXPECT_EQ(test::readFile(file), QByteArray(R"([{"id":"pack_1","speed":1.0}])"));
  EXPECT_FALSE(QFile::exists(file + ".previous"));
  test::await(store.write(file, listOf({2, 1})));
  test::await(store.write(file, listOf({3, 2, 1})));
  EXPECT_EQ(test::readFile(file), text(listOf({3, 2, 1})));
  // Only one older version is kept: the third write turns [2, 1] into .previous, and [1] is gone.
  EXPECT_EQ(test::readFile(file + ".previous"), text(listOf({2, 1})));
  EXPECT_TRUE(sideFiles(dir.filePath("nested/folder")).isEmpty());
}

TEST(AtomicJsonStore, OverwritesAStalePendingFileLeftByACrash) {
  QTemporaryDir dir;
  const QString file = dir.filePath("packs_index.json");
  test::writeFile(file, text(listOf({1})));
  test::writeFile(file + ".pending", "[{\"trunc");
  test::writeFile(file + ".previous.partial", "[");
  AtomicJsonStore store;
  test::await(store.write(file, listOf({2})));
  EXPECT_EQ(test::readFile(file), text(listOf({2})));
  // The previous version is taken from the real file, [1], and not from the truncated leftovers.
  EXPECT_EQ(test::readFile(file + ".previous"), text(listOf({1})));
  EXPECT_TRUE(sideFiles(dir.path()).isEmpty());
}

TEST(AtomicJsonStore, RunsWritesInCallOrderAndGivesEachErrorToItsOwnCaller) {
  QTemporaryDir dir;
  const QString file = dir.filePath("takes_index.json");
  auto ops = std::make_shared<FaultFileOps>();
  AtomicJsonStore store(ops);
  ops->failOn(FaultStep::WriteSynced, ENOSPC, 2);  // the second write's data write
  std::vector<std::string> results;
  test::await(writeThreeWithoutWaiting(&store, file, &results));
  EXPECT_EQ(results, (std::vector<std::string>{"a ok", "b Injected failure", "c ok"}));
  EXPECT_EQ(test::readFile(file), text(listOf({1, 2, 3})));
  // The failed second write never became the current file, so the third one found [1] there and
  // kept that, not [1, 2].
  EXPECT_EQ(test::readFile(file + ".previous"), text(listOf({1})));
  EXPECT_TRUE(sideFiles(dir.path()).isEmpty());
}

struct FaultCase {
  const char* name;
  FaultStep step;
  int error;
  bool fileKeepsOldContent;  // false: the failure came after the file itself was replaced
};

class AtomicJsonStoreFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(AtomicJsonStoreFault, ReachesTheCallerLeavesTheFilesAndTheNextWriteSucceeds) {
  const FaultCase& c = GetParam();
  QTemporaryDir dir;
  const QString file = dir.filePath("packs_index.json");
  auto ops = std::make_shared<FaultFileOps>();
  AtomicJsonStore store(ops);
  // Two good writes give both files a known content before the fault: the file holds [2, 1] and
  // .previous holds [1].
  test::await(store.write(file, listOf({1})));
  test::await(store.write(file, listOf({2, 1})));

  // The fault hits once; the write of [4] further down relies on it being used up.
  ops->failOn(c.step, c.error);
  try {
    test::await(store.write(file, listOf({3, 2, 1})));
    FAIL() << "the write did not fail";
  } catch (const FileSystemError& e) {
    EXPECT_EQ(e.osError(), c.error);
  }
  EXPECT_EQ(test::readFile(file), c.fileKeepsOldContent ? text(listOf({2, 1})) : text(listOf({3, 2, 1})));
  EXPECT_EQ(test::readFile(file + ".previous"), text(listOf({1})));
  EXPECT_TRUE(sideFiles(dir.path()).isEmpty());

  test::await(store.write(file, listOf({4})));
  EXPECT_EQ(test::readFile(file), text(listOf({4})));
  // After DiskFullOnData the file still held [2, 1], so that becomes .previous; after
  // IoErrorOnPreviousRotation it already held [3, 2, 1], and that is what moves.
  EXPECT_EQ(test::readFile(file + ".previous"), c.fileKeepsOldContent ? text(listOf({2, 1})) : text(listOf({3, 2, 1})));
}

INSTANTIATE_TEST_SUITE_P(Steps, AtomicJsonStoreFault,
                         ::testing::Values(FaultCase{"FolderCreation", FaultStep::CreateDirectories, EACCES, true},
                                           FaultCase{"DiskFullOnData", FaultStep::WriteSynced, ENOSPC, true},
                                           FaultCase{"IoErrorOnPreviousCopy", FaultStep::CopySynced, EIO, true},
                                           FaultCase{"IoErrorOnRename", FaultStep::RenamePending, EIO, true},
                                           FaultCase{"IoErrorOnPreviousRotation", FaultStep::RenamePrevious, EIO,
                                                     false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A real, tiny file system: the data write runs out of space half way.
class SmallFileSystem : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(_dir.isValid());
    if (::mount("tmpfs", QFile::encodeName(_dir.path()).constData(), "tmpfs", 0, "size=64k") != 0) {
      GTEST_SKIP() << "cannot mount a small tmpfs here (needs root): " << std::strerror(errno);
    }
    // Set only after a successful mount, so TearDown, which also runs after a skip, does not
    // unmount a folder that was never mounted.
    _mounted = true;
  }
  void TearDown() override {
    // Must happen before _dir is destroyed, since a folder that is still a mount point cannot be
    // removed.
    if (_mounted) ::umount2(QFile::encodeName(_dir.path()).constData(), MNT_DETACH);
  }
  QTemporaryDir _dir;
  bool _mounted = false;
};

Json bigList(int packs, int fill) {
  Json list = Json::array();
  for (int i = 0; i < packs; ++i) {
    list.push_back(Json{{"id", "pack_" + std::to_string(i)}, {"notes", std::string(static_cast<size_t>(fill), 'x')}});
  }
  return list;
}

TEST_F(SmallFileSystem, AFullDiskFailsTheWriteAndKeepsTheIndex) {
  const QString file = _dir.filePath("packs_index.json");
  AtomicJsonStore store;
  // About 10 KB and then 12 KB, so the index, its previous version and a side file fit on the disk
  // together.
  test::await(store.write(file, bigList(10, 1000)));
  test::await(store.write(file, bigList(12, 1000)));
  const QByteArray before = test::readFile(file);
  const QByteArray previousBefore = test::readFile(file + ".previous");
  try {
    test::await(store.write(file, bigList(100, 1000)));  // ~100 KB on a 64 KB disk
    FAIL() << "the write did not fail";
  } catch (const FileSystemError& e) {
    EXPECT_EQ(e.osError(), ENOSPC);
  }
  EXPECT_EQ(test::readFile(file), before);
  EXPECT_EQ(test::readFile(file + ".previous"), previousBefore);
  EXPECT_TRUE(sideFiles(_dir.path()).isEmpty());  // the half-written side file was removed
  // A small write on the same disk shows that the store and the space are usable again after the
  // failure.
  test::await(store.write(file, bigList(3, 1000)));
  EXPECT_EQ(test::readFile(file), text(bigList(3, 1000)));
  EXPECT_EQ(test::readFile(file + ".previous"), before);
}
