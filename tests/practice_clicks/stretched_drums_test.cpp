// The player's pitch-keeping stretcher against the drums it stretches: the clicks test's drum
// video played at 0.5x and 0.7x straight into a file (no sound device), the drum hits found as the clicks
// test finds them and compared with the even beat of the stretched time. The clicks follow the
// even beat, so hits the stretcher moves by up to a window (the core's default stretcher: -9 …
// +15 ms) show up as clicks off the music.
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

#include "click_onsets.h"
#include "drum_video.h"
#include "mpv_video_player.h"
#include "support/test_support.h"

namespace vantelo::test {
namespace {

constexpr double kFirstBeatSec = 1.2;
constexpr double kBeatSec = 0.6;
constexpr double kSkipSec = 4;

class StretchedDrums : public ::testing::TestWithParam<double> {};

TEST_P(StretchedDrums, AtSlowSpeedTheHitsStayOnTheirEvenPlaces) {
  const double kSpeed = GetParam();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString video = dir.filePath(QStringLiteral("drums.mp4"));
  ASSERT_TRUE(makeDrumVideo(video, 22)) << "the drum video was not made";
  const QString sound = dir.filePath(QStringLiteral("sound.raw"));

  MpvVideoPlayerOptions options;
  options.render = MpvRenderMode::software;
  options.engine.pitchCorrection = true;
  // The sound as 32-bit float mono at 48 kHz into a file.
  options.engine.extra = {{"ao", "pcm"},
                          {"ao-pcm-file", sound},
                          {"ao-pcm-waveheader", "no"},
                          {"audio-format", "float"},
                          {"audio-channels", "mono"},
                          {"audio-samplerate", "48000"},
                          // As fast as it decodes: nothing waits for a sound device.
                          {"untimed", "yes"}};
  auto player = std::make_unique<MpvVideoPlayer>(video, VideoViewType::platformView, options);
  await(player->initialize());
  ASSERT_TRUE(player->value().isInitialized);
  await(player->setVolume(1.0));
  await(player->setPlaybackSpeed(kSpeed));
  await(player->play());
  ASSERT_TRUE(QTest::qWaitFor([&] { return player->value().isCompleted; }, 60000));
  await(player->dispose());
  player.reset();

  const std::vector<float> samples = readFloatSamples(sound.toLocal8Bit().constData());
  const std::vector<double> drums = drumOnsets(samples, 48000);
  ASSERT_GE(drums.size(), 30u) << "the stretched sound holds the drums";
  RecordProperty("drums", int(drums.size()));
  // Each hit against its beat in the stretched time; the output's own start delay (the same for
  // every hit) is the median, taken off. The file output took the sound decoded before the rate
  // change at normal speed: the hits of the first seconds are left out.
  const double beat = kBeatSec / kSpeed;
  std::vector<double> offsets;
  for (double d : drums) {
    if (d < kSkipSec) continue;
    const double k = std::round((d - kFirstBeatSec / kSpeed) / beat);
    offsets.push_back(d - (kFirstBeatSec / kSpeed + k * beat));
  }
  std::vector<double> sorted = offsets;
  std::sort(sorted.begin(), sorted.end());
  const double median = sorted[sorted.size() / 2];
  std::vector<double> spread;
  for (double o : offsets) spread.push_back(std::abs(o - median) * 1000.0);
  std::sort(spread.begin(), spread.end());
  const double p95 = spread[std::min(spread.size() - 1, size_t(std::lround(0.95 * double(spread.size() - 1))))];
  RecordProperty("p95_ms", QString::number(p95, 'f', 2).toStdString());
  RecordProperty("max_ms", QString::number(spread.back(), 'f', 2).toStdString());
  // Measured with the chosen stretcher: at most 1.4 ms at 0.5x, 3.2 ms at 0.7x; with the core's
  // default one 19.8 and 18.9 ms.
  EXPECT_LE(spread.back(), 6.0) << "the stretched hits lie up to " << spread.back() << " ms from their even places";
}

INSTANTIATE_TEST_SUITE_P(Speeds, StretchedDrums, ::testing::Values(0.5, 0.7), [](const auto& info) {
  return info.param == 0.5 ? std::string("half") : std::string("seven_tenths");
});

}  // namespace
}  // namespace vantelo::test
