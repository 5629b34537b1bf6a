// vantelo-cli media probe (and its alias player probe) over the real player.

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "test_media.h"

namespace vantelo::test {
namespace {

// What one run of the command-line tool left behind; a default-constructed value stands for a run
// that did not finish.
struct ProbeRun {
  // -1 differs from both statuses the tests expect, 0 and 2, so an unfinished run cannot pass for
  // either.
  int status = -1;
  QString out;
  QString err;
};

ProbeRun probe(const QString& file, const QString& group = QStringLiteral("media")) {
  const QString cli = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../../cli/vantelo-cli"));
  QProcess process;
  process.start(cli, {group, QStringLiteral("probe"), file});
  ProbeRun run;
  // False covers a program that could not be started as well as one still running after 30 s; in
  // the second case the QProcess destructor kills it.
  if (!process.waitForFinished(30000)) return run;
  run.status = process.exitCode();
  run.out = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
  run.err = QString::fromUtf8(process.readAllStandardError()).trimmed();
  return run;
}

// The parameter is the command group, so both spellings of the command must meet the same
// expectations.
class PlayerProbeCli : public ::testing::TestWithParam<const char*> {};

TEST_P(PlayerProbeCli, PrintsDurationAndSizeOfAPlayableVideo) {
  const ProbeRun run = probe(testMedia().splitColours, QString::fromLatin1(GetParam()));
  ASSERT_EQ(run.status, 0) << run.err.toStdString();
  const auto json = nlohmann::ordered_json::parse(run.out.toStdString());
  EXPECT_NEAR(json.at("durationMs").get<double>(), 3000, 100);
  EXPECT_EQ(json.at("width"), 320);
  EXPECT_EQ(json.at("height"), 240);
  EXPECT_EQ(json.at("playable"), true);
  // Compared on the raw text, because lookups by key succeed in any order. The 14 characters are
  // the brace, the quoted 10-letter key and the colon, so a space between them would fail too.
  EXPECT_EQ(run.out.left(14), QStringLiteral("{\"durationMs\":")) << "keys in the documented order";
}

INSTANTIATE_TEST_SUITE_P(Groups, PlayerProbeCli, ::testing::Values("media", "player"));

// A rotation tag in degrees clockwise and the size expected once the picture is upright: 90 and
// 270 swap 320×180 to 180×320.
struct RotatedProbe {
  int rotation;
  int width;
  int height;
};

class PlayerProbeCliRotation : public ::testing::TestWithParam<RotatedProbe> {};

// A rotation tag used to abort the program inside mpv's software renderer.
TEST_P(PlayerProbeCliRotation, ReportsTheUprightSize) {
  const ProbeRun run = probe(rotatedQuadrants(GetParam().rotation));
  ASSERT_EQ(run.status, 0) << run.err.toStdString();
  const auto json = nlohmann::ordered_json::parse(run.out.toStdString());
  EXPECT_NEAR(json.at("durationMs").get<double>(), 1000, 100);
  EXPECT_EQ(json.at("width"), GetParam().width);
  EXPECT_EQ(json.at("height"), GetParam().height);
  EXPECT_EQ(json.at("playable"), true);
}

INSTANTIATE_TEST_SUITE_P(Rotations, PlayerProbeCliRotation,
                         ::testing::Values(RotatedProbe{0, 320, 180}, RotatedProbe{90, 180, 320},
                                           RotatedProbe{180, 320, 180}, RotatedProbe{270, 180, 320}),
                         [](const auto& info) { return std::to_string(info.param.rotation); });

TEST(PlayerProbeCliUsage, WithoutAVideoIsAUsageError) {
  // Starts the tool directly, because probe() always passes a file argument.
  const QString cli = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../../cli/vantelo-cli"));
  QProcess process;
  process.start(cli, {QStringLiteral("media"), QStringLiteral("probe")});
  ASSERT_TRUE(process.waitForFinished(30000));
  EXPECT_NE(process.exitCode(), 0);
  EXPECT_NE(process.exitCode(), 2) << "a usage error is not a failed open";
  EXPECT_TRUE(QString::fromUtf8(process.readAllStandardError()).contains(QStringLiteral("media probe VIDEO")));
}

struct BadProbe {
  const char* name;
  // A function instead of a finished path, so the media is generated inside the running test and
  // not while the parameter list is built.
  QString (*path)();
  // Only the start of the message is compared; whatever follows the full-width colon is left open.
  const char* prefix;
};

class PlayerProbeCliFailure : public ::testing::TestWithParam<BadProbe> {};

TEST_P(PlayerProbeCliFailure, ReportsTheAdapterMessageWithStatus2) {
  const QString path = GetParam().path();
  const ProbeRun run = probe(path);
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(run.out.isEmpty());
  EXPECT_TRUE(run.err.startsWith(QString::fromUtf8(GetParam().prefix))) << run.err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Files, PlayerProbeCliFailure,
    ::testing::Values(BadProbe{"empty", [] { return testMedia().empty; }, "unplayable: 视频文件为空："},
                      BadProbe{"missing", [] { return testMedia().empty + ".gone"; }, "unplayable: 视频文件不存在："},
                      BadProbe{"not_a_video", [] { return testMedia().notVideo; }, "unplayable: 无法打开视频："}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantelo::test
