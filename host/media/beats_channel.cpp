#include "core/async/worker.h"
#include "core/channel/channel_registry.h"
#include "core/errors.h"
#include "media/beat_audio_extractor.h"
#include "media/channel_arguments.h"
#include "media/media_channels.h"
#include "media/media_error.h"

namespace vantelo::media {

QCoro::Task<QVariant> handleBeatsCall(QString method, QVariant arguments) {
  if (method != QStringLiteral("extractWav")) throwNotImplemented(kBeatsChannel, method);
  const std::optional<QVariantMap> map = argumentMap(arguments);
  const std::optional<QString> videoPath = map ? textArgument(*map, QStringLiteral("videoPath")) : std::nullopt;
  if (!videoPath) throw PlatformException(QStringLiteral("bad_args"), QStringLiteral("videoPath required"));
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
  co_return path;
}

void registerBeatsChannel(ChannelRegistry& registry) { registry.setHandler(kBeatsChannel, &handleBeatsCall); }

}  // namespace vantelo::media
