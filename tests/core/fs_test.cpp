#include "core/errors.h"
#include "core/fs/durable_file.h"
#include "core/fs/file_copy.h"
#include "core/fs/paths.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vantelo;

TEST(Fs, ReplaceAtomicallyWritesContentAndRemovesSideFile) {
  QTemporaryDir dir;
  const QString target = dir.filePath("a.json");
  fs::replaceFileAtomically(target, "old", target + ".pending");
  fs::replaceFileAtomically(target, "new", target + ".pending");
  EXPECT_EQ(test::readFile(target), QByteArray("new"));
  EXPECT_FALSE(QFile::exists(target + ".pending"));
}

TEST(Fs, CopyKeepsContentAndFailsOnMissingSource) {
  QTemporaryDir dir;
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

struct ExtCase {
  const char* path;
  const char* ext;
};
class PathExtension : public ::testing::TestWithParam<ExtCase> {};
TEST_P(PathExtension, KeepsTheDotAndCase) {
  EXPECT_EQ(path::extension(QString::fromUtf8(GetParam().path)), QString::fromUtf8(GetParam().ext));
}
INSTANTIATE_TEST_SUITE_P(Cases, PathExtension,
                         ::testing::Values(ExtCase{"/a/b.MOV", ".MOV"}, ExtCase{"/a/b", ""}, ExtCase{"/a/.profile", ""},
                                           ExtCase{"/a.d/b", ""}, ExtCase{"x.tar.gz", ".gz"}, ExtCase{"b.", "."}));

TEST(Paths, NormalizeAndContainment) {
  EXPECT_EQ(path::normalize("/a//b/./c/"), QStringLiteral("/a/b/c"));
  EXPECT_EQ(path::normalize("/a/b/../c"), QStringLiteral("/a/c"));
  EXPECT_TRUE(path::equals("/a//b/.", "/a/b"));
  EXPECT_FALSE(path::equals("/a/B", "/a/b"));
  EXPECT_TRUE(path::isWithin("/r/follow_recordings", "/r/follow_recordings/t.mp4"));
  EXPECT_FALSE(path::isWithin("/r/follow_recordings", "/r/follow_recordings"));
  EXPECT_FALSE(path::isWithin("/r/follow", "/r/follow_recordings/t.mp4"));
  EXPECT_EQ(path::basename("/a/b.mp4"), QStringLiteral("b.mp4"));
  EXPECT_EQ(path::dirname("/a/b.mp4"), QStringLiteral("/a"));
  EXPECT_EQ(path::basenameWithoutExtension("/a/clip.one.mp4"), QStringLiteral("clip.one"));
}
