#pragma once

#include "core/ports/media_player_factory.h"
#include "mpv_video_player.h"

namespace vantelo {

// Creates mpv players. Pitch preservation follows installPitchPreservingPlayback() at the
// moment each player is created.
class MpvVideoPlayerFactory : public VideoPlayerComponentFactory {
 public:
  explicit MpvVideoPlayerFactory(MpvVideoPlayerOptions options = {}) : _options(std::move(options)) {}
  std::unique_ptr<VideoPlayerComponent> create(const QString& path, VideoViewType viewType) override;

 private:
  MpvVideoPlayerOptions _options;
};

}  // namespace vantelo
