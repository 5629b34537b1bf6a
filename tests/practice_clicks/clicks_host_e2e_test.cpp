// End to end with the real `vantelo` program on an X server of its own and a sound device of its
// own: a generated video whose sound is a drum pattern at 100 BPM (the first bar at 1.2 s) is
// analysed from the beats strip ("分析视频节拍"), count "1" is set on the first bar (thirty frame
// steps of 40 ms), the clicks are switched on and the video is played for 20 s three times: at
// 1.0× (the screen's first start), at 0.7× and at 1.0× again, each start counted in with "5, 6,
// 7, 8". The program's sound goes to a null sink made for this test; its monitor is recorded
// while the video plays.
//
// The recording is read by the spectra of the two sounds (see click_onsets.h): for every drum of
// the video the nearest click gives one offset, and the count-in's four clicks are compared
// with the times they were meant for (one beat apart at the practice tempo and speed, the last
// one a beat before the first sound of the video). The figures are printed and written to
// <build>/practice_clicks_artifacts/clicks_figures.json; bench/clicks/README.md keeps them with
// their goal. The test itself asserts only bounds that a broken pipeline misses (clicks missing,
// or off by a large part of a beat).
//
// Screenshots of the beats strip, the BPM sheet after tapping, the eight-count strip with "an"
// and the count overlay in fullscreen are kept beside the figures.
//
// Control positions are window coordinates of the 1280 × 860 window (no window manager) with
// "节拍与进阶" open and the control area scrolled to its end.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

#include "click_onsets.h"
#include "drum_video.h"
#include "own_sink.h"
#include "support/host_library.h"
#include "support/host_program_session.h"
#include "support/test_support.h"

using namespace vantelo;

namespace {

constexpr double kBpm = 100;
constexpr double kBeatSec = 60.0 / kBpm;
constexpr double kFirstBarSec = 1.2;
constexpr int kRecordRate = 48000;
constexpr double kPlaySec = 20;

constexpr QPoint kCard{230, 260};
constexpr QPoint kControlsScrollBar{1273, 840};
constexpr QPoint kPointerAside{1200, 20};
constexpr QPoint kAdvancedToggleClosed{107, 828};
// The beats strip, with the control area scrolled to its end (before the analysis).
constexpr QPoint kAnalyze{127, 545};
constexpr QPoint kBpmButton{243, 545};
constexpr QPoint kCount1{463, 545};
constexpr QPoint kCueChip{55, 608};
// The "an" chip once the grid is usable (the strip then also shows its window buttons).
constexpr QPoint kAndChip{1079, 720};
constexpr QRect kBeatsStrip{0, 520, 1280, 290};
// The BPM sheet's tap pad.
constexpr QPoint kTapPad{640, 400};

struct RunFigures {
  QString label;
  double speed = 1;
  test::OffsetFigures clicks;
  std::vector<std::optional<double>> offsets;  // click − drum of each drum, seconds
  std::vector<double> countInErrorsMs;         // the four count-in clicks against their intended times
  double countInMaxAbsMs = 0;
};

// The figures of one recorded run: the count-in's clicks are the last four before the first drum
// (the first sound of the video, which starts on a bar), the rest follow the drums.
RunFigures readRun(const std::vector<float>& recording, double speed, const QString& label) {
  RunFigures run;
  run.label = label;
  run.speed = speed;
  const std::vector<double> drums = test::drumOnsets(recording, kRecordRate);
  const std::vector<double> clicks = test::clickOnsets(recording, kRecordRate);
  if (drums.empty()) return run;
  const double beat = kBeatSec / speed;
  run.offsets = test::clickOffsets(drums, clicks, 0.4 * beat);
  run.clicks = test::offsetFigures(run.offsets);
  std::vector<double> before;
  for (double c : clicks) {
    if (c < drums.front() - 0.5 * beat) before.push_back(c);
  }
  if (before.size() >= 4) {
    for (int k = 0; k < 4; ++k) {
      const double intended = drums.front() - (4 - k) * beat;
      const double error = (before[before.size() - 4 + std::size_t(k)] - intended) * 1000;
      run.countInErrorsMs.push_back(error);
      run.countInMaxAbsMs = std::max(run.countInMaxAbsMs, std::abs(error));
    }
  }
  return run;
}

QJsonObject toJson(const RunFigures& run) {
  QJsonArray countIn;
  for (double e : run.countInErrorsMs) countIn.append(e);
  QJsonArray offsets;
  for (const auto& o : run.offsets) offsets.append(o ? QJsonValue(*o * 1000) : QJsonValue());
  return QJsonObject{{"run", run.label},
                     {"speed", run.speed},
                     {"drums", run.clicks.drums},
                     {"matched", run.clicks.matched},
                     {"median_ms", run.clicks.medianMs},
                     {"p95_abs_ms", run.clicks.p95AbsMs},
                     {"mean_ms", run.clicks.meanMs},
                     {"max_abs_ms", run.clicks.maxAbsMs},
                     {"count_in_errors_ms", countIn},
                     {"count_in_max_abs_ms", run.countInMaxAbsMs},
                     {"offsets_ms", offsets}};
}

class ClicksHostE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const QString why = test::HostProgramSession::missing(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    if (!test::pactl({"info"})) GTEST_SKIP() << "no sound server (start scripts/test_services.sh)";
    ASSERT_TRUE(sink.create()) << "no null sink could be made";
    ASSERT_TRUE(session.startServer()) << "no X server could be started";
    ASSERT_TRUE(home.isValid());
    artifacts = test::binDir() + QStringLiteral("/practice_clicks_artifacts");
    QDir().mkpath(artifacts);
    const QString video = home.filePath(QStringLiteral("drums.mp4"));
    ASSERT_TRUE(test::makeDrumVideo(video, 50)) << "the drum video was not made";
    // Every start from a pause is counted in.
    const auto countedIn = [](const DancePack& imported) {
      return imported.copyWith({.countIn = QStringLiteral("start")});
    };
    const test::HostLibrary library = test::libraryWithVideo(home.path(), video, QStringLiteral("鼓点舞段"), countedIn);
    libraryRoot = library.root;
    packId = library.packId;
    // The program's player and its clicks both play on the sink of this test.
    qputenv("PULSE_SINK", sink.name.toUtf8());
  }
  void TearDown() override { qunsetenv("PULSE_SINK"); }

