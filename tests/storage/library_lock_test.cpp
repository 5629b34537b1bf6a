// The library lock: one holder at a time (two holders in one process exclude each other as two
// processes do), its file beside the library folder, and the busy error when it stays held.
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/fs/library_lock.h"
#include "support/test_support.h"

using namespace vantelo;

namespace {

class LibraryLockTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QString root = dir.filePath("Documents/vantelo");
};

TEST_F(LibraryLockTest, OneHolderAtATimeAndReleaseLetsTheNextIn) {
  std::optional<LibraryLock> first = LibraryLock::tryAcquire(root);
  ASSERT_TRUE(first && first->held());
  EXPECT_FALSE(LibraryLock::tryAcquire(root).has_value());
  // Another library is not affected.
  EXPECT_TRUE(LibraryLock::tryAcquire(dir.filePath("Documents/other")).has_value());
  first->release();
  EXPECT_FALSE(first->held());
  std::optional<LibraryLock> second = LibraryLock::tryAcquire(root);
  ASSERT_TRUE(second.has_value());
  // A moved lock stays held by its new owner only.
  LibraryLock moved = std::move(*second);
  EXPECT_TRUE(moved.held());
  EXPECT_FALSE(second->held());
  EXPECT_FALSE(LibraryLock::tryAcquire(root).has_value());
}

TEST_F(LibraryLockTest, TheLockFileLiesBesideTheFolderAndSurvivesItsRename) {
  QDir().mkpath(root);
  const QString file = LibraryLock::lockPathFor(root);
  EXPECT_EQ(file, QFileInfo(dir.filePath("Documents")).canonicalFilePath() + "/.vantelo.lock");
  EXPECT_FALSE(QFileInfo(file).fileName().startsWith(".vantelo-restore-"));
  LibraryLock held = LibraryLock::acquireBlocking(root, std::chrono::milliseconds(0));
  EXPECT_TRUE(QFileInfo::exists(file));
  EXPECT_TRUE(QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
  // The folder is renamed away and back while the lock is held (as a restore does): the lock
  // still excludes everyone else.
  ASSERT_TRUE(QDir().rename(root, root + ".moved"));
  EXPECT_FALSE(LibraryLock::tryAcquire(root).has_value());
  ASSERT_TRUE(QDir().rename(root + ".moved", root));
}

TEST_F(LibraryLockTest, TwoSpellingsOfOneFolderShareTheLock) {
  QDir().mkpath(dir.filePath("Documents"));
  ASSERT_TRUE(QFile::link(dir.filePath("Documents"), dir.filePath("Docs")));
  std::optional<LibraryLock> held = LibraryLock::tryAcquire(root);
  ASSERT_TRUE(held.has_value());
  EXPECT_FALSE(LibraryLock::tryAcquire(dir.filePath("Docs/vantelo")).has_value());
  EXPECT_FALSE(LibraryLock::tryAcquire(dir.filePath("Documents/./x/../vantelo")).has_value());
}

struct BusyCase {
  const char* name;
  bool awaitable;
};
class LibraryLockBusy : public LibraryLockTest, public ::testing::WithParamInterface<BusyCase> {};

TEST_P(LibraryLockBusy, AHeldLockEndsTheWaitWithTheBusyError) {
  std::optional<LibraryLock> held = LibraryLock::tryAcquire(root);
  ASSERT_TRUE(held.has_value());
  try {
    if (GetParam().awaitable) {
      test::await(LibraryLock::acquire(root, std::chrono::milliseconds(0)));
    } else {
      LibraryLock::acquireBlocking(root, std::chrono::milliseconds(0));
    }
    FAIL() << "the lock was taken twice";
  } catch (const LibraryBusyError& busy) {
    EXPECT_EQ(busy.code(), "library_busy");
    EXPECT_EQ(busy.message(), "练习库正被另一个 Vantelo 进程使用，请稍后再试");
  }
  held->release();
  LibraryLock taken = GetParam().awaitable ? test::await(LibraryLock::acquire(root, std::chrono::milliseconds(0)))
                                           : LibraryLock::acquireBlocking(root, std::chrono::milliseconds(0));
  EXPECT_TRUE(taken.held());
}

INSTANTIATE_TEST_SUITE_P(Ways, LibraryLockBusy,
                         ::testing::Values(BusyCase{"Blocking", false}, BusyCase{"Awaited", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
