// vantelo-cli backup: the commands a user or a script runs, end to end.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <gtest/gtest.h>

#include "backup_fixture.h"
#include "features/library_backup/library_backup_service.h"
#include "features/library_backup/restore_paths.h"
#include "media_fixtures.h"
#include "support/test_support.h"

using namespace vantelo;
using namespace vantelo::backup::test;

namespace {

// Runs the built command-line tool as a separate process and judges it by exit status, standard
// output, standard error and the files it leaves. The first tests work on the fixture's sample
// library: a full round trip from estimate to recover, progress on a pseudo-terminal, and the
// error statuses. A parameterized suite then has a helper process stop a restore midway, runs one
// command on what is left, and checks that the library was settled first. The last test plants
// leftover partial files and expects the next command to clear them.
struct CliRun {
  int exitCode = -1;
  QString out;
  QString err;
};

// The tool is built in the build folder's cli/, two levels above this test.
QString cliPath() {
  // An empty binDir() falls back to a path relative to the test executable, so the tests also run
  // without that setting.
  const QString fromEnv = vantelo::test::binDir();
  if (!fromEnv.isEmpty()) return fromEnv + "/cli/vantelo-cli";
  return QCoreApplication::applicationDirPath() + "/../../cli/vantelo-cli";
}

class BackupCli : public BackupFixture {
 protected:
  // Puts "backup" in front, so callers pass the subcommand and its options only. Both streams are
  // pipes here, and each is trimmed so that exact comparisons don't depend on the final newline. A
  // timeout is recorded as a failure, but the result is still returned.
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
  // The estimate is the exact byte size of the finished archive, not an approximation, and it is
  // printed as a bare number.
  EXPECT_EQ(estimate.out, QString::number(QFileInfo(exported.out).size()));

  // Nothing exists at this path yet, so both packs and the take count as new and no file can be
  // reused. The option comes before the subcommand here and after it elsewhere, which covers both
  // positions.
  const QString target = _dir.filePath("copy/vantelo");
  const CliRun inspected = cli({"--root", target, "inspect", exported.out});
  ASSERT_EQ(inspected.exitCode, 0) << inspected.err.toStdString();
  // Adds up to 735001 bytes of content, the value expected as backupBytes below.
  const qint64 backupBytes = 300000 + 120000 + 90000 + 70001 + 5000 + 150000;
  const Json preview = Json::parse(inspected.out.toStdString());
  // Compares the whole object, so an added, missing or changed field fails the test. Parsing and
  // dumping the expected text gives both sides the same formatting. requiredBytes is copied from
  // the reply itself and therefore matches here whatever it is; the check after this one gives it
  // its lower bound.
  EXPECT_EQ(
      preview.dump(),
      Json::parse(
          QStringLiteral(
              R"({"packsInBackup":2,"takesInBackup":1,"newPacks":2,"newTakes":1,"filesToCopy":7,"reusableFiles":0,"conflicts":[],"backupBytes":%1,"requiredBytes":%2})")
              .arg(backupBytes)
              .arg(preview["requiredBytes"].get<qint64>())
              .toStdString())
          .dump());
  EXPECT_GT(preview["requiredBytes"].get<qint64>(), backupBytes);

  EXPECT_EQ(cli({"restore", exported.out, "--root", target}).exitCode, 0);
  EXPECT_EQ(vantelo::test::readFile(target + "/pack_videos/pack_1.mp4"),
            vantelo::test::readFile(media("pack_videos/pack_1.mp4")));
  const CliRun recovered = cli({"recover", "--root", target});
  EXPECT_EQ(recovered.exitCode, 0);
  // "false" says there was no interrupted restore to settle; after a killed restore the same
  // command prints "true".
  EXPECT_EQ(recovered.out, "false");
}

// Progress goes to a terminal only: through a pseudo-terminal the export, the check and the
// restore each end their line at 100 %; with standard error a pipe (above) stderr stays empty.
TEST_F(BackupCli, ProgressLinesAppearOnATerminalOnly) {
  buildSampleLibrary();
  const QString archive = out("tty.vantelobackup");
  const CliRun plain = cli({"export", out("plain.vantelobackup"), "--root", root()});
  ASSERT_EQ(plain.exitCode, 0);
  EXPECT_TRUE(plain.err.isEmpty()) << plain.err.toStdString();

  const QString target = _dir.filePath("tty/vantelo");
  struct Step {
    QStringList args;
    const char* line;
  };
  // The order matters: the export writes the archive that the inspect and the restore then read.
  const std::vector<Step> steps{{{"export", archive, "--root", root()}, "导出备份 100%"},
                                {{"inspect", archive, "--root", target}, "核对备份 100%"},
                                {{"restore", archive, "--root", target}, "恢复备份 100%"}};
  for (const Step& step : steps) {
    QString command = cliPath() + QStringLiteral(" backup");
    // script hands the command to a shell, so each argument is wrapped in single quotes and must
    // not contain one itself.
    for (const QString& arg : step.args) command += QStringLiteral(" '") + arg + u'\'';
    QProcess terminal;
    // script runs the command on a pseudo-terminal. Its -e option passes on the command's exit
    // status, without which the status check below would not see a failing command; -q drops
    // script's own messages, and /dev/null discards the session log.
    terminal.start(QStringLiteral("script"), {QStringLiteral("-qec"), command, QStringLiteral("/dev/null")});
    ASSERT_TRUE(terminal.waitForFinished(60000));
    ASSERT_EQ(terminal.exitCode(), 0) << step.line;
    // On the pseudo-terminal the tool's two output streams arrive as one, so the progress text is
    // read from script's standard output.
    const QString shown = QString::fromUtf8(terminal.readAllStandardOutput());
    EXPECT_TRUE(shown.contains(QString::fromUtf8(step.line))) << shown.toStdString();
    // The line is rewritten in place and ended once.
    EXPECT_EQ(shown.count(QString::fromUtf8(step.line)), 1) << shown.toStdString();
  }
  EXPECT_EQ(vantelo::test::readFile(target + "/pack_videos/pack_1.mp4"),
            vantelo::test::readFile(media("pack_videos/pack_1.mp4")));
}

TEST_F(BackupCli, BackupErrorsGoToStderrAsCodeAndMessageWithStatus2) {
  buildSampleLibrary();
  // The target lies inside the library being exported, which must be refused before anything is
  // printed to standard output.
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
  // A missing argument is a usage error with status 64, distinct from status 2 for a backup
  // operation that failed.
  EXPECT_EQ(cli({"inspect"}).exitCode, 64);
}

}  // namespace

