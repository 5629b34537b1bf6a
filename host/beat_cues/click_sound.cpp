/*
 * Computes clicks sample by sample and can wrap them as a WAV file, whose numbers are written low
 * byte first whatever the host's byte order.
 */
#include "beat_cues/click_sound.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vantelo::host {

namespace {
void putU32(QByteArray& b, quint32 v) {
  for (int i = 0; i < 4; ++i) b.append(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void putU16(QByteArray& b, quint16 v) {
  b.append(static_cast<char>(v & 0xFF));
  b.append(static_cast<char>(v >> 8));
}
}  // namespace

ClickSound ClickSound::synthesize(double frequency, double durationSec) {
  ClickSound sound;
  // 0.028 s gives 1234.8, so 1234 samples; a negative duration gives none.
  const auto n = static_cast<int>(durationSec * kSampleRate);
  sound.samples.resize(static_cast<std::size_t>(std::max(0, n)));
  for (int i = 0; i < n; ++i) {
    const double p = static_cast<double>(i) / n;
    // Halfway through, the attack is complete and the decay is 0.25, so the peak there is about
    // 1802. The sine starts at zero and the decay ends near it, avoiding jumps at both ends.
    const double v = std::sin(2 * std::numbers::pi * frequency * i / kSampleRate) * (1 - p) * (1 - p) *
                     std::min(12 * p, 1.0) * kAmplitude * 32767;
    sound.samples[i] = static_cast<qint16>(std::trunc(v));
  }
  return sound;
}

QByteArray ClickSound::wav() const {
  const auto dataSize = static_cast<quint32>(samples.size() * 2);
  QByteArray b;
  b.reserve(44 + static_cast<int>(dataSize));
  b.append("RIFF");
  // The size excludes the first eight bytes: 2468 data bytes give 2504 in a file of 2512.
  putU32(b, dataSize + 36);
  b.append("WAVE");
  b.append("fmt ");
  putU32(b, 16);
  putU16(b, 1);
  putU16(b, 1);
  putU32(b, kSampleRate);
  putU32(b, kSampleRate * 2);
  putU16(b, 2);
  putU16(b, 16);
  b.append("data");
  putU32(b, dataSize);
  for (qint16 s : samples) putU16(b, static_cast<quint16>(s));
  return b;
}

}  // namespace vantelo::host
