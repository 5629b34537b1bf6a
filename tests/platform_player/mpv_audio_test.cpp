// The audio a player produces on a virtual sound device: the pitch at changed rates and muting.
// (mpv's file output ignores rate changes made while a file is open, so it cannot stand in.)

#include <QProcess>
#include <QTest>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

#include "mpv_video_player.h"
#include "own_sink.h"
#include "support/test_support.h"
#include "test_media.h"

namespace vantelo::test {
namespace {

struct Pcm {
  int sampleRate = 0;
  std::vector<double> samples;  // mono, -1 … 1
};

double rms(const std::vector<double>& samples) {
  double sum = 0;
  for (double s : samples) sum += s * s;
  return samples.empty() ? 0 : std::sqrt(sum / double(samples.size()));
}

// Frequency from rising zero crossings (interpolated) over the middle of the sound.
double frequency(const Pcm& pcm) {
  std::vector<double> crossings;
  const size_t from = pcm.samples.size() / 5;
  const size_t to = pcm.samples.size() * 4 / 5;
  for (size_t i = from + 1; i < to; ++i) {
    const double a = pcm.samples[i - 1];
    const double b = pcm.samples[i];
    if (a < 0 && b >= 0) crossings.push_back(double(i - 1) + a / (a - b));
  }
  if (crossings.size() < 3) return 0;
  return double(crossings.size() - 1) * pcm.sampleRate / (crossings.back() - crossings.front());
}

struct AudioCase {
  const char* name;
  double rate;
  bool pitchCorrection;
  double volume;
  double expectedHz;  // 0: silence
};

// Records the monitor of a PulseAudio null sink of the test's own while a player plays through
// the default audio output, which PULSE_SINK points at that sink: another program playing on the
// machine's shared sink at the same time does not end up in the recording.
class MpvAudioTest : public ::testing::TestWithParam<AudioCase> {
 protected:
  void SetUp() override {
    QProcess info;
    info.start(QStringLiteral("pactl"), {QStringLiteral("info")});
    if (!info.waitForFinished(5000) || info.exitCode() != 0)
      GTEST_SKIP() << "no sound server (run scripts/test_services.sh)";
    ASSERT_TRUE(_sink.create()) << "could not make a null sink";
    qputenv("PULSE_SINK", _sink.name.toUtf8());
  }
  void TearDown() override { qunsetenv("PULSE_SINK"); }
  QString monitor() const { return _sink.name + QStringLiteral(".monitor"); }

 private:
  OwnSink _sink;
};

// The samples between the first and the last sound above the noise floor.
std::vector<double> audible(const std::vector<double>& samples) {
  size_t first = 0, last = samples.size();
  while (first < samples.size() && std::abs(samples[first]) < 0.02) ++first;
  while (last > first && std::abs(samples[last - 1]) < 0.02) --last;
  return {samples.begin() + qsizetype(first), samples.begin() + qsizetype(last)};
}

TEST_P(MpvAudioTest, ToneAtRate) {
  const AudioCase& c = GetParam();
  QProcess recorder;
  recorder.start(QStringLiteral("parec"),
                 {QStringLiteral("-d"), monitor(), QStringLiteral("--rate=48000"), QStringLiteral("--channels=1"),
                  QStringLiteral("--format=s16le"), QStringLiteral("--raw"), QStringLiteral("--latency-msec=20")});
  ASSERT_TRUE(recorder.waitForStarted(5000));
  QTest::qWait(300);

  MpvVideoPlayerOptions options;
  options.render = MpvRenderMode::software;
  options.engine.pitchCorrection = c.pitchCorrection;
  auto player = std::make_unique<MpvVideoPlayer>(testMedia().tone, VideoViewType::platformView, options);
  await(player->initialize());
  ASSERT_TRUE(player->value().isInitialized);
  await(player->setVolume(c.volume));
  await(player->setPlaybackSpeed(c.rate));
  await(player->play());
  ASSERT_TRUE(QTest::qWaitFor([&] { return player->value().isCompleted; }, 15000));
  QTest::qWait(400);  // the device's buffer drains
  await(player->dispose());
  player.reset();
  recorder.terminate();
  ASSERT_TRUE(recorder.waitForFinished(5000));
  const QByteArray raw = recorder.readAllStandardOutput();

  Pcm pcm;
  pcm.sampleRate = 48000;
  pcm.samples.reserve(size_t(raw.size() / 2));
  for (qsizetype i = 0; i + 1 < raw.size(); i += 2) {
    qint16 s;
    std::memcpy(&s, raw.constData() + i, 2);
    pcm.samples.push_back(s / 32768.0);
  }
  ASSERT_GT(pcm.samples.size(), 48000u) << "the recording holds the whole playback";
  Pcm sound{pcm.sampleRate, audible(pcm.samples)};
  if (c.expectedHz == 0) {
    EXPECT_LT(double(sound.samples.size()), 0.05 * 48000) << "a muted player is silent";
    return;
  }
  const double seconds = double(sound.samples.size()) / 48000;
  EXPECT_NEAR(seconds, 1.5 / c.rate, 0.15 * 1.5 / c.rate) << "1.5 s of sound stretched by the rate";
  EXPECT_GT(rms(sound.samples), 0.02);
  const double hz = frequency(sound);
  RecordProperty("measured_hz", QString::number(hz, 'f', 2).toStdString());
  EXPECT_NEAR(hz, c.expectedHz, c.expectedHz * 0.005);
}

INSTANTIATE_TEST_SUITE_P(Rates, MpvAudioTest,
                         ::testing::Values(AudioCase{"half_speed_keeps_pitch", 0.5, true, 1.0, 440.0},
                                           AudioCase{"three_quarter_speed_keeps_pitch", 0.75, true, 1.0, 440.0},
                                           AudioCase{"without_correction_pitch_drops", 0.5, false, 1.0, 220.0},
                                           AudioCase{"muted_is_silent", 1.0, true, 0.0, 0.0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantelo::test
