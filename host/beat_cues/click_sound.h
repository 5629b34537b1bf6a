#pragma once

// The synthesised click sounds of the beat cues: a sine with a linear attack over the first
// twelfth and a quadratic decay to silence, as 16-bit mono PCM at 44 100 Hz.

#include <QByteArray>
#include <QtGlobal>
#include <vector>

namespace vantelo::host {

struct ClickSound {
  static constexpr int kSampleRate = 44100;
  static constexpr double kAmplitude = 0.22;

  std::vector<qint16> samples;

  // frequency in Hz (0: silence), duration in seconds (samples = duration × 44 100, truncated).
  static ClickSound synthesize(double frequency, double durationSec);
  static ClickSound accent() { return synthesize(820, 0.042); }
  static ClickSound normal() { return synthesize(520, 0.028); }
  static ClickSound silence() { return synthesize(0, 0.1); }

  // The complete WAV file: 44-byte header (PCM, mono, 44 100 Hz, 16 bits) and the samples.
  QByteArray wav() const;
  double durationSec() const { return static_cast<double>(samples.size()) / kSampleRate; }
};

}  // namespace vantelo::host