namespace {

// Every vantelo-cli command that reads or changes a library, run right after a restore that was
// killed with the library folder moved aside. %A: an archive, %S: a video to import, %O: a new
// archive's path.
struct KilledRestoreCase {
  // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
  // or underscores.
  const char* name;
  QStringList args;
  const char* outContains;  // nullptr: no check of the output
  // False only for the delete case, where both the index row and the video of pack_8 must be gone
  // afterwards.
  bool userPackRemains;
};

// Each test gets two libraries: the sample one, used only as the source of the archive, and the
// user's own at _target. The archive holds pack_1 and pack_2, so pack_8 can only come from the
// user's library.
class CliAfterKilledRestore : public BackupCli, public ::testing::WithParamInterface<KilledRestoreCase> {
 protected:
  // The user's own library at target: one pack, "pack_8", with its video.
  void SetUp() override {
    BackupCli::SetUp();
    buildSampleLibrary();
    LibraryBackupService source(root());
    _archive = vantelo::test::await(source.exportTo(out("sample.vantelobackup"))).file;
    _target = _dir.filePath("target/vantelo");
    writeBytes(_target + "/pack_videos/mine.mp4", contentBytes(50000, 8));
    writeJsonFile(_target + "/packs_index.json", Json::array({packRow("pack_8", _target + "/pack_videos/mine.mp4")}));
  }

  // Unlike cli(), takes the full command without adding "backup" and appends the target library
  // itself. HOME points into the fixture's temporary folder, so a path the tool derives from it
  // stays out of the real home.
  CliRun tool(const QStringList& args) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home());
    process.setProcessEnvironment(env);
    process.start(cliPath(), args + QStringList{"--root", _target});
    EXPECT_TRUE(process.waitForFinished(60000));
    return CliRun{process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()).trimmed(),
                  QString::fromUtf8(process.readAllStandardError()).trimmed()};
  }

  // A restore ended by a crash the moment it reached `step`.
  void killRestoreAt(const char* step) {
    // The child stops itself through _exit(42) in its step hook, so no destructor tidies up and
    // the disk stays as it was at that step. Any other status means the step was never reached. A
    // failed ASSERT leaves only this helper, not the calling test.
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationDirPath() + "/backup_crash_child",
                {"restore", _target, _archive, QString::fromLatin1(step)});
    ASSERT_TRUE(child.waitForFinished(60000));
    ASSERT_EQ(child.exitCode(), 42) << "the restore did not stop at " << step;
  }

  QStringList restoreWorkBeside() const {
    // The work names start with a dot, so they are listed only with the Hidden flag.
    QStringList work = QDir(QFileInfo(_target).absolutePath())
                           .entryList({".vantelo-restore-*"}, QDir::AllEntries | QDir::Hidden | QDir::System);
    // The pre-restore copy of a restore that committed is kept on purpose.
    work.erase(std::remove_if(work.begin(), work.end(), [](const QString& n) { return n.endsWith(".previous"); }),
               work.end());
    return work;
  }

  QString _archive;
  QString _target;
};

