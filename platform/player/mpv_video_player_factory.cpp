#include "mpv_video_player_factory.h"

#include <QCoreApplication>

#include "pitch_preserving_playback.h"

namespace vantelo {

std::unique_ptr<VideoPlayerComponent> MpvVideoPlayerFactory::create(const QString& path, VideoViewType viewType) {
  MpvVideoPlayerOptions options = _options;
  options.engine.pitchCorrection = pitchPreservingPlaybackInstalled();
  // The kept core is shared with the players' hand-back, which may outlive this factory.
  std::weak_ptr<Spare> spare = _spare;
  const MpvRenderMode mode = options.render;
  options.recycleEngine = [spare, mode](std::unique_ptr<MpvPlayerEngine> engine,
                                        std::unique_ptr<MpvFrameSource> frames) {
    // One kept core is enough: a further one is freed (with the factory gone, this one too),
    // its render context first.
    const auto slot = spare.lock();
    if (!slot || slot->engine) {
      frames.reset();
      return;
    }
    slot->engine = std::move(engine);
    slot->frames = std::move(frames);
    MpvPlayerEngine* core = slot->engine.get();
    // Without a context handed on, one is made once the core has unloaded its file.
    QObject::connect(core, &MpvPlayerEngine::stateChanged, core, [spare, core, mode] {
      const auto slot = spare.lock();
      if (!slot || slot->engine.get() != core || slot->frames || !core->idle()) return;
      slot->frames = makeMpvFrameSource(*core, mode);
    });
    // An OpenGL render context must go while the application (and its platform) still exists;
    // the factory may live until the process ends.
    if (QCoreApplication* app = QCoreApplication::instance()) {
      QObject::connect(app, &QCoreApplication::aboutToQuit, core, [spare, core] {
        if (const auto slot = spare.lock(); slot && slot->engine.get() == core) slot->frames.reset();
      });
    }
  };
  Spare& kept = *_spare;
  if (kept.engine && (!kept.engine->isAlive() || kept.engine->pitchCorrection() != options.engine.pitchCorrection)) {
    kept.frames.reset();
    kept.engine.reset();
  }
  // A kept core still unloading its last file waits for a later player.
  if (kept.engine && kept.engine->idle()) {
    QObject::disconnect(kept.engine.get(), &MpvPlayerEngine::stateChanged, kept.engine.get(), nullptr);
    if (QCoreApplication* app = QCoreApplication::instance())
      QObject::disconnect(app, &QCoreApplication::aboutToQuit, kept.engine.get(), nullptr);
    // Declared in this order so that, were the player not made, the render context goes first.
    std::unique_ptr<MpvPlayerEngine> engine = std::move(kept.engine);
    std::unique_ptr<MpvFrameSource> frames = std::move(kept.frames);
    return std::make_unique<MpvVideoPlayer>(path, viewType, options, std::move(engine), std::move(frames));
  }
  return std::make_unique<MpvVideoPlayer>(path, viewType, options);
}

}  // namespace vantelo
