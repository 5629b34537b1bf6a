/*
 * Reduces a video's sound to lowest/highest sample pairs while it is being decoded, so the samples
 * themselves are not kept. The converter's sink feeds each run of samples to a block accumulator;
 * once decoding returns, the last block is closed and the blocks are regrouped into the requested
 * number of stretches. The accumulator's sample total also decides whether there was sound at all
 * and how long it lasted.
 */
#include "media/audio_envelope_extractor.h"

#include <algorithm>
#include <limits>

#include "core/fs/durable_file.h"
#include "media/audio_decode_loop.h"
#include "media/beat_audio_extractor.h"
#include "media/media_error.h"

namespace vantelo::media {

namespace {

const QString kDomain = QStringLiteral("AudioEnvelopeExtractor");

// The same conditions as the WAV extraction, with its messages, plus a bucket count of its own.
enum Condition { kNoFile = 1, kNoAudioTrack = 2, kTrackUnreadable = 3, kNoSound = 6, kBadBuckets = 7 };

// Except for the bucket count, the texts come from the WAV extractor, so these numbers must stay
// equal to its own. Code 7 means bad arguments there, hence the separate branch.
[[noreturn]] void fail(int code) {
  const QString message = code == kBadBuckets ? QStringLiteral("波形分段数无效") : BeatAudioExtractor::messageFor(code);
  throw MediaError(kDomain, code, message);
}

// Reduces the streamed samples to the (min, max) of each block of kBlockSamples.
class BlockPeaks {
 public:
  // Runs may have any length, since a partly filled block carries over to the next call: 1000
  // samples close four blocks of 220 and leave 120 waiting.
  void add(const int16_t* samples, qsizetype count) {
    for (qsizetype i = 0; i < count; ++i) {
      const int16_t s = samples[i];
      _min = std::min(_min, s);
      _max = std::max(_max, s);
      if (++_filled == AudioEnvelopeExtractor::kBlockSamples) close();
    }
    _total += count;
  }
  // The last, partly filled block counts too.
  void finish() {
    if (_filled > 0) close();
  }
  QVector<qint16>& blocks() { return _blocks; }
  qint64 totalSamples() const { return _total; }

 private:
  void close() {
    _blocks.append(_min);
    _blocks.append(_max);
    // The extremes restart inverted, so the first sample of the next block replaces both.
    _min = std::numeric_limits<int16_t>::max();
    _max = std::numeric_limits<int16_t>::min();
    _filled = 0;
  }

  QVector<qint16> _blocks;
  int16_t _min = std::numeric_limits<int16_t>::max();
  int16_t _max = std::numeric_limits<int16_t>::min();
  int _filled = 0;
  qint64 _total = 0;
};

}  // namespace

QVector<qint16> AudioEnvelopeExtractor::gather(const QVector<qint16>& blocks, int buckets) {
  const qint64 n = blocks.size() / 2;
  if (n == 0 || buckets <= 0) return {};
  const qint64 count = std::min<qint64>(buckets, n);
  QVector<qint16> peaks;
  peaks.reserve(count * 2);
  for (qint64 i = 0; i < count; ++i) {
    const qint64 from = i * n / count;
    // Integer bounds spread the remainder: 10 blocks in 4 stretches are cut at 0, 2, 5, 7 and 10.
    // As `count` never exceeds `n`, every stretch holds at least one block and none overlap.
    const qint64 to = std::max(from + 1, (i + 1) * n / count);
    qint16 lo = std::numeric_limits<qint16>::max();
    qint16 hi = std::numeric_limits<qint16>::min();
    for (qint64 b = from; b < to; ++b) {
      lo = std::min(lo, blocks[b * 2]);
      hi = std::max(hi, blocks[b * 2 + 1]);
    }
    peaks.append(lo);
    peaks.append(hi);
  }
  return peaks;
}

AudioEnvelopeExtractor::Envelope AudioEnvelopeExtractor::extract(const QString& videoPath, int buckets) {
  if (!fs::isFile(videoPath)) fail(kNoFile);
  if (buckets < 1 || buckets > kMaxBuckets) fail(kBadBuckets);
  BlockPeaks peaks;
  MonoConverter converter(kSampleRate,
                          [&peaks](const int16_t* samples, qsizetype count) { peaks.add(samples, count); });
  auto failed = [](AudioTrackFailure why) {
    fail(why == AudioTrackFailure::noAudioTrack ? kNoAudioTrack : kTrackUnreadable);
  };
  const int lastError = decodeFirstAudioTrack(videoPath, std::numeric_limits<double>::infinity(), converter, failed);
  // Only now has the resampler's tail passed through the sink; closing the block earlier would
  // split it in two.
  peaks.finish();
  if (peaks.totalSamples() == 0) {
    // Nothing came out of a damaged track: its decoding error says why.
    if (lastError != 0) throwFfmpegError(lastError);
    fail(kNoSound);
  }
  Envelope envelope;
  // Whole milliseconds, rounded down: 33075 samples give 1500.
  envelope.durationMs = peaks.totalSamples() * 1000 / kSampleRate;
  envelope.peaks = gather(peaks.blocks(), buckets);
  return envelope;
}

}  // namespace vantelo::media
