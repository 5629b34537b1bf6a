// The reading of a recording of the program's sound: drums like the generated video's (noise
// bursts above 4 kHz, a 55 Hz kick) and the beat-cue engine's own click sounds, mixed at known
// times, must come back as drum and click onsets at those times, so that the figures the
// end-to-end test reports are the program's and not the reading's.
#include "click_onsets.h"

#include "beat_cues/click_sound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

namespace vantelo::test {
namespace {

constexpr double kRate = 48000;

// Mixes `sound` (at `soundRate`) into `out` from `atSec`, resampled linearly.
void mixIn(std::vector<float>& out, const std::vector<float>& sound, double soundRate, double atSec, float gain) {
  const double step = soundRate / kRate;
  const auto first = static_cast<std::size_t>(std::llround(atSec * kRate));
  for (std::size_t i = 0; first + i < out.size(); ++i) {
    const double src = double(i) * step;
    const auto k = static_cast<std::size_t>(src);
    if (k + 1 >= sound.size()) break;
    const double frac = src - double(k);
    out[first + i] += gain * float((1 - frac) * sound[k] + frac * sound[k + 1]);
  }
}

// `passes` times through `f`, one way, as the generator's filters run.
void oneWay(std::vector<double>& x, const Biquad& f, int passes) {
  for (int pass = 0; pass < passes; ++pass) {
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (double& v : x) {
      const double y = f.b0 * v + f.b1 * x1 + f.b2 * x2 - f.a1 * y1 - f.a2 * y2;
      x2 = x1, x1 = v, y2 = y1, y1 = y, v = y;
    }
  }
}

// A drum as the test video has it: a high-passed noise burst, and on `kick` a 55 Hz thump.
std::vector<float> drum(bool kick, std::mt19937& random) {
  std::uniform_real_distribution<float> noise(-1, 1);
  std::vector<float> hat(std::size_t(0.5 * kRate));
  for (std::size_t i = 0; i < hat.size(); ++i)
    hat[i] = noise(random) * float(0.3 * std::exp(-double(i) / kRate / 0.012));
  std::vector<double> x(hat.begin(), hat.end());
  oneWay(x, Biquad::highpass(kRate, 4000), 3);
  if (kick) {
    std::vector<double> thump(x.size());
    for (std::size_t i = 0; i < thump.size(); ++i) {
      const double t = double(i) / kRate;
      thump[i] = 0.5 * std::sin(2 * std::numbers::pi * 55 * t) * std::exp(-t / 0.08) * std::min(1.0, t / 0.004);
    }
    oneWay(thump, Biquad::lowpass(kRate, 150), 2);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] += thump[i];
  }
  return std::vector<float>(x.begin(), x.end());
}

std::vector<float> clickSamples(bool accent) {
  const host::ClickSound sound = accent ? host::ClickSound::accent() : host::ClickSound::normal();
  std::vector<float> out;
  for (qint16 s : sound.samples) out.push_back(float(s) / 32768.0f * 0.22f);
  return out;
}

struct Case {
  const char* name;
  double beatSec;
  std::vector<double> offsetsMs;  // the click of each drum, after it (negative: before)
};

class ClickOnsets : public ::testing::TestWithParam<Case> {};

TEST_P(ClickOnsets, RecoverTheClickOfEachDrum) {
  const Case& c = GetParam();
  std::mt19937 random(7);
  const std::size_t beats = c.offsetsMs.size();
  std::vector<float> recording(std::size_t((1.0 + double(beats + 1) * c.beatSec) * kRate));
  // A little hiss over everything, as a sound server's resampler leaves.
  std::normal_distribution<float> hiss(0, 0.0005f);
  for (float& v : recording) v = hiss(random);
  std::vector<double> drumTimes;
  for (std::size_t k = 0; k < beats; ++k) {
    const double at = 1.0 + double(k) * c.beatSec;
    drumTimes.push_back(at);
    mixIn(recording, drum(k % 2 == 0, random), kRate, at, 1.0f);
    if (!std::isnan(c.offsetsMs[k]))
      mixIn(recording, clickSamples(k % 8 == 0), host::ClickSound::kSampleRate, at + c.offsetsMs[k] / 1000, 1.0f);
  }
  const std::vector<double> drums = drumOnsets(recording, kRate);
  const std::vector<double> clicks = clickOnsets(recording, kRate);
  ASSERT_EQ(drums.size(), beats);
  for (std::size_t k = 0; k < beats; ++k) EXPECT_NEAR(drums[k], drumTimes[k], 0.0006) << "drum " << k;
  const auto offsets = clickOffsets(drums, clicks, 0.15);
  ASSERT_EQ(offsets.size(), beats);
  for (std::size_t k = 0; k < beats; ++k) {
    if (std::isnan(c.offsetsMs[k])) {
      EXPECT_FALSE(offsets[k]) << "beat " << k << " has no click";
    } else {
      ASSERT_TRUE(offsets[k]) << "beat " << k;
      EXPECT_NEAR(*offsets[k] * 1000, c.offsetsMs[k], 0.8) << "beat " << k;
    }
  }
}

const double kNone = std::nan("");

INSTANTIATE_TEST_SUITE_P(Offsets, ClickOnsets,
                         ::testing::Values(Case{"OnTheDrums", 0.6, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
                                           Case{"LateAndEarly", 0.6, {12, -7, 25, -18, 3, 40, -1, 9, 0}},
                                           // At 0.7× a beat lasts 857 ms; one click is missing.
                                           Case{"SlowerWithAGap", 0.857, {5, 5, kNone, -4, 15, 2}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ClickOffsetFigures, MedianAndP95OfTheMatchedOffsets) {
  std::vector<std::optional<double>> offsets;
  for (int k = 1; k <= 20; ++k) offsets.push_back(k * 0.001);  // 1 … 20 ms
  offsets.push_back(std::nullopt);
  offsets.push_back(-0.030);
  const OffsetFigures f = offsetFigures(offsets);
  EXPECT_EQ(f.drums, 22);
  EXPECT_EQ(f.matched, 21);
  EXPECT_NEAR(f.medianMs, 10, 1e-9);  // the middle of −30, 1 … 20
  EXPECT_NEAR(f.p95AbsMs, 20, 1e-9);  // the 20th of 21 sorted magnitudes: 20
  EXPECT_NEAR(f.maxAbsMs, 30, 1e-9);
}

TEST(ClickOffsets, ANearestClickFartherThanTheLimitIsNone) {
  const auto offsets = clickOffsets({1.0, 2.0, 3.0}, {0.99, 2.2, 3.004}, 0.15);
  ASSERT_EQ(offsets.size(), 3u);
  EXPECT_NEAR(*offsets[0], -0.01, 1e-12);
  EXPECT_FALSE(offsets[1]);
  EXPECT_NEAR(*offsets[2], 0.004, 1e-12);
}

}  // namespace
}  // namespace vantelo::test
