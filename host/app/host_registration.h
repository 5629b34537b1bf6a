#pragma once

// The composition root of the host: the platform components the application relies on and then
// the host's channel handlers, in the order of start-up.

#include <memory>

class QWidget;

namespace vantelo {

class ChannelRegistry;
class FileDialogPort;
class LazyMediaComponents;

// The media components: the video player (with pitch-preserving playback, opened from the media
// module on first use or by a preload shortly after start-up) and its playback-timing component.
// The file dialogs are made by the main window itself, since the application is handed them at
// construction; the camera joins with follow recording. The caller keeps the result as long as
// players may be created.
std::unique_ptr<LazyMediaComponents> registerMediaComponents(ChannelRegistry& channels);

// The host's handlers, in this order: vantelo/local_files (with the main window),
// vantelo/beats, vantelo/beat_cues, vantelo/thumbnails, vantelo/keys. `dialogs` shows the save
// dialog of file exports; the beats and thumbnails work comes from `media`'s module.
void registerHostChannels(ChannelRegistry& channels, QWidget* window, std::shared_ptr<FileDialogPort> dialogs,
                          const LazyMediaComponents& media);

}  // namespace vantelo
