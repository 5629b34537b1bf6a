// The click output right after it opens, on a real sound device (a null sink of this test's own
// whose monitor is recorded): a click handed over in the moment the output's stream has just
// started must land on its schedule like the later ones, handed over once the stream runs (the
// time the opening itself takes is the controller's to take off, see cue_hand_over_test.cpp).
#include "beat_cues/beat_cue_engine.h"
#include "beat_cues/port_audio_output.h"
#include "click_onsets.h"
#include "own_sink.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>

namespace vantelo::host {
namespace {

TEST(ClickOutputStart, TheFirstClickOfAFreshStreamLandsOnItsScheduleLikeTheLaterOnes) {
  if (!test::pactl({"info"})) GTEST_SKIP() << "no sound server (start scripts/test_services.sh)";
  test::OwnSink sink;
  ASSERT_TRUE(sink.create());
  // PortAudio's default device is the sound server's default sink unless this names another.
  qputenv("PULSE_SINK", sink.name.toUtf8());
  QTemporaryDir dir;
  test::MonitorRecording recording;
  ASSERT_TRUE(recording.start(sink.name, dir.filePath(QStringLiteral("clicks.raw"))));
  ASSERT_TRUE(recording.waitUntilRunning());
  QTest::qWait(300);

  BeatCueEngine engine([] { return std::make_unique<PortAudioOutput>(); });
  QElapsedTimer clock;
  clock.start();
  std::vector<double> planned;  // seconds on `clock`
  constexpr double kDelayMs = 100;
  constexpr int kClicks = 6;
  for (int k = 0; k < kClicks; ++k) {
    if (k > 0) QTest::qWait(500);
    // The first activation opens the stream; the click goes out at once after it.
    if (k == 0) engine.activate(QStringLiteral("start-test"));
    const double at = double(clock.nsecsElapsed()) / 1e9 + kDelayMs / 1000;
    engine.schedule(QStringLiteral("start-test"), 0, {{k, kDelayMs, false}});
    planned.push_back(at);
  }
  QTest::qWait(600);
  const std::vector<float> samples = recording.stop();
  qunsetenv("PULSE_SINK");
  const std::vector<double> clicks = test::clickOnsets(samples, test::MonitorRecording::kRate);
  ASSERT_EQ(clicks.size(), planned.size()) << "recorded " << samples.size() << " samples";
  // The recording's own start is unknown: each click against the later ones' constant offset.
  std::vector<double> later;
  for (int k = 1; k < kClicks; ++k) later.push_back((clicks[k] - planned[k]) * 1000);
  std::sort(later.begin(), later.end());
  const double usual = later[later.size() / 2];
  const double first = (clicks[0] - planned[0]) * 1000;
  std::printf("first click %.2f ms from the later clicks' offset (their spread %.2f ms)\n", first - usual,
              later.back() - later.front());
  RecordProperty("first_click_error_ms", std::to_string(first - usual));
  EXPECT_LE(later.back() - later.front(), 3.0) << "the later clicks keep their schedule";
  EXPECT_NEAR(first, usual, 3.0) << "the first click of the fresh stream";
}

}  // namespace
}  // namespace vantelo::host
