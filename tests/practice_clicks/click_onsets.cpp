/*
 * Finds when drums and clicks sound in one recording and how far apart they are. The samples are
 * filtered into one band per kind of sound, each band is scanned for onsets, every drum is paired
 * with its nearest click, and the offsets are summed up in milliseconds. Both bands must go
 * through the same forward and backward filtering, or their onset times could not be compared. No
 * state is kept between calls.
 */
#include "click_onsets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace vantelo::test {

namespace {

Biquad normalised(double b0, double b1, double b2, double a0, double a1, double a2) {
  return Biquad{b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
}

// Filters in place, starting from silence. Past input and output are kept in x1 … y2 because v is
// overwritten with the result.
void runForward(std::vector<double>& x, const Biquad& f) {
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  for (double& v : x) {
    const double y = f.b0 * v + f.b1 * x1 + f.b2 * x2 - f.a1 * y1 - f.a2 * y2;
    x2 = x1;
    x1 = v;
    y2 = y1;
    y1 = y;
    v = y;
  }
}

// Interpolates between ranks: for 4 values and q = 0.5, `at` is 1.5, halfway between the second
// and third. q must lie in 0 … 1; at 1, `above` is held at the last index.
double quantile(std::vector<double> values, double q) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const double at = q * double(values.size() - 1);
  const auto below = static_cast<std::size_t>(std::floor(at));
  const std::size_t above = std::min(values.size() - 1, below + 1);
  return values[below] + (at - double(below)) * (values[above] - values[below]);
}

}  // namespace

