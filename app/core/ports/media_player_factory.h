#pragma once

// Factories of players.
//
// VideoPlayerComponentFactory is what the platform provides (the host registers its
// implementation with setVideoPlayerComponentFactory at start-up, before any screen exists);
// MediaPlayerControllerFactory is what screens are given to create their players (for the
// practice screen: createVideoPlayerBackend, createCompareVideoPlayerBackend,
// createGhostVideoPlayerBackend, see infrastructure/media/playback/video_player_backends.h).

#include <QString>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

#include "core/ports/media_player_controller.h"
#include "core/ports/video_player_component.h"

namespace vantelo {

class VideoPlayerComponentFactory {
 public:
  virtual ~VideoPlayerComponentFactory() = default;
  // Awaited before each create(): makes the factory able to create players without blocking
  // the calling thread (a factory whose player code is loaded on demand loads it on a worker
  // here). Fails when no player can be made. Nothing to do by default.
  virtual QCoro::Task<void> prepare() { co_return; }
  // A new, uninitialised player for a local file.
  virtual std::unique_ptr<VideoPlayerComponent> create(const QString& path, VideoViewType viewType) = 0;
};

// Process-wide registration of the platform's factory (the host's plug-in registration).
// The factory must outlive every player created through it. Null clears the registration.
void setVideoPlayerComponentFactory(VideoPlayerComponentFactory* factory);
VideoPlayerComponentFactory* videoPlayerComponentFactory();

// Creates one player controller for a screen.
using MediaPlayerControllerFactory = std::function<std::unique_ptr<MediaPlayerController>()>;

}  // namespace vantelo
