#include "infrastructure/media/probe/channel_video_probe.h"

#include <QVariantMap>

#include "core/channel/method_channel.h"
#include "infrastructure/media/thumbnails/video_thumbnail_service.h"

namespace vantelo {

VideoProbe channelVideoProbe(ChannelRegistry* registry) {
  return [registry](QString path) -> QCoro::Task<void> {
    MethodChannel channel(QString::fromLatin1(VideoThumbnailService::kChannel), registry);
    QVariantMap args;
    args.insert(QStringLiteral("videoPath"), path);
    // Fails with the host's PlatformException ("not_playable" and why) when the file cannot be played.
    co_await channel.invokeMethod(QStringLiteral("probeVideo"), args);
  };
}

}  // namespace vantelo
