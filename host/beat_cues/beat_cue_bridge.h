#pragma once

// Serves the beat-cue engine on the channel "vantelo/beat_cues": "activate", "schedule",
// "stop" and "status", each with a non-empty string "owner".

#include <QPointer>

namespace vantelo {
class ChannelRegistry;
}

namespace vantelo::host {

class BeatCueEngine;

// Creates the process's one engine on the default audio output (owned by the application
// object) and registers its handler.
void registerBeatCueBridge(ChannelRegistry& registry);
// Registers the handler for a given engine (tests, other outputs).
void registerBeatCueBridge(ChannelRegistry& registry, BeatCueEngine* engine);

}  // namespace vantelo::host