  void click(QPoint at, int settleMs = 400) {
    session.x.xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                       QStringLiteral("click"), QStringLiteral("1")});
    QTest::qWait(settleMs);
  }
  void pointerAside() {
    session.x.xdotool(
        {QStringLiteral("mousemove"), QString::number(kPointerAside.x()), QString::number(kPointerAside.y())});
    QTest::qWait(150);
  }
  void scrollControlsToEnd() {
    session.x.xdotool({QStringLiteral("mousemove"), QString::number(kControlsScrollBar.x()),
                       QString::number(kControlsScrollBar.y()), QStringLiteral("click"), QStringLiteral("--repeat"),
                       QStringLiteral("15"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral("5")});
    QTest::qWait(400);
  }
  void keys(const QString& key, int times, int delayMs) {
    session.x.xdotool({QStringLiteral("key"), QStringLiteral("--repeat"), QString::number(times),
                       QStringLiteral("--delay"), QString::number(delayMs), key},
                      60000);
    QTest::qWait(300);
  }
  void shot(const QString& name, std::optional<QRect> area = std::nullopt) {
    const QString path = artifacts + '/' + name;
    if (!session.saveScreenshot(path)) return;
    if (area) QImage(path).copy(*area).save(path);
  }
  std::optional<DancePack> waitStored(const std::function<bool(const DancePack&)>& check, int timeoutMs = 10000) {
    std::optional<DancePack> last;
    static_cast<void>(QTest::qWaitFor(
        [&] {
          last = test::packInIndex(libraryRoot, packId);
          return last && check(*last);
        },
        timeoutMs));
    return last;
  }
  // Plays for kPlaySec from the paused position (counted in) with the sink's monitor recorded.
  std::vector<float> recordPlaying(const QString& name) {
    test::MonitorRecording recording;
    if (!recording.start(sink.name, home.filePath(name))) return {};
    QTest::qWait(500);
    session.x.key(QStringLiteral("space"));
    QTest::qWait(int(kPlaySec * 1000));
    session.x.key(QStringLiteral("space"));
    QTest::qWait(800);
    return recording.stop();
  }

  test::OwnSink sink;
  QTemporaryDir home;
  QString artifacts, libraryRoot, packId;
  test::HostProgramSession session;
};