Biquad Biquad::highpass(double rate, double frequency, double q) {
  const double w = 2 * std::numbers::pi * frequency / rate;
  const double alpha = std::sin(w) / (2 * q);
  const double c = std::cos(w);
  return normalised((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha);
}

Biquad Biquad::lowpass(double rate, double frequency, double q) {
  const double w = 2 * std::numbers::pi * frequency / rate;
  const double alpha = std::sin(w) / (2 * q);
  const double c = std::cos(w);
  return normalised((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha);
}

// The backward pass undoes the phase shift of the forward one, and each section attenuates twice.
std::vector<float> zeroPhaseFiltered(const std::vector<float>& samples, const std::vector<Biquad>& chain) {
  std::vector<double> x(samples.begin(), samples.end());
  for (const Biquad& f : chain) runForward(x, f);
  std::reverse(x.begin(), x.end());
  for (const Biquad& f : chain) runForward(x, f);
  std::reverse(x.begin(), x.end());
  return std::vector<float>(x.begin(), x.end());
}

std::vector<float> drumBand(const std::vector<float>& samples, double rate) {
  const Biquad hp = Biquad::highpass(rate, 3000);
  return zeroPhaseFiltered(samples, {hp, hp, hp});
}

std::vector<float> clickBand(const std::vector<float>& samples, double rate) {
  // 400 … 1000 Hz: both click tones, far from the drums' noise above 4 kHz and the kick's
  // 55 Hz.
  const Biquad hp = Biquad::highpass(rate, 400);
  const Biquad lp = Biquad::lowpass(rate, 1000);
  return zeroPhaseFiltered(samples, {hp, hp, lp, lp});
}

std::vector<double> onsets(const std::vector<float>& band, double rate, const OnsetOptions& options) {
  float loudest = 0;
  for (float v : band) loudest = std::max(loudest, std::abs(v));
  std::vector<double> found;
  // Silence has no events; without this exit the threshold would be 0 and every sample would count
  // as a detection.
  if (loudest <= 0) return found;
  const float detect = float(options.detectShare) * loudest;
  const auto n = static_cast<std::ptrdiff_t>(band.size());
  const auto refractory = static_cast<std::ptrdiff_t>(options.refractorySec * rate);
  const auto peakWindow = static_cast<std::ptrdiff_t>(options.peakWindowSec * rate);
  // An onset is looked for this far before the detection (the rise of a soft event's start).
  const auto lookBack = static_cast<std::ptrdiff_t>(0.01 * rate);
  std::ptrdiff_t floorIndex = 0;  // nothing before this belongs to a new event
  for (std::ptrdiff_t i = 0; i < n; ++i) {
    if (std::abs(band[std::size_t(i)]) < detect) continue;
    const std::ptrdiff_t end = std::min(n, i + peakWindow);
    float peak = 0;
    std::ptrdiff_t peakAt = i;
    for (std::ptrdiff_t j = i; j < end; ++j) {
      if (std::abs(band[std::size_t(j)]) > peak) {
        peak = std::abs(band[std::size_t(j)]);
        peakAt = j;
      }
    }
    const float share = float(options.onsetShare) * peak;
    // Begins up to 10 ms before the detection, but not inside the stretch claimed by the previous
    // event.
    std::ptrdiff_t onset = std::max(floorIndex, i - lookBack);
    while (onset < peakAt && std::abs(band[std::size_t(onset)]) < share) ++onset;
    found.push_back(double(onset) / rate);
    floorIndex = i + refractory;
    // The loop's ++i follows, so the scan goes on exactly at floorIndex: at 48 kHz and 0.15 s, a
    // detection at sample 48,000 leads to 55,200.
    i = floorIndex - 1;
  }
  return found;
}

std::vector<double> drumOnsets(const std::vector<float>& samples, double rate) {
  return onsets(drumBand(samples, rate), rate);
}

std::vector<double> clickOnsets(const std::vector<float>& samples, double rate) {
  OnsetOptions options;
  options.onsetShare = 0.1;
  return onsets(clickBand(samples, rate), rate, options);
}

// `clicks` must be ascending for the binary search. The result keeps one entry per drum, and two
// drums may share a click.
std::vector<std::optional<double>> clickOffsets(const std::vector<double>& drums, const std::vector<double>& clicks,
                                                double maxDistanceSec) {
  std::vector<std::optional<double>> offsets;
  for (double d : drums) {
    const auto after = std::lower_bound(clicks.begin(), clicks.end(), d);
    std::optional<double> best;
    if (after != clicks.end()) best = *after - d;
    if (after != clicks.begin()) {
      const double before = *std::prev(after) - d;
      if (!best || std::abs(before) < std::abs(*best)) best = before;
    }
    // A drum at 2.0 with clicks at 0.99 and 2.2 gets +0.2 as best, which a limit of 0.15 discards.
    if (best && std::abs(*best) > maxDistanceSec) best.reset();
    offsets.push_back(best);
  }
  return offsets;
}

OffsetFigures offsetFigures(const std::vector<std::optional<double>>& offsets) {
  OffsetFigures f;
  f.drums = int(offsets.size());
  std::vector<double> ms, absMs;
  for (const auto& o : offsets) {
    if (!o) continue;
    ms.push_back(*o * 1000);
    absMs.push_back(std::abs(*o) * 1000);
  }
  f.matched = int(ms.size());
  // No match leaves the offset figures at 0, so `matched` tells this case from perfect timing.
  if (ms.empty()) return f;
  f.medianMs = quantile(ms, 0.5);
  // Taken from the magnitudes, so that a click 30 ms early counts as much as one 30 ms late.
  f.p95AbsMs = quantile(absMs, 0.95);
  double sum = 0;
  for (double v : ms) sum += v;
  f.meanMs = sum / double(ms.size());
  f.maxAbsMs = *std::max_element(absMs.begin(), absMs.end());
  return f;
}

std::vector<float> readFloatSamples(const char* path) {
  std::vector<float> samples;
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return samples;
  float block[4096];
  // fread counts whole floats, so a cut-off sample at the end is dropped.
  std::size_t got = 0;
  while ((got = std::fread(block, sizeof(float), 4096, file)) > 0) samples.insert(samples.end(), block, block + got);
  std::fclose(file);
  return samples;
}

}  // namespace vantelo::test