TEST_P(CliAfterKilledRestore, TheCommandFirstSettlesTheRestoreAndSeesTheUsersLibrary) {
  const KilledRestoreCase& c = GetParam();
  // At this step the library has been moved away and nothing has taken its place, so a command
  // that skipped the recovery would find no library at all.
  killRestoreAt("root_moved");
  ASSERT_FALSE(QFileInfo::exists(_target)) << "the kill should leave the library folder moved aside";

  // A real video to import: the import opens what it is given as a video first.
  const QString newDance = out("new dance.mp4");
  ASSERT_TRUE(QFile::copy(vantelo::test::mediaFixtures().landscape, newDance));
  QStringList args;
  for (const QString& arg : c.args) {
    // Placeholders are filled in here because the parameter table is built before any fixture, and
    // thus its temporary paths, exists.
    args << QString(arg).replace("%A", _archive).replace("%S", newDance).replace("%O", out("again.vantelobackup"));
  }
  const CliRun run = tool(args);
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  if (c.outContains != nullptr) {
    EXPECT_TRUE(run.out.contains(QString::fromUtf8(c.outContains))) << run.out.toStdString();
  }
  // The journal and the work files must be gone after this single command, whichever one it was.
  EXPECT_FALSE(QFileInfo::exists(vantelo::backup::RestorePaths(_target).journal()));
  EXPECT_EQ(restoreWorkBeside(), QStringList{});

  // The next commands work on the same library.
  const CliRun recover = tool({"backup", "recover"});
  EXPECT_EQ(recover.exitCode, 0) << recover.err.toStdString();
  // Even when the case itself was "backup recover", a second run finds nothing left to settle.
  EXPECT_EQ(recover.out, "false");
  const CliRun list = tool({"library", "list"});
  EXPECT_EQ(list.exitCode, 0) << list.err.toStdString();
  EXPECT_EQ(list.out.contains("\"pack_8\""), c.userPackRemains) << list.out.toStdString();
  // After the delete the video is expected to read as empty; in every other case it must be byte
  // for byte what SetUp wrote.
  EXPECT_EQ(vantelo::test::readFile(_target + "/pack_videos/mine.mp4"),
            c.userPackRemains ? contentBytes(50000, 8) : QByteArray());
}

// The expected output is a fragment, not the whole text: the import only has to show the start of
// some pack id, and pack_8 has no takes, hence "[]". The recover case expects "true" because that
// run is the one that settles the restore.
INSTANTIATE_TEST_SUITE_P(
    Commands, CliAfterKilledRestore,
    ::testing::Values(KilledRestoreCase{"LibraryList", {"library", "list"}, "\"pack_8\"", true},
                      KilledRestoreCase{"LibraryImport", {"library", "import", "%S"}, "\"pack_", true},
                      KilledRestoreCase{"LibraryRename", {"library", "rename", "pack_8", "新名字"}, "新名字", true},
                      KilledRestoreCase{"LibraryDelete", {"library", "delete", "pack_8"}, nullptr, false},
                      KilledRestoreCase{"TakesList", {"takes", "list", "pack_8"}, "[]", true},
                      KilledRestoreCase{"BackupEstimate", {"backup", "estimate"}, nullptr, true},
                      KilledRestoreCase{"BackupExport", {"backup", "export", "%O"}, "again.vantelobackup", true},
                      KilledRestoreCase{"BackupInspect", {"backup", "inspect", "%A"}, "\"newPacks\":", true},
                      KilledRestoreCase{"BackupRestore", {"backup", "restore", "%A"}, nullptr, true},
                      KilledRestoreCase{"BackupRecover", {"backup", "recover"}, "true", true}),
    [](const ::testing::TestParamInfo<KilledRestoreCase>& info) { return std::string(info.param.name); });

// An import's side file left by a kill, or a partial archive of a killed export, never reaches
// an archive or an estimate, and the command that opens the library removes them.
TEST_F(BackupCli, ALibraryOpenedByACommandHasNoSideFilesAndExportsNone) {
  buildSampleLibrary();
  // The baseline is taken before the leftovers are planted; had they been counted, the later
  // estimate would grow by up to 700000 bytes.
  const CliRun clean = cli({"estimate", "--root", root()});
  ASSERT_EQ(clean.exitCode, 0) << clean.err.toStdString();
  writeBytes(media("pack_videos/pack_9.mp4.partial"), contentBytes(400000, 3));
  writeBytes(media("follow_recordings/take_9.mp4.partial"), contentBytes(300000, 4));
  // The same token appears in the partial archive's name and in the note's file name. The archive
  // lies outside the library, and the note's content is its full path, which leads the clean-up to
  // it.
  const QString token(32, 'e');
  const QString partialArchive = out("old.vantelobackup." + token + ".partial");
  writeBytes(partialArchive, contentBytes(1000, 5));
  writeBytes(root() + "/.unfinished_writes/" + token + ".note", partialArchive.toUtf8());

  const CliRun estimate = cli({"estimate", "--root", root()});
  EXPECT_EQ(estimate.exitCode, 0) << estimate.err.toStdString();
  EXPECT_EQ(estimate.out, clean.out);
  EXPECT_FALSE(QFileInfo::exists(media("pack_videos/pack_9.mp4.partial")));
  EXPECT_FALSE(QFileInfo::exists(media("follow_recordings/take_9.mp4.partial")));
  EXPECT_FALSE(QFileInfo::exists(partialArchive));
  // The notes folder itself must go too, not just the note inside it.
  EXPECT_FALSE(QFileInfo::exists(root() + "/.unfinished_writes"));
}

}  // namespace
