/*
 * Answers the two calls of the beats channel: one returns a video's sound envelope, the other the
 * path of an extracted WAV file. Both check that a video path was given, run the blocking
 * extraction on a worker and await it. Failures of the extraction reach the caller as
 * `extract_failed` with a readable text, while arguments refused here give `bad_args`.
 */
#include "core/async/worker.h"
#include "core/channel/channel_registry.h"
#include "core/errors.h"
#include "media/audio_envelope_extractor.h"
#include "media/beat_audio_extractor.h"
#include "media/channel_arguments.h"
#include "media/media_channels.h"
#include "media/media_error.h"

namespace vantelo::media {

namespace {

// The timeline's sound envelope of a whole video, decoded on a worker.
QCoro::Task<QVariant> extractEnvelope(QVariant arguments) {
  const std::optional<QVariantMap> map = argumentMap(arguments);
  // Without a map there is no path either, so the check below also guards each later `*map`.
  const std::optional<QString> videoPath = map ? textArgument(*map, QStringLiteral("videoPath")) : std::nullopt;
  if (!videoPath) throw PlatformException(QStringLiteral("bad_args"), QStringLiteral("videoPath required"));
  const double buckets =
      numberArgument(*map, QStringLiteral("buckets")).value_or(AudioEnvelopeExtractor::kDefaultBuckets);
  // Written as a negated range so that NaN is refused as well. It also keeps the `int` conversion
  // below in range; a fraction is cut off, 4.7 becoming 4.
  if (!(buckets >= 1 && buckets <= AudioEnvelopeExtractor::kMaxBuckets)) {
    throw PlatformException(QStringLiteral("bad_args"), QStringLiteral("buckets out of range"));
  }
  AudioEnvelopeExtractor::Envelope envelope;
  std::optional<QString> failure;
  try {
    // The path is captured by value, so the worker has its own copy.
    auto extract = [videoPath = *videoPath, count = int(buckets)] {
      return AudioEnvelopeExtractor::extract(videoPath, count);
    };
    envelope = co_await runOnWorker(std::move(extract));
  } catch (const MediaError& error) {
    // The handlers only keep the text; the one throw after them turns either kind of error into
    // the channel's exception.
    failure = error.message();
  } catch (const std::exception& error) {
    failure = errorText(error);
  }
  if (failure) throw PlatformException(QStringLiteral("extract_failed"), *failure);
  // The pairs as little-endian 16-bit integers, one copy.
  QByteArray peaks(envelope.peaks.size() * 2, Qt::Uninitialized);
  for (qsizetype i = 0; i < envelope.peaks.size(); ++i) {
    // Going through the unsigned type keeps the bit pattern, and the shifts fix the byte order on
    // any machine: -2 becomes 0xFFFE, stored as FE FF.
    const quint16 v = quint16(envelope.peaks[i]);
    peaks[2 * i] = char(v & 0xff);
    peaks[2 * i + 1] = char(v >> 8);
  }
  QVariantMap reply;
  reply.insert(QStringLiteral("durationMs"), envelope.durationMs);
  reply.insert(QStringLiteral("peaks"), peaks);
  co_return reply;
}

}  // namespace

QCoro::Task<QVariant> handleBeatsCall(QString method, QVariant arguments) {
  if (method == QStringLiteral("extractEnvelope")) {
    QCoro::Task<QVariant> envelope = extractEnvelope(std::move(arguments));
    co_return co_await std::move(envelope);
  }
  // This must throw for every other name, or an unknown method would run on as a WAV extraction.
  if (method != QStringLiteral("extractWav")) throwNotImplemented(kBeatsChannel, method);
  const std::optional<QVariantMap> map = argumentMap(arguments);
  const std::optional<QString> videoPath = map ? textArgument(*map, QStringLiteral("videoPath")) : std::nullopt;
  if (!videoPath) throw PlatformException(QStringLiteral("bad_args"), QStringLiteral("videoPath required"));
  // Length and rate are not range-checked here. The extractor refuses bad values itself, so they
  // come back as `extract_failed`, unlike a bad bucket count, which gives `bad_args`.
  const double maxSec = numberArgument(*map, QStringLiteral("maxSec")).value_or(BeatAudioExtractor::kMaxSeconds);
  const double sampleRate = numberArgument(*map, QStringLiteral("sampleRate")).value_or(BeatAudioExtractor::kSampleRate);

  QString path;
  std::optional<QString> failure;
  try {
    auto extract = [videoPath = *videoPath, maxSec, sampleRate] {
      return BeatAudioExtractor::extractWav(videoPath, maxSec, sampleRate);
    };
    path = co_await runOnWorker(std::move(extract));
  } catch (const MediaError& error) {
    failure = error.message();
  } catch (const std::exception& error) {
    failure = errorText(error);
  }
  if (failure) throw PlatformException(QStringLiteral("extract_failed"), *failure);
  // The reply is only the path; the file stays on disk for the receiver to delete.
  co_return path;
}

void registerBeatsChannel(ChannelRegistry& registry) { registry.setHandler(kBeatsChannel, &handleBeatsCall); }

}  // namespace vantelo::media
