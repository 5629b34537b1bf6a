#include "mpv_video_player_factory.h"

#include "pitch_preserving_playback.h"

namespace vantelo {

std::unique_ptr<VideoPlayerComponent> MpvVideoPlayerFactory::create(const QString& path, VideoViewType viewType) {
  MpvVideoPlayerOptions options = _options;
  options.engine.pitchCorrection = pitchPreservingPlaybackInstalled();
  // The kept core is shared with the players' hand-back, which may outlive this factory.
  std::weak_ptr<std::unique_ptr<MpvPlayerEngine>> spare = _spare;
  options.recycleEngine = [spare](std::unique_ptr<MpvPlayerEngine> engine) {
    // One kept core is enough: a further one is freed (with the factory gone, this one too).
    if (const auto slot = spare.lock(); slot && !*slot) *slot = std::move(engine);
  };
  std::unique_ptr<MpvPlayerEngine>& kept = *_spare;
  if (kept && (!kept->isAlive() || kept->pitchCorrection() != options.engine.pitchCorrection)) kept.reset();
  // A kept core still unloading its last file waits for a later player.
  if (kept && kept->idle()) return std::make_unique<MpvVideoPlayer>(path, viewType, options, std::move(kept));
  return std::make_unique<MpvVideoPlayer>(path, viewType, options);
}

}  // namespace vantelo
