/*
 * Answers the thumbnail channel's calls with coroutines that keep no state between calls. Each
 * call first takes its paths from the arguments and refuses missing ones before any work starts.
 * The file work then runs on a worker while the coroutine waits; a failure there is kept as text
 * and thrown again as a PlatformException whose code names the failed operation.
 */
#include "core/async/worker.h"
#include "core/channel/channel_registry.h"
#include "core/errors.h"
#include "media/channel_arguments.h"
#include "media/media_channels.h"
#include "media/media_error.h"
#include "media/video_file_probe.h"
#include "media/video_thumbnail_bridge.h"

namespace vantelo::media {

namespace {

QCoro::Task<QVariant> probeVideo(QVariant arguments) {
  const std::optional<QVariantMap> map = argumentMap(arguments);
  const std::optional<QString> videoPath = map ? textArgument(*map, QStringLiteral("videoPath")) : std::nullopt;
  if (!videoPath) throw PlatformException(QStringLiteral("bad_args"), QStringLiteral("缺少视频路径"));
  std::optional<QString> failure;
  try {
    auto check = [videoPath = *videoPath] { VideoFileProbe::check(videoPath); };
    co_await runOnWorker(std::move(check));
  } catch (const MediaError& error) {
    // MediaError derives from std::exception, so its handler has to come first; otherwise the
    // general one below would take it and its own message() would go unused.
    failure = error.message();
  } catch (const std::exception& error) {
    failure = errorText(error);
  }
  if (failure) throw PlatformException(QStringLiteral("not_playable"), *failure);
  co_return true;
}

}  // namespace

QCoro::Task<QVariant> handleThumbnailsCall(QString method, QVariant arguments) {
  if (method == QStringLiteral("probeVideo")) co_return co_await probeVideo(std::move(arguments));
  if (method != QStringLiteral("generateThumbnail")) throwNotImplemented(kThumbnailsChannel, method);
  const std::optional<QVariantMap> map = argumentMap(arguments);
  const std::optional<QString> videoPath = map ? textArgument(*map, QStringLiteral("videoPath")) : std::nullopt;
  const std::optional<QString> outputPath = map ? textArgument(*map, QStringLiteral("outputPath")) : std::nullopt;
  if (!videoPath || !outputPath) {
    throw PlatformException(QStringLiteral("bad_args"), QStringLiteral("缺少视频或输出路径"));
  }

  std::optional<QString> failure;
  try {
    // The worker gets its own copies of both paths, so it does not depend on this coroutine's
    // locals, and outputPath stays intact for the reply at the end.
    auto generate = [videoPath = *videoPath, outputPath = *outputPath] {
      VideoThumbnailBridge::generate(videoPath, outputPath);
    };
    co_await runOnWorker(std::move(generate));
  } catch (const MediaError& error) {
    failure = error.message();
  } catch (const std::exception& error) {
    failure = errorText(error);
  }
  if (failure) throw PlatformException(QStringLiteral("thumbnail_failed"), *failure);
  co_return *outputPath;
}

void registerThumbnailsChannel(ChannelRegistry& registry) {
  registry.setHandler(kThumbnailsChannel, &handleThumbnailsCall);
}

}  // namespace vantelo::media
