/*
 * Hooks a stateless coroutine into the channel registry; it ignores the call's arguments, answers
 * one method with an empty map and throws not-implemented for other names.
 */
#include "playback_timing_component.h"

#include <QVariantMap>

#include "core/channel/channel_registry.h"

namespace vantelo {

namespace {
QCoro::Task<QVariant> answerPlaybackTiming(QString method, QVariant) {
  if (method == QLatin1String("configureLocalPlayback")) co_return QVariantMap{};
  throwNotImplemented(QString::fromLatin1(kPlaybackTimingChannelName), method);
}
}  // namespace

void registerPlaybackTimingComponent(ChannelRegistry& channels) {
  channels.setHandler(QString::fromLatin1(kPlaybackTimingChannelName), &answerPlaybackTiming);
}

}  // namespace vantelo
