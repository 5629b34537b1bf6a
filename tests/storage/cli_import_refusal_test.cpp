// vantelo-cli library import refuses what is no video and leaves the library as it was.
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "media_fixtures.h"
#include "support/test_support.h"

using namespace vantelo;

namespace {

struct CliRun {
  int status = -1;
  QString out;
  QString err;
};

class CliImportRefusal : public ::testing::TestWithParam<test::NotAVideoCase> {
 protected:
  CliRun cli(QStringList args) {
    args << "--root" << root;
    QProcess process;
    process.start(QStringLiteral(VANTELO_CLI), args);
    process.waitForFinished(60000);
    return CliRun{process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()).trimmed(),
                  QString::fromUtf8(process.readAllStandardError()).trimmed()};
  }

  QTemporaryDir dir;
  QString root = dir.filePath("lib/vantelo");
};

// Files that are no video used to be copied into the library (a link to /etc/passwd with its
// contents, a FIFO or /dev/zero that never ends).
TEST_P(CliImportRefusal, LeavesTheLibraryAsItWas) {
  ASSERT_EQ(cli({"library", "import", test::mediaFixtures().landscape}).status, 0);
  QDir().mkpath(dir.filePath("picked"));
  const QString input = GetParam().make(dir.filePath("picked"));
  const QStringList before = test::treeSnapshot(root);
  const QString indexBefore = cli({"library", "list"}).out;

  const CliRun r = cli({"library", "import", input});
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(r.out.isEmpty());
  const QString expected = GetParam().missing
                               ? QStringLiteral("源视频不存在：") + input
                               : QStringLiteral("暂时无法读取视频，请重新选择。原文件和练习记录仍保留。");
  EXPECT_TRUE(r.err.endsWith(expected)) << r.err.toStdString();
  EXPECT_EQ(test::treeSnapshot(root), before);
  EXPECT_EQ(cli({"library", "list"}).out, indexBefore);
}

INSTANTIATE_TEST_SUITE_P(Inputs, CliImportRefusal, ::testing::ValuesIn(test::notAVideoCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
