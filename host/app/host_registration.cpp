#include "app/host_registration.h"

#include <chrono>
#include <memory>

#include "beat_cues/beat_cue_bridge.h"
#include "core/channel/channel_registry.h"
#include "keys/practice_key_monitor.h"
#include "media/local_files_bridge.h"
#include "media/media_channels.h"
#include "media_module/lazy_media_components.h"
#include "playback_timing_component.h"

namespace vantelo {

namespace {
// Late enough to stay out of the first frames of the library screen, early enough that a
// dancer's first practice screen or import usually finds the module open.
constexpr std::chrono::milliseconds kMediaPreloadDelay{1500};
}  // namespace

std::unique_ptr<LazyMediaComponents> registerMediaComponents(ChannelRegistry& channels) {
  auto media = std::make_unique<LazyMediaComponents>(
      std::make_shared<MediaModuleLoader>(MediaModuleLoader::besideProgram()));
  registerPlaybackTimingComponent(channels);
  media->preloadAfter(kMediaPreloadDelay);
  return media;
}

void registerHostChannels(ChannelRegistry& channels, QWidget* window, std::shared_ptr<FileDialogPort> dialogs,
                          const LazyMediaComponents& media) {
  media::registerLocalFilesChannel(channels, window, std::move(dialogs));
  channels.setHandler(media::kBeatsChannel, lazyBeatsHandler(media.loader()));
  host::registerBeatCueBridge(channels);
  channels.setHandler(media::kThumbnailsChannel, lazyThumbnailsHandler(media.loader()));
  registerPracticeKeyMonitor(channels);
}

}  // namespace vantelo
