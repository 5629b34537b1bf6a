#pragma once

namespace vantelo {

class ChannelRegistry;

// Before the QApplication exists: where players render with OpenGL (a GPU is there, or OpenGL
// is forced), lets them render into textures that all views can show (shared OpenGL contexts).
void prepareVideoPlayerApplication();

// The host's registration of the video player component: installs pitch-preserving playback,
// makes the mpv player factory the process's player factory and serves the playback-timing
// channel on `channels`. Call once, on the UI thread, after the application object exists.
void registerVideoPlayerComponents(ChannelRegistry& channels);

}  // namespace vantelo
