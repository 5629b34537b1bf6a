/*
 * Checks on a real file system that replacing and copying files gives the full new content or, on
 * failure, an error and no leftovers. Each file test builds its source in a temporary folder of
 * its own, runs a copy or replace function, then reads the target back and looks for side files.
 * Where block placement matters, the source carries a pattern tied to position, so a moved or
 * repeated block shows up as a difference. The path tests at the end work on made-up paths and
 * compare only the returned strings and booleans.
 */
#include "core/errors.h"
#include "core/fs/durable_file.h"
#include "core/fs/file_copy.h"
#include "core/fs/file_lock.h"
#include "core/fs/paths.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

using namespace vantelo;

TEST(Fs, ReplaceAtomicallyWritesContentAndRemovesSideFile) {
  QTemporaryDir dir;
  const QString target = dir.filePath("a.json");
  fs::replaceFileAtomically(target, "old", target + ".pending");
  // The second call finds an existing target, so replacing is tested as well as creating, and with
  // the same side-file name used again.
  fs::replaceFileAtomically(target, "new", target + ".pending");
  EXPECT_EQ(test::readFile(target), QByteArray("new"));
  EXPECT_FALSE(QFile::exists(target + ".pending"));
}

TEST(Fs, CopyKeepsContentAndFailsOnMissingSource) {
  QTemporaryDir dir;
  // The 17 extra bytes leave a short tail after 768 full blocks of 4096, so a copy that handles
  // only whole blocks fails the comparison.
  QByteArray big(3 * 1024 * 1024 + 17, 'x');
  for (int i = 0; i < big.size(); i += 4096) big[i] = static_cast<char>(i / 4096);
  const QString src = test::writeFile(dir.filePath("src.bin"), big);
  fs::copyFileAtomically(src, dir.filePath("dst.bin"));
  EXPECT_EQ(test::readFile(dir.filePath("dst.bin")), big);
  EXPECT_FALSE(QFile::exists(dir.filePath("dst.bin.partial")));
  EXPECT_THROW(fs::copyFileAtomically(dir.filePath("missing"), dir.filePath("x")), FileSystemError);
  EXPECT_FALSE(QFile::exists(dir.filePath("x")));
  EXPECT_FALSE(QFile::exists(dir.filePath("x.partial")));
}

// A copy into a file its writer holds goes to that file even when the folder holding it was
// renamed meanwhile, as a restore renames a library folder while an import copies into it:
// nothing is created under the old name, and what the file held before is replaced.
class CopyIntoHeldFile : public ::testing::TestWithParam<qsizetype> {};

TEST_P(CopyIntoHeldFile, FollowsTheFileWhenItsFolderMoves) {
  QTemporaryDir dir;
  QByteArray content(GetParam(), '\0');
  // The pattern repeats every 251 bytes, which does not divide 4096: offset 0 holds 0, while
  // offset 4096 holds (4096 * 7) % 251 = 58. Data shifted by a block therefore differs.
  for (qsizetype i = 0; i < content.size(); ++i) content[i] = static_cast<char>((i * 7) % 251);
  const QString src = test::writeFile(dir.filePath("src.bin"), content);
  QDir().mkpath(dir.filePath("library/videos"));
  const QString partial = dir.filePath("library/videos/.copy.partial");
  const fs::LockedFile held = fs::openLockedForWriting(partial, O_EXCL);
  // These 33 bytes also move the descriptor's offset to 33. The copy must still start at offset 0
  // and cut off what is left over; with the empty source, the file has to shrink from 33 bytes to
  // none.
  ASSERT_EQ(::write(held.fd(), "stale bytes of an earlier attempt", 33), 33);
  // The open descriptor follows the file through the rename, while the path in partial stops
  // existing. Without the rename, a copy that reopened the path would pass too.
  ASSERT_TRUE(QDir().rename(dir.filePath("library"), dir.filePath("moved")));

  fs::copyFileInto(src, held, partial);
  EXPECT_TRUE(test::readFile(dir.filePath("moved/videos/.copy.partial")) == content);
  EXPECT_FALSE(QFile::exists(dir.filePath("library")));
  EXPECT_THROW(fs::copyFileInto(dir.filePath("missing"), held, partial), FileSystemError);
  // A default-constructed LockedFile holds no open file, so the copy has to report an error
  // instead of falling back to the path.
  EXPECT_THROW(fs::copyFileInto(src, fs::LockedFile(), partial), FileSystemError);
}

INSTANTIATE_TEST_SUITE_P(Sizes, CopyIntoHeldFile,
                         ::testing::Values(qsizetype{0}, qsizetype{4097}, qsizetype{9 * 1024 * 1024 + 5}),
                         [](const auto& info) { return "Bytes" + std::to_string(info.param); });

// Large durable copies go as two streams (the halves on two threads): every block must land at
// its own offset, whichever copy (durable or not) and however the file splits.
class LargeCopy : public ::testing::TestWithParam<bool> {};

