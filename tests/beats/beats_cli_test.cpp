// vantelo-cli beats analyze: a WAV file directly, and a video through the host's extractor,
// the service and the analyzer, as the practice screen gets it.
#include "core/json/json_io.h"
#include "support/test_support.h"
#include "synthetic_audio.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace vantelo {
namespace {

struct CliRun {
  int status = -1;
  QString out, err;
};

// `tempDir`, when given, is the program's temporary folder (TMPDIR), so a test sees only the
// files its own run leaves there.
CliRun cli(const QStringList& args, const QString& tempDir = {}) {
  QProcess p;
  if (!tempDir.isEmpty()) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), tempDir);
    p.setProcessEnvironment(env);
  }
  p.start(test::binDir() + "/cli/vantelo-cli", QStringList{"beats"} + args);
  CliRun run;
  if (!p.waitForFinished(120000)) return run;
  run.status = p.exitCode();
  run.out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
  run.err = QString::fromUtf8(p.readAllStandardError()).trimmed();
  return run;
}

TEST(BeatsCli, AnalysesAWavFile) {
  QTemporaryDir dir;
  test::DrumOptions o;
  o.bpm = 132;
  o.seconds = 15;
  const QString wav = test::writeFile(dir.filePath("drums.wav"), test::monoWav(test::drumPattern(o)));
  const CliRun run = cli({"analyze", wav});
  ASSERT_EQ(run.status, 0) << run.err.toStdString();
  const Json r = parseJson(run.out.toStdString());
  EXPECT_EQ(r["method"], "local.energy_bpm");
  EXPECT_NEAR(r["bpm"].get<double>(), 132, 0.66);
  EXPECT_TRUE(run.err.isEmpty()) << "no progress line when standard error is not a terminal: " << run.err.toStdString();
}

// On a terminal (a pseudo-terminal made by util-linux's script) the analysis shows a progress
// line on standard error, rewritten in place and ended at 100 %, before the JSON.
TEST(BeatsCli, ShowsProgressOnATerminal) {
  if (QStandardPaths::findExecutable("script").isEmpty()) GTEST_SKIP() << "script (util-linux) is not installed";
  QTemporaryDir dir;
  test::DrumOptions o;
  o.bpm = 120;
  o.seconds = 15;
  const QString wav = test::writeFile(dir.filePath("drums.wav"), test::monoWav(test::drumPattern(o)));
  QProcess p;
  const QString command = QStringLiteral("'%1' beats analyze '%2'").arg(test::binDir() + "/cli/vantelo-cli", wav);
  p.start("script", {"-qec", command, "/dev/null"});
  ASSERT_TRUE(p.waitForFinished(120000));
  ASSERT_EQ(p.exitCode(), 0);
  const QString screen = QString::fromUtf8(p.readAllStandardOutput());
  const QStringList lines = screen.split('\r', Qt::SkipEmptyParts);
  ASSERT_GE(lines.size(), 3) << screen.toStdString();
  EXPECT_TRUE(lines.front().startsWith("分析节拍")) << lines.front().toStdString();
  const int end = screen.indexOf("分析节拍 100%");
  ASSERT_GE(end, 0) << screen.toStdString();
  EXPECT_EQ(screen.count("100%"), 1);
  const int json = screen.indexOf("{\"method\"");
  EXPECT_GT(json, end) << "the line ends before the result is printed";
  EXPECT_EQ(screen.mid(end).count('\n'), 2) << "the progress line and the JSON line each end once";
}

TEST(BeatsCli, AnalysesTheSoundOfAVideo) {
  QTemporaryDir dir;
  const QString video = dir.filePath("ticks.mp4");
  // 20 s of picture with a 1 kHz tick every half second (120 BPM).
  QProcess ffmpeg;
  ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                          "aevalsrc='if(lt(mod(t,0.5),0.02),0.6*sin(2*PI*1000*t),0)':s=44100:d=20", "-f", "lavfi", "-i",
                          "testsrc=duration=20:size=160x120:rate=10", "-shortest", "-c:v", "libx264", "-g", "10",
                          "-c:a", "aac", video});
  ASSERT_TRUE(ffmpeg.waitForFinished(120000));
  ASSERT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
  QTemporaryDir temp;
  const CliRun run = cli({"analyze", video}, temp.path());
  ASSERT_EQ(run.status, 0) << run.err.toStdString();
  const Json r = parseJson(run.out.toStdString());
  EXPECT_NEAR(r["bpm"].get<double>(), 120, 0.6);
  EXPECT_NEAR(r["duration"].get<double>(), 20, 0.1);
  // The extractor's temporary WAV is gone (from the program's own temporary folder: other
  // programs on the machine may have WAVs of their own in the shared one).
  EXPECT_TRUE(QDir(temp.path()).entryList({"vantelo_beats_*.wav"}).isEmpty());
}

TEST(BeatsCli, ReportsFailuresAndUsage) {
  QTemporaryDir dir;
  CliRun run = cli({"analyze", dir.filePath("missing.mp4")});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "not_found: 找不到视频文件");
  const QString silent = test::writeFile(dir.filePath("silent.wav"),
                                         test::monoWav(std::vector<std::int16_t>(44100, 0)));
  run = cli({"analyze", silent});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "analysis_failed: 没有检测到清晰节拍，请使用点拍或手填BPM");
  // A file that is neither WAV nor video: the extractor's failure, translated.
  const QString text = test::writeFile(dir.filePath("notes.txt"), "just text");
  run = cli({"analyze", text});
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(run.err.startsWith("analysis_failed: 抽音频失败：")) << run.err.toStdString();
  EXPECT_EQ(cli({"frobnicate"}).status, 64);
}

}  // namespace
}  // namespace vantelo
