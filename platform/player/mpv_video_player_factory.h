#pragma once

#include "core/ports/media_player_factory.h"
#include "mpv_video_player.h"

namespace vantelo {

// Creates mpv players. Pitch preservation follows installPitchPreservingPlayback() at the
// moment each player is created.
// The core of a disposed player is kept (one at a time) and the next player is made on it: a
// core that has loaded a file before loads the next one several times faster than a new core
// loads its first.
class MpvVideoPlayerFactory : public VideoPlayerComponentFactory {
 public:
  explicit MpvVideoPlayerFactory(MpvVideoPlayerOptions options = {}) : _options(std::move(options)) {}
  std::unique_ptr<VideoPlayerComponent> create(const QString& path, VideoViewType viewType) override;
  // For tests: whether a kept core waits for the next player.
  bool hasSpareCore() const { return bool(*_spare); }

 private:
  MpvVideoPlayerOptions _options;
  std::shared_ptr<std::unique_ptr<MpvPlayerEngine>> _spare = std::make_shared<std::unique_ptr<MpvPlayerEngine>>();
};

}  // namespace vantelo
