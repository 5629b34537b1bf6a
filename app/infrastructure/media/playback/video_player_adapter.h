#pragma once

// VideoPlayerAdapter: the application's player (MediaPlayerController) over one platform player
// component. It adds what the component does not give directly: an open that checks the file
// first and reports failures in the user's language, a remembered speed and mute state that
// survive a re-open, a change notification on every playback tick, the registration of each
// opened player on the playback-timing channel, and a ready-made view with mirroring and the
// error and loading panels.

#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

#include "core/ports/media_player_controller.h"
#include "core/ports/video_player_component.h"

namespace vantelo {

class ChannelRegistry;
class VideoPlayerComponentFactory;
class VideoStageView;

// The channel of the native playback-timing component and the method the adapter sends on it.
inline constexpr const char* kPlaybackTimingChannel = "vantelo/apple_playback_timing";
inline constexpr const char* kConfigureLocalPlaybackMethod = "configureLocalPlayback";

class VideoPlayerAdapter : public MediaPlayerController {
  Q_OBJECT

 public:
  // `components` null: the factory registered with setVideoPlayerComponentFactory at open time.
  // `channels` carries the playback-timing channel; it must outlive the adapter.
  VideoPlayerAdapter(std::optional<bool> preferPlatformView, VideoPlayerComponentFactory* components,
                     ChannelRegistry* channels, QObject* parent = nullptr);
  ~VideoPlayerAdapter() override;

  std::optional<bool> preferPlatformView() const { return _preferPlatformView; }
  VideoViewType viewType() const;

  std::chrono::microseconds position() const override;
  std::chrono::microseconds duration() const override;
  bool isPlaying() const override;
  bool isInitialized() const override;
  double speed() const override { return _speed; }
  bool isMuted() const override { return _muted; }
  std::optional<QString> lastError() const override;
  std::optional<double> sourceAspectRatio() const override;
  std::optional<double> frameRate() const override;
  bool isReleased() const { return _released; }

  QCoro::Task<void> open(QString path) override;
  QCoro::Task<void> play() override;
  QCoro::Task<void> pause() override;
  QCoro::Task<void> seek(std::chrono::microseconds position) override;
  QCoro::Task<void> setSpeed(double rate) override;
  QCoro::Task<void> setMuted(bool muted) override;
  QCoro::Task<std::chrono::microseconds> samplePosition() override;
  QCoro::Task<std::chrono::microseconds> sampleHeardPosition() override;
  StartSoundShift startSoundShift() const override { return _player ? _player->startSoundShift() : StartSoundShift{}; }
  QCoro::Task<std::chrono::microseconds> capturePausedPosition() override;
  void cancelPendingOpen() override;
  QCoro::Task<void> release() override;
  QCoro::Task<void> setSeamlessLoop(std::optional<SeamlessLoop> loop) override;
  bool keepsSeamlessLoops() const override { return _player && _player->keepsSeamlessLoops(); }

  QWidget* originalView(bool mirrored) override;
  void setStageTransform(const VideoStageTransform& transform) override;
  // The overlay must be another adapter (its component draws into this one's view).
  void setOverlay(MediaPlayerController* overlay, const VideoOverlayStyle& style) override;
  void setVideoEnabled(bool enabled) override;
  bool videoEnabled() const override { return _videoEnabled; }

  // The component of the open player (tests and the stage); null with no player.
  VideoPlayerComponent* component() const { return _player.get(); }

 private:
  QCoro::Task<void> _disposePlayer();
  // The stage transform with the crop the view shows, as the player is to draw it.
  VideoStageTransform _playerTransform() const;
  QCoro::Task<void> _configureTiming(qint64 playerId);
  void _notify();
  void _failOpen(const QString& message);
  // Hands the overlay's current component to this adapter's player when either changed.
  void _applyOverlay();

  std::optional<bool> _preferPlatformView;
  VideoPlayerComponentFactory* _components;
  ChannelRegistry* _channels;
  std::unique_ptr<VideoPlayerComponent> _player;
  double _speed = 1.0;
  bool _muted = true;
  bool _released = false;
  std::optional<QString> _openError;
  quint64 _speedGeneration = 0;
  quint64 _openGeneration = 0;
  // The loop the player keeps by itself; given to every player this adapter opens.
  std::optional<SeamlessLoop> _seamlessLoop;
  VideoStageTransform _transform;
  QPointer<VideoStageView> _view;
  bool _videoEnabled = true;
  QPointer<VideoPlayerAdapter> _overlay;
  VideoOverlayStyle _overlayStyle;
  QMetaObject::Connection _overlayChanged;
  // What the player was last given (guarded: a new component at a freed one's address counts
  // as new).
  bool _overlayApplied = false;
  QPointer<VideoPlayerComponent> _appliedPlayer;
  QPointer<VideoPlayerComponent> _appliedOverlay;
};

}  // namespace vantelo
