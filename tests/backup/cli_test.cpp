// vantelo-cli backup: the commands a user or a script runs, end to end.
#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include "backup_fixture.h"
#include "support/test_support.h"

using namespace vantelo;
using namespace vantelo::backup::test;

namespace {

struct CliRun {
  int exitCode = -1;
  QString out;
  QString err;
};

// The tool is built in the build folder's cli/, two levels above this test.
QString cliPath() {
  const QString fromEnv = vantelo::test::binDir();
  if (!fromEnv.isEmpty()) return fromEnv + "/cli/vantelo-cli";
  return QCoreApplication::applicationDirPath() + "/../../cli/vantelo-cli";
}

class BackupCli : public BackupFixture {
 protected:
  CliRun cli(const QStringList& args) {
    QProcess process;
    process.start(cliPath(), QStringList{"backup"} + args);
    EXPECT_TRUE(process.waitForFinished(60000));
    return CliRun{process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()).trimmed(),
                  QString::fromUtf8(process.readAllStandardError()).trimmed()};
  }
};

TEST_F(BackupCli, EstimateExportInspectRestoreRecover) {
  buildSampleLibrary();
  const CliRun estimate = cli({"estimate", "--root", root()});
  ASSERT_EQ(estimate.exitCode, 0) << estimate.err.toStdString();
  const CliRun exported = cli({"export", out("cli.vantelobackup"), "--root", root()});
  ASSERT_EQ(exported.exitCode, 0) << exported.err.toStdString();
  EXPECT_EQ(exported.out, out("cli.vantelobackup"));
  EXPECT_EQ(estimate.out, QString::number(QFileInfo(exported.out).size()));

  const QString target = _dir.filePath("copy/vantelo");
  const CliRun inspected = cli({"--root", target, "inspect", exported.out});
  ASSERT_EQ(inspected.exitCode, 0) << inspected.err.toStdString();
  const qint64 backupBytes = 300000 + 120000 + 90000 + 70001 + 5000 + 150000;
  const Json preview = Json::parse(inspected.out.toStdString());
  EXPECT_EQ(preview.dump(), Json::parse(QStringLiteral(R"({"packsInBackup":2,"takesInBackup":1,"newPacks":2,"newTakes":1,"filesToCopy":7,"reusableFiles":0,"conflicts":[],"backupBytes":%1,"requiredBytes":%2})")
                                            .arg(backupBytes)
                                            .arg(preview["requiredBytes"].get<qint64>())
                                            .toStdString())
                                .dump());
  EXPECT_GT(preview["requiredBytes"].get<qint64>(), backupBytes);

  EXPECT_EQ(cli({"restore", exported.out, "--root", target}).exitCode, 0);
  EXPECT_EQ(vantelo::test::readFile(target + "/pack_videos/pack_1.mp4"), vantelo::test::readFile(media("pack_videos/pack_1.mp4")));
  const CliRun recovered = cli({"recover", "--root", target});
  EXPECT_EQ(recovered.exitCode, 0);
  EXPECT_EQ(recovered.out, "false");
}

TEST_F(BackupCli, BackupErrorsGoToStderrAsCodeAndMessageWithStatus2) {
  buildSampleLibrary();
  const CliRun inside = cli({"export", media("x.vantelobackup"), "--root", root()});
  EXPECT_EQ(inside.exitCode, 2);
  EXPECT_EQ(inside.err, "invalid_target: 备份文件请保存在练习库之外");
  EXPECT_TRUE(inside.out.isEmpty());
  const CliRun notArchive = cli({"inspect", writeBytes(out("junk"), "junk"), "--root", root()});
  EXPECT_EQ(notArchive.exitCode, 2);
  EXPECT_EQ(notArchive.err, "invalid_backup: 不是Vantelo备份文件");
  const CliRun missing = cli({"estimate", "--root", _dir.filePath("nothing")});
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_EQ(missing.err, "missing_library: 练习库目录不存在");
  EXPECT_EQ(cli({"inspect"}).exitCode, 64);
}

}  // namespace
