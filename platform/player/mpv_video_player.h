#pragma once

// The video player component on mpv: one engine (mpv core) per player, a frame source that
// renders its frames from before the file is loaded, and a view created on demand.

#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

#include "core/ports/video_player_component.h"
#include "mpv_frame_source.h"
#include "mpv_player_engine.h"

namespace vantelo {

enum class MpvRenderMode {
  automatic,  // OpenGL on graphics hardware through a shared GL context, else software
  software,
  opengl,
};

struct MpvVideoPlayerOptions {
  MpvEngineOptions engine;
  MpvRenderMode render = MpvRenderMode::automatic;
  // Takes the core of a disposed player for a later one (see MpvPlayerEngine::recycle), with
  // the render context handed on from its frame source when it can be (see
  // MpvFrameSource::handOver; null otherwise, and then to be freed before the core); unset, the
  // core is freed with the player.
  using RecycleEngine = std::function<void(std::unique_ptr<MpvPlayerEngine>, std::unique_ptr<MpvFrameSource>)>;
  RecycleEngine recycleEngine;
};

class MpvVideoPlayer : public VideoPlayerComponent {
  Q_OBJECT

 public:
  MpvVideoPlayer(QString path, VideoViewType viewType, const MpvVideoPlayerOptions& options, QObject* parent = nullptr);
  // On a core that played another file before (recycled, idle), with the render context kept
  // or made on it ahead of this player when there is one (`frames`, attached to that core).
  MpvVideoPlayer(QString path, VideoViewType viewType, const MpvVideoPlayerOptions& options,
                 std::unique_ptr<MpvPlayerEngine> engine, std::unique_ptr<MpvFrameSource> frames = nullptr,
                 QObject* parent = nullptr);
  ~MpvVideoPlayer() override;

  qint64 playerId() const override { return _id; }
  const VideoPlayerValue& value() const override { return _value; }

  QCoro::Task<void> initialize() override;
  QCoro::Task<std::optional<std::chrono::microseconds>> livePosition() override;
  QCoro::Task<std::optional<std::chrono::microseconds>> heardPosition() override;
  StartSoundShift startSoundShift() const override;
  QCoro::Task<void> play() override;
  QCoro::Task<void> pause() override;
  QCoro::Task<void> seekTo(std::chrono::microseconds position) override;
  QCoro::Task<void> setPlaybackSpeed(double rate) override;
  QCoro::Task<void> setVolume(double volume) override;
  QCoro::Task<void> setLooping(bool looping) override;
  QCoro::Task<void> setSeamlessLoop(std::optional<SeamlessLoop> loop) override;
  bool keepsSeamlessLoops() const override { return true; }
  QCoro::Task<void> dispose() override;

  QWidget* view() override;
  void setStageTransform(const VideoStageTransform& transform) override;
  // Another mpv player's frames over this one's, drawn by this player's view.
  void setOverlay(VideoPlayerComponent* overlay, const VideoOverlayStyle& style) override;
  // Off, the core is paused (nothing is decoded) and the player keeps time by itself: play,
  // pause, seek and speed move a clock of its own, reported as its value; on again, the core
  // is put at that clock's position (an exact seek) and plays on if the clock runs.
  QCoro::Task<void> setVideoEnabled(bool enabled) override;
  bool videoEnabled() const { return !_parked; }
  void setExpectedViewSize(QSize devicePixels) override;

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
  void _applyOverlay();
  // The clock kept while the video is off.
  std::chrono::microseconds _parkedPosition() const;
  void _rebaseParked();
  void _parkedTick();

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
  // Frames handed to the view ahead of their time while the player keeps a loop.
  bool _loopHeadStart = false;
  // The speed and looping the core plays with (as it starts and as a kept core is reset).
  double _rate = 1.0;
  // The rate when the audio filters were last reset (the load, the last seek).
  double _rateAtReset = 1.0;
  bool _looping = false;
  // Loaded, standing on the first frame, neither played nor moved since.
  bool _atLoadedStart = false;
  // The volume set before the file is loaded: sent ahead of the load (mpv handles requests in
  // order) and its reply checked once the load is under way, not waited for a round trip.
  MpvPlayerEngine::WaiterPtr _volumeBeforeLoad;
  bool _loadSent = false;
  MpvVideoPlayerOptions::RecycleEngine _recycleEngine;
  // The overlay drawn by this player's view.
  QPointer<MpvFrameSource> _overlaySource;
  VideoOverlayStyle _overlayStyle;
  // Video off: the position at the last change of the clock, and the time since then.
  bool _parked = false;
  bool _parkedPlaying = false;
  std::chrono::microseconds _parkedAt{0};
  QElapsedTimer _parkedSince;
  QTimer _parkedTicks;
};

// A render context on `engine`'s core, rendering as `mode` asks (OpenGL falls back to software);
// null when none can be made.
std::unique_ptr<MpvFrameSource> makeMpvFrameSource(MpvPlayerEngine& engine, MpvRenderMode mode);

// Whether players in automatic render mode render in software: rendering goes through OpenGL
// only with a shared GL context, a platform other than "offscreen" and graphics hardware behind
// OpenGL (not a software rasterizer). VANTELO_PLAYER_RENDER=software or =opengl forces either.
bool mpvPrefersSoftwareRendering();

}  // namespace vantelo
