#include "app/host_registration.h"

#include <memory>

#include "core/channel/channel_registry.h"
#include "beat_cues/beat_cue_bridge.h"
#include "keys/practice_key_monitor.h"
#include "media/local_files_bridge.h"
#include "media/media_channels.h"
#include "register_video_player.h"

namespace vantelo {

void registerMediaComponents(ChannelRegistry& channels) {
  // Every player of the process keeps its pitch at changed speeds; the playback-timing channel
  // is served beside it.
  registerVideoPlayerComponents(channels);
}

void registerHostChannels(ChannelRegistry& channels, QWidget* window, std::shared_ptr<FileDialogPort> dialogs) {
  media::registerLocalFilesChannel(channels, window, std::move(dialogs));
  media::registerBeatsChannel(channels);
  host::registerBeatCueBridge(channels);
  media::registerThumbnailsChannel(channels);
  registerPracticeKeyMonitor(channels);
}

}  // namespace vantelo
