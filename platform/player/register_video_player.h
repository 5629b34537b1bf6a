#pragma once

#include "player_application_setup.h"

namespace vantelo {

class ChannelRegistry;

// Registration of the video player component linked in directly (the program itself opens it
// from its media module on first use): installs pitch-preserving playback, makes the mpv player
// factory the process's player factory and serves the playback-timing channel on `channels`.
// Call once, on the UI thread, after the application object exists.
void registerVideoPlayerComponents(ChannelRegistry& channels);

}  // namespace vantelo
