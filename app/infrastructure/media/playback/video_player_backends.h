#pragma once

// The three ways the practice workspace creates its players. They differ only in the kind of
// view the component is asked for.

#include <memory>

#include "core/ports/media_player_factory.h"

namespace vantelo {

class ChannelRegistry;

struct VideoPlayerBackendContext {
  // Null: the factory registered with setVideoPlayerComponentFactory.
  VideoPlayerComponentFactory* components = nullptr;
  ChannelRegistry* channels = nullptr;
};

// The primary reference player (a platform view).
std::unique_ptr<MediaPlayerController> createVideoPlayerBackend(VideoPlayerBackendContext context);
// The secondary player of comparison mode and a compare video being prepared (a texture view).
std::unique_ptr<MediaPlayerController> createCompareVideoPlayerBackend(VideoPlayerBackendContext context);
// The ghost overlay player (a platform view).
std::unique_ptr<MediaPlayerController> createGhostVideoPlayerBackend(VideoPlayerBackendContext context);

// The factories bound to a context, for screens that are given a factory.
MediaPlayerControllerFactory videoPlayerBackendFactory(VideoPlayerBackendContext context);
MediaPlayerControllerFactory compareVideoPlayerBackendFactory(VideoPlayerBackendContext context);
MediaPlayerControllerFactory ghostVideoPlayerBackendFactory(VideoPlayerBackendContext context);

}  // namespace vantelo
