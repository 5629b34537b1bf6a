/*
 * Builds the playback adapters, passing each one the same component factory and channel registry
 * and varying only the view preference. The create functions return a new adapter owned by the
 * caller, and the factory functions wrap them in a callable.
 */
#include "infrastructure/media/playback/video_player_backends.h"

#include "infrastructure/media/playback/video_player_adapter.h"

namespace vantelo {

std::unique_ptr<MediaPlayerController> createVideoPlayerBackend(VideoPlayerBackendContext context) {
  // An empty preference leaves the choice of view to the adapter, where the other two creators fix
  // it with true or false.
  return std::make_unique<VideoPlayerAdapter>(std::nullopt, context.components, context.channels);
}

std::unique_ptr<MediaPlayerController> createCompareVideoPlayerBackend(VideoPlayerBackendContext context) {
  return std::make_unique<VideoPlayerAdapter>(false, context.components, context.channels);
}

std::unique_ptr<MediaPlayerController> createGhostVideoPlayerBackend(VideoPlayerBackendContext context) {
  return std::make_unique<VideoPlayerAdapter>(true, context.components, context.channels);
}

MediaPlayerControllerFactory videoPlayerBackendFactory(VideoPlayerBackendContext context) {
  // The context is copied, but only as two pointers: what they point to must live as long as this
  // callable is used.
  return [context] { return createVideoPlayerBackend(context); };
}

MediaPlayerControllerFactory compareVideoPlayerBackendFactory(VideoPlayerBackendContext context) {
  return [context] { return createCompareVideoPlayerBackend(context); };
}

MediaPlayerControllerFactory ghostVideoPlayerBackendFactory(VideoPlayerBackendContext context) {
  return [context] { return createGhostVideoPlayerBackend(context); };
}

}  // namespace vantelo