TEST_P(LargeCopy, PutsEveryBlockAtItsOffsetAndReportsTheWholeSize) {
  const bool durable = GetParam();
  QTemporaryDir dir;
  QByteArray big(96 * 1024 * 1024 + 4097, '\0');
  // Each block starts with its own number. The bound keeps the 8-byte write inside the buffer:
  // block 24576 at offset 100663296 still fits, but the next start, 100667392, has one byte left
  // and is skipped.
  for (qsizetype i = 0; i + 8 <= big.size(); i += 4096) {
    const qint64 block = i / 4096;
    std::memcpy(big.data() + i, &block, sizeof block);
  }
  const QString src = test::writeFile(dir.filePath("src.bin"), big);
  std::vector<qint64> reported;
  fs::copyFile(src, dir.filePath("dst.bin"), durable, [&](qint64 done) { reported.push_back(done); });
  EXPECT_TRUE(test::readFile(dir.filePath("dst.bin")) == big);
  ASSERT_FALSE(reported.empty());
  // Sorted allows equal neighbours, so a repeated progress value is fine but a falling one is not,
  // even with two threads copying. The last value must be the full 100667393 bytes.
  EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
  EXPECT_EQ(reported.back(), big.size());
}

TEST(LargeCopyOnAFullDisk, FailsWithTheDiskErrorAndLeavesNoPartialFile) {
  // A 100 MiB file system holding a 70 MiB source: the two-stream copy runs out of space.
  QTemporaryDir dir;
  const QByteArray mountPoint = QFile::encodeName(dir.path());
  if (::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=100m") != 0) {
    GTEST_SKIP() << "cannot mount a small tmpfs here (needs root): " << std::strerror(errno);
  }
  // Declared after dir, so it is destroyed first: the mount is gone before QTemporaryDir removes
  // the folder. It also runs when FAIL() returns early, and MNT_DETACH lets the unmount go through
  // even if a file there is still open.
  struct Unmount {
    QByteArray path;
    ~Unmount() { ::umount2(path.constData(), MNT_DETACH); }
  } unmount{mountPoint};
  // The source fits, but source and copy together need 140 MiB of the 100 MiB, so the failure
  // comes partway through the copy.
  const QString src = test::writeFile(dir.filePath("src.bin"), QByteArray(70 * 1024 * 1024, 'v'));
  try {
    fs::copyFileAtomically(src, dir.filePath("dst.bin"));
    FAIL() << "the copy did not fail";
  } catch (const FileSystemError& e) {
    EXPECT_EQ(e.osError(), ENOSPC);
  }
  EXPECT_FALSE(QFile::exists(dir.filePath("dst.bin")));
  EXPECT_FALSE(QFile::exists(dir.filePath("dst.bin.partial")));
  // The space is back: a smaller copy succeeds.
  const QString small = test::writeFile(dir.filePath("small.bin"), QByteArray(1024, 's'));
  // This also catches a partial file that was deleted but is still open: its name is gone, yet its
  // blocks would go on filling the disk.
  fs::copyFileAtomically(small, dir.filePath("dst.bin"));
  EXPECT_EQ(test::readFile(dir.filePath("dst.bin")), QByteArray(1024, 's'));
}

INSTANTIATE_TEST_SUITE_P(Flush, LargeCopy, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Durable" : "Plain"; });

struct ExtCase {
  const char* path;
  const char* ext;
};
class PathExtension : public ::testing::TestWithParam<ExtCase> {};
TEST_P(PathExtension, KeepsTheDotAndCase) {
  EXPECT_EQ(path::extension(QString::fromUtf8(GetParam().path)), QString::fromUtf8(GetParam().ext));
}
// Only a dot in the last path component counts, and not one that starts it: "/a.d/b" and
// "/a/.profile" have no extension. The last dot wins, and a trailing dot is an extension by
// itself.
INSTANTIATE_TEST_SUITE_P(Cases, PathExtension,
                         ::testing::Values(ExtCase{"/a/b.MOV", ".MOV"}, ExtCase{"/a/b", ""}, ExtCase{"/a/.profile", ""},
                                           ExtCase{"/a.d/b", ""}, ExtCase{"x.tar.gz", ".gz"}, ExtCase{"b.", "."}));

TEST(Paths, NormalizeAndContainment) {
  EXPECT_EQ(path::normalize("/a//b/./c/"), QStringLiteral("/a/b/c"));
  EXPECT_EQ(path::normalize("/a/b/../c"), QStringLiteral("/a/c"));
  EXPECT_TRUE(path::equals("/a//b/.", "/a/b"));
  EXPECT_FALSE(path::equals("/a/B", "/a/b"));
  EXPECT_TRUE(path::isWithin("/r/follow_recordings", "/r/follow_recordings/t.mp4"));
  // Containment is strict, so a folder is not within itself. It also goes by whole components:
  // "/r/follow" is a text prefix of the next path but not one of its parent folders.
  EXPECT_FALSE(path::isWithin("/r/follow_recordings", "/r/follow_recordings"));
  EXPECT_FALSE(path::isWithin("/r/follow", "/r/follow_recordings/t.mp4"));
  EXPECT_EQ(path::basename("/a/b.mp4"), QStringLiteral("b.mp4"));
  EXPECT_EQ(path::dirname("/a/b.mp4"), QStringLiteral("/a"));
  EXPECT_EQ(path::basenameWithoutExtension("/a/clip.one.mp4"), QStringLiteral("clip.one"));
}
