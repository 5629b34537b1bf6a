#include "register_video_player.h"

#include <clocale>

#include "core/ports/media_player_factory.h"
#include "mpv_video_player_factory.h"
#include "pitch_preserving_playback.h"
#include "playback_timing_component.h"

namespace vantelo {

void registerVideoPlayerComponents(ChannelRegistry& channels) {
  // The application object resets the numeric locale from the environment; libmpv needs "C".
  std::setlocale(LC_NUMERIC, "C");
  installPitchPreservingPlayback();
  static MpvVideoPlayerFactory factory;  // lives as long as the process, like every player
  setVideoPlayerComponentFactory(&factory);
  registerPlaybackTimingComponent(channels);
}

}  // namespace vantelo
