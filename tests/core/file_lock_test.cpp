// The locks that tell a side file being written from one a killed writer left: every writer of
// a side file holds it, and the clean-up removes only files nobody holds. flock(2) locks belong
// to open file descriptions, so a second open in this process stands for another process.
#include "core/errors.h"
#include "core/fs/durable_file.h"
#include "core/fs/file_copy.h"
#include "core/fs/file_lock.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

using namespace vantelo;

namespace {

QByteArray someBytes(int size) {
  QByteArray bytes(size, '\0');
  for (int i = 0; i < size; ++i) bytes[i] = static_cast<char>((static_cast<unsigned>(i) * 7919u) >> 3);
  return bytes;
}

}  // namespace

// A partial copy made without the library lock is created under a new name (two writers never
// share one) and held by its writer until it is in place; its lock outlives the writer's copy.
TEST(FileLock, AnExclusivePartialFileRefusesASecondWriterAndStaysHeldThroughTheCopy) {
  QTemporaryDir dir;
  const QByteArray bytes = someBytes(5000);
  const QString source = test::writeFile(dir.filePath("source.bin"), bytes);
  const QString partial = dir.filePath(".pack_1.0b6f.partial");
  fs::LockedFile writer = fs::openLockedForWriting(partial, O_EXCL);
  EXPECT_THROW(fs::openLockedForWriting(partial, O_EXCL), FileSystemError);
  fs::copyFile(source, partial, true);
  EXPECT_EQ(test::readFile(partial), bytes);
  EXPECT_FALSE(fs::removeIfIdle(partial)) << "the copy let its caller's lock go";
  writer = fs::LockedFile();
  EXPECT_TRUE(fs::removeIfIdle(partial));
}

TEST(FileLock, AHeldFileIsNotRemovedAndAnIdleOneIs) {
  QTemporaryDir dir;
  const QString file = dir.filePath("pack_1.mp4.partial");
  fs::LockedFile writer = fs::openLockedForWriting(file);
  ASSERT_TRUE(writer.held());
  EXPECT_FALSE(fs::lockIfIdle(file).held());
  EXPECT_FALSE(fs::removeIfIdle(file));
  EXPECT_TRUE(QFile::exists(file));
  writer.close(file);  // the writer ends (as a killed one does)
  EXPECT_TRUE(fs::removeIfIdle(file));
  EXPECT_FALSE(QFile::exists(file));
  EXPECT_FALSE(fs::removeIfIdle(file));  // nothing left to remove
}

TEST(FileLock, ACopyHoldsItsTargetWhileItWrites) {
  QTemporaryDir dir;
  const QString source = test::writeFile(dir.filePath("source.bin"), someBytes(3 * 1024 * 1024 + 5));
  const QString target = dir.filePath("copy.bin.partial");
  int checks = 0;
  fs::copyFile(source, target, true, [&](qint64) {
    ++checks;
    EXPECT_FALSE(fs::lockIfIdle(target).held()) << "the copy in progress is not locked";
  });
  EXPECT_GT(checks, 0);
  EXPECT_TRUE(fs::lockIfIdle(target).held());  // the finished copy lets go
}

TEST(FileLock, AnAtomicCopyStillHoldsTheFileUnderItsFinalName) {
  QTemporaryDir dir;
  const QByteArray bytes = someBytes(200000);
  const QString source = test::writeFile(dir.filePath("source.mp4"), bytes);
  const QString target = dir.filePath("pack_1.mp4");
  fs::LockedFile held = fs::copyFileAtomically(source, target);
  EXPECT_TRUE(held.held());
  EXPECT_EQ(test::readFile(target), bytes);
  EXPECT_FALSE(QFile::exists(target + ".partial"));
  EXPECT_FALSE(fs::removeIfIdle(target)) << "a clean-up took the file before the caller recorded it";
  held = fs::LockedFile();
  EXPECT_TRUE(fs::lockIfIdle(target).held());
}

TEST(FileLock, AFolderCanBeHeld) {
  QTemporaryDir dir;
  const QString folder = dir.filePath("work.stage");
  ASSERT_TRUE(QDir().mkpath(folder));
  const fs::LockedFile first = fs::lockIfIdle(folder, true);
  ASSERT_TRUE(first.held());
  EXPECT_FALSE(fs::lockIfIdle(folder, true).held());
  EXPECT_FALSE(fs::lockIfIdle(dir.filePath("missing"), true).held());
}

// A caller that locks its file itself before handing it to a copy: the copy writes it (waiting
// for the lock would wait for the caller forever), and the caller's lock keeps the clean-up off.
TEST(FileLock, ACopyIntoAFileItsCallerHoldsWritesItWithoutWaiting) {
  QTemporaryDir dir;
  const QByteArray bytes = someBytes(100000);
  const QString source = test::writeFile(dir.filePath("source.bin"), bytes);
  const QString target = dir.filePath(".copy.partial");
  fs::LockedFile caller = fs::openLockedForWriting(target, O_EXCL);
  fs::copyFile(source, target, true);
  EXPECT_EQ(test::readFile(target), bytes);
  EXPECT_FALSE(fs::removeIfIdle(target));
}
