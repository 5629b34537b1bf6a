#pragma once

// The outline of a video's sound that the practice timeline draws: the lowest and highest
// sample of each of a few thousand equal stretches of the whole track, and the track's length.

#include <QVector>
#include <QtGlobal>

namespace vantelo {

struct AudioEnvelope {
  qint64 durationMs = 0;
  // Per stretch, its lowest then its highest sample (16-bit, −32768 … 32767).
  QVector<qint16> peaks;

  int bucketCount() const { return int(peaks.size() / 2); }
  qint16 low(int bucket) const { return peaks[2 * bucket]; }
  qint16 high(int bucket) const { return peaks[2 * bucket + 1]; }
  bool isEmpty() const { return peaks.size() < 2; }

  friend bool operator==(const AudioEnvelope&, const AudioEnvelope&) = default;
};

}  // namespace vantelo
