// vantelo-cli camera: list and record through the same component, on a test source.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>

namespace vantelo::test {
namespace {

// The status stays at -1 when the program did not finish, a value that none of the tests expects,
// so such a run cannot pass.
struct CliRun {
  int status = -1;
  QString out, err;
};

// Runs the camera subcommand in the inherited environment with only the camera input replaced,
// then collects the exit code and both output streams without surrounding whitespace.
CliRun runCli(const QStringList& args, const QString& input) {
  // The program is found relative to the test binary's own folder, so the test depends on the
  // layout of the build tree but not on the working directory.
  const QString cli = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../../cli/vantelo-cli"));
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("VANTELO_CAMERA_INPUT"), input);
  process.setProcessEnvironment(env);
  process.start(cli, QStringList{QStringLiteral("camera")} + args);
  CliRun run;
  // False both when the program could not be started and when it is still running after 30 s; the
  // QProcess destructor then kills it.
  if (!process.waitForFinished(30000)) return run;
  run.status = process.exitCode();
  run.out = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
  run.err = QString::fromUtf8(process.readAllStandardError()).trimmed();
  return run;
}

// The text up to the first colon names the format and the rest is the source, which is why the
// list test expects this string without "lavfi:".
const QString kSource = QStringLiteral("lavfi:testsrc2=size=320x240:rate=30");

TEST(CameraCli, ListsTheInputItOpens) {
  const CliRun run = runCli({QStringLiteral("list")}, kSource);
  ASSERT_EQ(run.status, 0) << run.err.toStdString();
  const auto line = nlohmann::json::parse(run.out.toStdString());
  EXPECT_EQ(line.at("source"), "testsrc2=size=320x240:rate=30");
}

TEST(CameraCli, RecordsForTheGivenSeconds) {
  QTemporaryDir dir;
  const QString out = dir.filePath("check.mp4");
  const CliRun run = runCli({QStringLiteral("record"), QStringLiteral("--seconds"), QStringLiteral("1"), out}, kSource);
  ASSERT_EQ(run.status, 0) << run.err.toStdString();
  const auto line = nlohmann::json::parse(run.out.toStdString());
  EXPECT_EQ(QString::fromStdString(line.at("path").get<std::string>()), out);
  // One second at 30 fps gives about 30 frames; 25 leaves room for a slow start.
  EXPECT_GE(line.at("frames").get<int>(), 25);
  EXPECT_NEAR(line.at("seconds").get<double>(), 1.0, 0.25);
  // The reported size is compared with the file on disk after the program has ended, so it must be
  // the size of the finished file.
  EXPECT_EQ(QFileInfo(out).size(), line.at("bytes").get<qint64>());
}

TEST(CameraCli, AMissingCameraIsReportedWithItsCode) {
  QTemporaryDir dir;
  const CliRun run = runCli(
      {QStringLiteral("record"), QStringLiteral("--seconds"), QStringLiteral("1"), dir.filePath("x.mp4")},
      QStringLiteral("v4l2:/dev/video_not_there"));
  // A device error exits with 2, apart from the 64 for wrong usage; the error code leads the
  // message so that scripts can match it.
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(run.err.contains(QStringLiteral("no_device: "))) << run.err.toStdString();
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("x.mp4")));
}

TEST(CameraCli, UsageAndHelp) {
  EXPECT_EQ(runCli({QStringLiteral("--help")}, kSource).status, 0);
  // A recording needs its length: leaving out --seconds is a usage error just as a negative value
  // is.
  EXPECT_EQ(runCli({QStringLiteral("record"), QStringLiteral("out.mp4")}, kSource).status, 64);
  EXPECT_EQ(
      runCli({QStringLiteral("record"), QStringLiteral("--seconds"), QStringLiteral("-1"), QStringLiteral("o.mp4")},
             kSource)
          .status,
      64);
}

}  // namespace
}  // namespace vantelo::test
