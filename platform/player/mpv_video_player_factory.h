#pragma once

#include "core/ports/media_player_factory.h"
#include "mpv_video_player.h"

namespace vantelo {

// Creates mpv players. Pitch preservation follows installPitchPreservingPlayback() at the
// moment each player is created.
// The core of a disposed player is kept (one at a time) and the next player is made on it: a
// core that has loaded a file before loads the next one several times faster than a new core
// loads its first. The render context goes with it when it can be handed on (software
// rendering): set up for the size it rendered at, the next file's first frame at that size
// costs no new scaler set-up (4–6 ms), and the last file's picture it still holds is never
// shown. Otherwise, once the kept core is idle, a new render context is made on it, so that
// the next open does not spend the 3–5 ms that costs.
class MpvVideoPlayerFactory : public VideoPlayerComponentFactory {
 public:
  explicit MpvVideoPlayerFactory(MpvVideoPlayerOptions options = {}) : _options(std::move(options)) {}
  std::unique_ptr<VideoPlayerComponent> create(const QString& path, VideoViewType viewType) override;
  // For tests: whether a kept core waits for the next player.
  bool hasSpareCore() const { return bool(_spare->engine); }
  // For tests: whether a render context is ready on the kept core.
  bool hasSpareRenderer() const { return bool(_spare->frames); }

 private:
  MpvVideoPlayerOptions _options;
  // The kept core, and the render context handed on with it or made on it once it has unloaded
  // its file (freed before the core).
  struct Spare {
    ~Spare() { frames.reset(); }
    std::unique_ptr<MpvPlayerEngine> engine;
    std::unique_ptr<MpvFrameSource> frames;
  };
  std::shared_ptr<Spare> _spare = std::make_shared<Spare>();
};

}  // namespace vantelo
