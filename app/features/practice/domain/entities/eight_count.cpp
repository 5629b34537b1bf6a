#include "features/practice/domain/entities/eight_count.h"

#include <algorithm>
#include <cmath>

namespace vantelo {

namespace {
constexpr qint64 kMaxTargetMs = 1'073'741'824;
constexpr qint64 kMaxWindowIndex = 100'000;
}  // namespace

LiveCount liveCountAt(const PackBeats& beats, qint64 positionMs, bool showAnd) {
  if (!beats.isUsable() || positionMs - *beats.count1Ms < 0) return {};
  const double beat = 60000.0 / *beats.bpm;
  const double x = double(positionMs - *beats.count1Ms) / beat;
  const double b = std::floor(x);
  // fmod keeps a huge beat number exact enough for its place in the eight.
  const int count = int(std::fmod(b, 8.0)) + 1;
  // The tolerance keeps a position exactly at 0.55 of a beat (4 775 ms at 120 BPM from 1 000 ms)
  // on the half beat, which the division lands just below.
  return {count, showAnd && x - b >= 0.55 - 1e-9};
}

std::optional<qint64> countTargetMs(const PackBeats& beats, qint64 positionMs, int n, bool half) {
  if (!beats.isUsable()) return std::nullopt;
  const double beat = 60000.0 / *beats.bpm;
  const qint64 c1 = *beats.count1Ms;
  const double k = positionMs < c1 ? 0.0 : std::floor(double(positionMs - c1) / (8.0 * beat));
  const double target = std::round(double(c1) + k * 8.0 * beat + (n - 1 + (half ? 0.5 : 0.0)) * beat);
  if (!std::isfinite(target)) return std::nullopt;
  return qint64(std::clamp(target, 0.0, double(kMaxTargetMs)));
}

std::optional<EightWindow> nudgedWindow(const PackBeats& beats, qint64 positionMs, int step) {
  if (!beats.isUsable() || step == 0) return std::nullopt;
  const std::optional<qint64> w = beats.eightCountDuration();
  if (!w || *w <= 0) return std::nullopt;
  const qint64 c1 = *beats.count1Ms;
  const qint64 d = positionMs < c1 ? 0 : (positionMs - c1) / *w;
  const qint64 k = std::clamp<qint64>(d + step, 0, kMaxWindowIndex);
  // A tempo near zero makes a window so long that its start no longer fits a time.
  qint64 offset = 0;
  qint64 start = 0;
  if (__builtin_mul_overflow(*w, k, &offset) || __builtin_add_overflow(c1, offset, &start)) return std::nullopt;
  return EightWindow{k, start, *w};
}

std::optional<EightWindow> firstLoopWindow(const PackBeats& beats) {
  if (!beats.isUsable()) return std::nullopt;
  const std::optional<qint64> w = beats.eightCountDuration();
  const qint64 s = *beats.count1Ms;
  qint64 end = 0;
  if (!w || *w <= 0 || s < 0 || __builtin_add_overflow(s, *w, &end)) return std::nullopt;
  return EightWindow{0, s, *w};
}

}  // namespace vantelo
