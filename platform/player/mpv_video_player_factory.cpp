#include "mpv_video_player_factory.h"

#include "pitch_preserving_playback.h"

namespace vantelo {

std::unique_ptr<VideoPlayerComponent> MpvVideoPlayerFactory::create(const QString& path, VideoViewType viewType) {
  MpvVideoPlayerOptions options = _options;
  options.engine.pitchCorrection = pitchPreservingPlaybackInstalled();
  return std::make_unique<MpvVideoPlayer>(path, viewType, options);
}

}  // namespace vantelo
