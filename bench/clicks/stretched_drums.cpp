// Where the drums of the clicks test's video sound once the player stretches them: reads the
// player's own output (32-bit float mono at 48 kHz, written by the player without a sound
// device) played at SPEED, finds the drum onsets as the clicks test does, and prints how far
// each lies from where the beat falls in the stretched time ((1.2 s + k × 0.6 s) / SPEED).
// usage: stretched_drums FILE SPEED
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "click_onsets.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s FILE SPEED\n", argv[0]);
    return 2;
  }
  const double speed = std::atof(argv[2]);
  const std::vector<float> samples = vantelo::test::readFloatSamples(argv[1]);
  const std::vector<double> drums = vantelo::test::drumOnsets(samples, 48000);
  if (drums.empty() || !(speed > 0)) return 1;
  std::vector<std::optional<double>> offsets;
  const double beat = 0.6 / speed;
  for (double d : drums) {
    const double k = std::round((d - 1.2 / speed) / beat);
    offsets.push_back(d - (1.2 / speed + k * beat));
  }
  // Where the first drum lies against its place in a perfect stretch from the start of the file
  // (a stretcher that plays its first block unstretched brings every later drum forward).
  std::printf("first drum %+.2f ms from its place\n", *offsets.front() * 1000);
  // The first drum marks where the player's output starts (its own delay is not of interest).
  const double start = *offsets.front();
  for (auto& o : offsets) *o -= start;
  for (const auto& o : offsets) std::printf("%+.2f ", *o * 1000);
  const vantelo::test::OffsetFigures f = vantelo::test::offsetFigures(offsets);
  std::printf("\n%d drums: median %+.2f ms, p95 |offset| %.2f ms, max %.2f ms from the stretched beat\n", f.drums,
              f.medianMs, f.p95AbsMs, f.maxAbsMs);
  // The spread about the median: what the clicks, which follow the player's count of the beat,
  // see of it.
  std::vector<double> spread;
  for (const auto& o : offsets) spread.push_back(std::abs(*o * 1000 - f.medianMs));
  std::sort(spread.begin(), spread.end());
  const size_t at95 = std::min(spread.size() - 1, size_t(std::lround(0.95 * double(spread.size() - 1))));
  std::printf("about the median: p95 %.2f ms, max %.2f ms\n", spread[at95], spread.back());
  return 0;
}
