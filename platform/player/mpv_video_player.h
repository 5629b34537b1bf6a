#pragma once

// The video player component on mpv: one engine (mpv core) per player, a frame source that
// renders its frames from before the file is loaded, and a view created on demand.

#include <QString>
#include <functional>
#include <memory>

#include "core/ports/video_player_component.h"
#include "mpv_player_engine.h"

namespace vantelo {

class MpvFrameSource;

enum class MpvRenderMode {
  automatic,  // OpenGL on graphics hardware through a shared GL context, else software
  software,
  opengl,
};

struct MpvVideoPlayerOptions {
  MpvEngineOptions engine;
  MpvRenderMode render = MpvRenderMode::automatic;
  // Takes the core of a disposed player for a later one (see MpvPlayerEngine::recycle); unset,
  // the core is freed with the player.
  std::function<void(std::unique_ptr<MpvPlayerEngine>)> recycleEngine;
};

class MpvVideoPlayer : public VideoPlayerComponent {
  Q_OBJECT

 public:
  MpvVideoPlayer(QString path, VideoViewType viewType, const MpvVideoPlayerOptions& options, QObject* parent = nullptr);
  // On a core that played another file before (recycled, idle).
  MpvVideoPlayer(QString path, VideoViewType viewType, const MpvVideoPlayerOptions& options,
                 std::unique_ptr<MpvPlayerEngine> engine, QObject* parent = nullptr);
  ~MpvVideoPlayer() override;

  qint64 playerId() const override { return _id; }
  const VideoPlayerValue& value() const override { return _value; }

  QCoro::Task<void> initialize() override;
  QCoro::Task<std::optional<std::chrono::microseconds>> livePosition() override;
  QCoro::Task<std::optional<std::chrono::microseconds>> heardPosition() override;
  QCoro::Task<void> play() override;
  QCoro::Task<void> pause() override;
  QCoro::Task<void> seekTo(std::chrono::microseconds position) override;
  QCoro::Task<void> setPlaybackSpeed(double rate) override;
  QCoro::Task<void> setVolume(double volume) override;
  QCoro::Task<void> setLooping(bool looping) override;
  QCoro::Task<void> setSeamlessLoop(std::optional<SeamlessLoop> loop) override;
  QCoro::Task<void> dispose() override;

  QWidget* view() override;
  void setStageTransform(const VideoStageTransform& transform) override;

  const QString& path() const { return _path; }
  VideoViewType viewType() const { return _viewType; }
  // For tests and benchmarks: the frame source (null once disposed) and whether it renders in
  // software.
  MpvFrameSource* frameSource() const { return _frames.get(); }
  MpvPlayerEngine* engine() const { return _engine.get(); }
  bool rendersInSoftware() const { return _software; }

 private:
  void _refreshValue();
  // Awaits a request; throws PlatformException(code, mpv's error text) when it failed and
  // StateError when the player was disposed meanwhile.
  QCoro::Task<MpvPlayerEngine::Outcome> _await(MpvPlayerEngine::WaiterPtr waiter, QString code);
  void _reject(const QString& description);
  // While playing with a loop: at the loop's last frame, the exact seek back to its start.
  void _keepLoop();
  QCoro::Task<void> _loopSeek(MpvPlayerEngine::WaiterPtr reply);

  const qint64 _id;
  const QString _path;
  const VideoViewType _viewType;
  // Destroyed in reverse order: the view, then the frame source (freeing the render context),
  // then the engine (the mpv core).
  std::unique_ptr<MpvPlayerEngine> _engine;
  std::unique_ptr<MpvFrameSource> _frames;
  bool _software = true;
  QPointer<QWidget> _view;
  VideoStageTransform _transform;
  VideoPlayerValue _value;
  // The video's rotation tag (degrees clockwise), read once it is loaded.
  int _rotation = 0;
  bool _disposed = false;
  // The loop kept by the player itself; armed once a position inside it was shown, so a player
  // started on its last frame or past its end plays on.
  std::optional<SeamlessLoop> _loop;
  bool _loopArmed = false;
  // Loaded, standing on the first frame, neither played nor moved since.
  bool _atLoadedStart = false;
  std::function<void(std::unique_ptr<MpvPlayerEngine>)> _recycleEngine;
};

// Whether players in automatic render mode render in software: rendering goes through OpenGL
// only with a shared GL context, a platform other than "offscreen" and graphics hardware behind
// OpenGL (not a software rasterizer). VANTELO_PLAYER_RENDER=software or =opengl forces either.
bool mpvPrefersSoftwareRendering();

}  // namespace vantelo