TEST_F(ClicksHostE2e, TheClicksAndTheCountInLandOnTheVideosDrumsAtFullAndReducedSpeed) {
  ASSERT_TRUE(session.startProgram(home.path())) << "no window appeared";
  click(kCard, 2500);
  scrollControlsToEnd();
  click(kAdvancedToggleClosed, 600);
  scrollControlsToEnd();
  pointerAside();
  shot(QStringLiteral("beats_strip.png"), kBeatsStrip);

  // The tempo from the video's sound.
  click(kAnalyze, 300);
  auto pack = waitStored([](const DancePack& p) { return p.beats.bpm.has_value(); }, 30000);
  ASSERT_TRUE(pack && pack->beats.bpm) << "the analysis stored no tempo";
  EXPECT_NEAR(*pack->beats.bpm, kBpm, 0.05);
  QTest::qWait(1500);  // the analysis's message goes

  // Count "1" on the first bar: thirty frames of 40 ms from the start.
  keys(QStringLiteral("Right"), 30, 120);
  click(kCount1, 600);
  pack = waitStored([](const DancePack& p) { return p.beats.count1Ms.has_value(); });
  ASSERT_TRUE(pack && pack->beats.count1Ms) << "count 1 was not stored";
  ASSERT_EQ(*pack->beats.count1Ms, qint64(kFirstBarSec * 1000)) << "count 1 is not on the first bar";
  scrollControlsToEnd();
  click(kCueChip, 600);
  pointerAside();
  shot(QStringLiteral("beats_strip_analysed_clicks_on.png"), kBeatsStrip);

  std::vector<RunFigures> runs;
  const std::vector<float> full = recordPlaying(QStringLiteral("full_speed.raw"));
  ASSERT_GT(full.size(), std::size_t(kPlaySec * kRecordRate)) << "nothing was recorded";
  // The screen's first counted-in start: the player's start has not been timed yet.
  runs.push_back(readRun(full, 1.0, QStringLiteral("1.0x, first start")));

  // 0.7×: six steps of 5 % down, then back to the start of an eight-count window (on a bar).
  keys(QStringLiteral("minus"), 6, 250);
  pack = waitStored([](const DancePack& p) { return std::abs(p.lastSpeed - 0.7) < 1e-6; });
  ASSERT_TRUE(pack && std::abs(pack->lastSpeed - 0.7) < 1e-6) << "the speed did not reach 0.7";
  keys(QStringLiteral("comma"), 2, 400);
  const std::vector<float> slow = recordPlaying(QStringLiteral("reduced_speed.raw"));
  ASSERT_GT(slow.size(), std::size_t(kPlaySec * kRecordRate)) << "nothing was recorded";
  runs.push_back(readRun(slow, 0.7, QStringLiteral("0.7x")));

  // 1.0× again, from the start of an eight-count window.
  keys(QStringLiteral("0"), 1, 100);
  pack = waitStored([](const DancePack& p) { return std::abs(p.lastSpeed - 1.0) < 1e-6; });
  ASSERT_TRUE(pack && std::abs(pack->lastSpeed - 1.0) < 1e-6) << "the speed did not return to 1.0";
  keys(QStringLiteral("comma"), 2, 400);
  const std::vector<float> again = recordPlaying(QStringLiteral("full_speed_again.raw"));
  ASSERT_GT(again.size(), std::size_t(kPlaySec * kRecordRate)) << "nothing was recorded";
  runs.push_back(readRun(again, 1.0, QStringLiteral("1.0x")));

  QJsonArray report;
  for (const RunFigures& run : runs) {
    report.append(toJson(run));
    std::printf(
        "%s: %d drums, %d with a click; click - drum median %.2f ms, p95 |offset| %.2f ms, mean %.2f ms, "
        "max %.2f ms; count-in max error %.2f ms (",
        qPrintable(run.label), run.clicks.drums, run.clicks.matched, run.clicks.medianMs, run.clicks.p95AbsMs,
        run.clicks.meanMs, run.clicks.maxAbsMs, run.countInMaxAbsMs);
    for (double e : run.countInErrorsMs) std::printf(" %.2f", e);
    std::printf(" )\n");
  }
  QFile out(artifacts + QStringLiteral("/clicks_figures.json"));
  if (out.open(QIODevice::WriteOnly)) out.write(QJsonDocument(report).toJson());
  // The program's own messages (the timed starts among them), for reading the figures.
  QFile messages(artifacts + QStringLiteral("/program_output.txt"));
  if (session.app && messages.open(QIODevice::WriteOnly)) messages.write(session.app->output().toUtf8());

  for (const RunFigures& run : runs) {
    SCOPED_TRACE(run.label.toStdString());
    // The beats of 20 s less the count-in, nearly all of them clicked.
    const double beat = kBeatSec / run.speed;
    EXPECT_GE(run.clicks.drums, int((kPlaySec - 5 * beat) / beat) - 2);
    EXPECT_GE(run.clicks.matched, run.clicks.drums - 3);
    EXPECT_LE(std::abs(run.clicks.medianMs), 40);
    EXPECT_LE(run.clicks.p95AbsMs, 80);
    ASSERT_EQ(run.countInErrorsMs.size(), 4u) << "no count-in of four clicks before the first drum";
    EXPECT_LE(run.countInMaxAbsMs, 60);
  }

  // The pictures the beats work shows: the eight-count strip with "an", the count overlay in
  // fullscreen while playing, and the BPM sheet after four taps.
  scrollControlsToEnd();
  click(kAndChip, 600);
  pointerAside();
  shot(QStringLiteral("eight_count_strip_with_an.png"), kBeatsStrip);
  session.x.key(QStringLiteral("space"));
  QTest::qWait(3500);  // the count-in, then a second of playing
  session.x.key(QStringLiteral("f"));
  QTest::qWait(700);
  shot(QStringLiteral("count_overlay_fullscreen.png"));
  session.x.key(QStringLiteral("f"));
  QTest::qWait(500);
  session.x.key(QStringLiteral("space"));
  QTest::qWait(800);
  scrollControlsToEnd();
  click(kBpmButton, 1000);
  session.x.xdotool({QStringLiteral("mousemove"), QString::number(kTapPad.x()), QString::number(kTapPad.y()),
                     QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("4"),
                     QStringLiteral("--delay"), QStringLiteral("600"), QStringLiteral("1")});
  QTest::qWait(600);
  shot(QStringLiteral("bpm_sheet_after_tapping.png"));
  session.x.key(QStringLiteral("Escape"));
  QTest::qWait(600);
  EXPECT_EQ(session.app->quit(), 0);
}

}  // namespace
