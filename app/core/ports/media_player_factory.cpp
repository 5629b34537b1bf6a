#include "core/ports/media_player_factory.h"

namespace vantelo {

namespace {
// Set once by the host before any screen exists; read on the UI thread only.
VideoPlayerComponentFactory* registeredFactory = nullptr;
}  // namespace

void setVideoPlayerComponentFactory(VideoPlayerComponentFactory* factory) { registeredFactory = factory; }

VideoPlayerComponentFactory* videoPlayerComponentFactory() { return registeredFactory; }

}  // namespace vantelo
