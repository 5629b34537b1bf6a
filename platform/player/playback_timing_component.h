#pragma once

#include <QString>

namespace vantelo {

class ChannelRegistry;

// The channel of the playback-timing component beside the player.
inline constexpr const char* kPlaybackTimingChannelName = "vantelo/apple_playback_timing";

// Serves the playback-timing channel: `configureLocalPlayback` is answered with an empty map for
// every player (mpv needs no per-player timing set-up); other methods are not implemented.
void registerPlaybackTimingComponent(ChannelRegistry& channels);

}  // namespace vantelo
