#pragma once

#include <QString>
#include <QVector>

namespace vantelo::media {

// The outline of a video's sound for the practice timeline: the whole first audio track,
// decoded and mixed to 16-bit mono at 22 050 Hz, reduced as it streams by to the lowest and
// highest sample of every 10 ms block, and those blocks gathered at the end into at most
// `buckets` equal stretches. Memory grows with the blocks only (about 400 bytes a second of
// sound), never with the samples. Blocks the length of the decoding: call it on a worker.
class AudioEnvelopeExtractor {
 public:
  static constexpr int kSampleRate = 22050;
  static constexpr int kBlockSamples = 220;  // about 10 ms
  static constexpr int kDefaultBuckets = 4000;
  static constexpr int kMaxBuckets = 65536;

  struct Envelope {
    // The length of the decoded sound.
    qint64 durationMs = 0;
    // Per stretch, its lowest then its highest sample (−32768 … 32767).
    QVector<qint16> peaks;
    int bucketCount() const { return int(peaks.size() / 2); }
  };

  // Throws MediaError: domain "AudioEnvelopeExtractor" (no file, no audio track, unreadable
  // track, no sound decoded, bucket count outside 1 … kMaxBuckets), or the failure passed on
  // from FFmpeg.
  static Envelope extract(const QString& videoPath, int buckets = kDefaultBuckets);

  // Gathers per-block (min, max) pairs into at most `buckets` equal stretches.
  static QVector<qint16> gather(const QVector<qint16>& blocks, int buckets);
};

}  // namespace vantelo::media
