/*
 * Decodes the opening seconds of a video's sound into memory and saves them as a WAV file in the
 * temporary folder. Arguments are checked before any decoding, and the result's length before any
 * writing, so those failures leave no file. The numbered conditions and their texts also serve the
 * envelope extraction.
 */
#include "media/beat_audio_extractor.h"

#include <QDir>
#include <QUuid>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/fs/durable_file.h"
#include "features/practice/application/services/beat_messages.h"
#include "media/audio_decode_loop.h"
#include "media/media_error.h"
#include "media/wav_file.h"

namespace vantelo::media {

namespace {

const QString kDomain = QStringLiteral("BeatAudioExtractor");

enum Condition {
  kNoFile = 1,
  kNoAudioTrack = 2,
  kTrackUnreadable = 3,
  kReadNotStarted = 4,
  kReadFailed = 5,
  kTooShort = 6,
  kBadArguments = 7,
};

[[noreturn]] void fail(int code) { throw MediaError(kDomain, code, BeatAudioExtractor::messageFor(code)); }

// The converted samples; `lastError` receives the last decoding error met (0 when none).
QByteArray decode(const QString& videoPath, double maxSec, int outRate, int* lastError) {
  // The limit in samples, rounded up: 120 s allow 2,646,000 samples, or 5,292,000 bytes.
  const int64_t maxOut = static_cast<int64_t>(std::ceil(maxSec * outRate));
  // Without a sink the converter gathers everything in its own buffer, which is moved out below.
  MonoConverter converter(outRate);
  auto failed = [](AudioTrackFailure why) {
    fail(why == AudioTrackFailure::noAudioTrack ? kNoAudioTrack : kTrackUnreadable);
  };
  *lastError = decodeFirstAudioTrack(videoPath, maxSec, converter, failed);
  QByteArray pcm = std::move(converter.pcm());
  // The resampler's tail may round past the limit by a sample; the file holds at most maxSec.
  if (pcm.size() > maxOut * 2) pcm.truncate(static_cast<qsizetype>(maxOut * 2));
  return pcm;
}

}  // namespace

// An unknown code gives an empty text. The envelope extraction looks up its codes here by number,
// so renumbering a condition changes its messages too.
QString BeatAudioExtractor::messageFor(int code) {
  switch (code) {
    case kNoFile:
      return kBeatVideoNotFound;
    case kNoAudioTrack:
      return QStringLiteral("视频没有音轨");
    case kTrackUnreadable:
      return QStringLiteral("无法读取音轨");
    case kReadNotStarted:
      return QStringLiteral("开始读音频失败");
    case kReadFailed:
      return QStringLiteral("读音频失败");
    case kTooShort:
      return QStringLiteral("抽出的音频太短");
    case kBadArguments:
      return QStringLiteral("分析时长须在120秒以内，采样率须为22050");
    default:
      return {};
  }
}

QString BeatAudioExtractor::extractWav(const QString& videoPath, double maxSec, double sampleRate) {
  if (!fs::isFile(videoPath)) fail(kNoFile);
  // The rate must match exactly. NaN fails too: it compares unequal to the rate, and `isfinite`
  // catches it in `maxSec`.
  if (sampleRate != kSampleRate || !std::isfinite(maxSec) || maxSec <= 0 || maxSec > kMaxSeconds) {
    fail(kBadArguments);
  }
  int lastError = 0;
  const QByteArray pcm = decode(videoPath, maxSec, kSampleRate, &lastError);
  // Counted in bytes, two per sample. A very small `maxSec` ends here even on a sound track: 0.04
  // s yields at most 882 samples, 1764 bytes.
  if (pcm.size() < kMinimumBytes) {
    // Nothing usable came out of a damaged track: its decoding error says why.
    if (lastError != 0) throwFfmpegError(lastError);
    fail(kTooShort);
  }
  // A new UUID for each call keeps simultaneous extractions from writing to the same path.
  const QString path = QDir(QDir::tempPath())
                           .filePath(QStringLiteral("vantelo_beats_") +
                                     QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() +
                                     QStringLiteral(".wav"));
  writeWav(pcm, kSampleRate, path);
  return path;
}

}  // namespace vantelo::media
