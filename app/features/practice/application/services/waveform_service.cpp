/*
 * Returns a video's envelope from the cache or, on a miss, from the host, whose reply is checked
 * and decoded before it is stored. The identity found by the first worker job ties the steps
 * together: the cache is read with it, its absence ends the call, and the store job compares it
 * with a fresh one before writing.
 */
#include "features/practice/application/services/waveform_service.h"

#include <QVariantMap>
#include <QtEndian>
#include <optional>

#include "core/async/worker.h"
#include "core/channel/method_channel.h"
#include "core/errors.h"
#include "core/logging.h"
#include "features/practice/application/services/beat_messages.h"
#include "features/practice/data/waveform_cache.h"

namespace vantelo {

namespace {

struct CacheLookup {
  std::optional<VideoIdentity> video;
  std::optional<AudioEnvelope> envelope;
};

}  // namespace

AudioEnvelope envelopeFromReply(const QVariant& reply) {
  // A reply that cannot be turned into a map gives an empty one here, so nothing fails before the
  // check below throws.
  const QVariantMap map = reply.toMap();
  const QVariant duration = map.value(QStringLiteral("durationMs"));
  const QVariant peaks = map.value(QStringLiteral("peaks"));
  if (reply.typeId() != QMetaType::QVariantMap || !duration.canConvert<qint64>() ||
      peaks.typeId() != QMetaType::QByteArray) {
    throw FormatError(QStringLiteral("waveform reply malformed"));
  }
  const QByteArray bytes = peaks.toByteArray();
  const qsizetype buckets = bytes.size() / 4;
  // A bucket takes 4 bytes, two 16-bit values: 16000 bytes make 4000 buckets and 8000 peak values,
  // while 16002 bytes are refused for the remainder.
  if (bytes.size() % 4 != 0 || buckets < 1 || buckets > WaveformCache::kMaxBuckets || duration.toLongLong() <= 0) {
    throw FormatError(QStringLiteral("waveform reply out of range"));
  }
  AudioEnvelope envelope;
  envelope.durationMs = duration.toLongLong();
  envelope.peaks.resize(buckets * 2);
  for (qsizetype i = 0; i < envelope.peaks.size(); ++i) {
    envelope.peaks[i] = qFromLittleEndian<qint16>(bytes.constData() + 2 * i);
  }
  return envelope;
}

QCoro::Task<AudioEnvelope> loadWaveform(ChannelRegistry* registry, QString libraryRoot, QString videoPath) {
  auto lookup = [root = libraryRoot, path = videoPath] {
    CacheLookup found;
    found.video = WaveformCache::identify(path);
    // No identity leaves both fields empty, which ends the load with a StateError; a cache miss
    // leaves only the envelope empty.
    if (!found.video) return found;
    try {
      found.envelope = WaveformCache(root).read(*found.video);
    } catch (const std::exception& error) {
      // An unreadable cache file is only a miss: the envelope is made again and written over it.
      qCWarning(lcPractice) << "waveform cache unreadable:" << errorText(error);
    }
    return found;
  };
  const CacheLookup found = co_await runOnWorker(std::move(lookup));
  if (!found.video) throw StateError(kBeatVideoNotFound);
  if (found.envelope) co_return *found.envelope;

  QVariantMap args;
  args.insert(QStringLiteral("videoPath"), videoPath);
  args.insert(QStringLiteral("buckets"), kWaveformBuckets);
  const MethodChannel channel(QStringLiteral("vantelo/beats"), registry);
  QCoro::Task<QVariant> call = channel.invokeMethod(QStringLiteral("extractEnvelope"), args);
  const QVariant reply = co_await std::move(call);
  AudioEnvelope envelope = envelopeFromReply(reply);

  auto store = [root = libraryRoot, video = *found.video, envelope] {
    try {
      // The video may have changed while it was decoded: an envelope of the old content must
      // not be filed under the new one.
      if (WaveformCache::identify(video.path) != video) return;
      WaveformCache(root).write(video, envelope);
    } catch (const std::exception& error) {
      qCWarning(lcPractice) << "waveform cache not written:" << errorText(error);
    }
  };
  // Awaited, so the caller gets the envelope only after the write has ended, failed or been
  // skipped.
  co_await runOnWorker(std::move(store));
  co_return envelope;
}

}  // namespace vantelo
