#pragma once

// The video player component: one platform player for one local file. The application reaches
// it only through VideoPlayerAdapter; the platform library implements it (mpv) and tests use a
// fake. A component notifies valueChanged() on every change of its value (position ticks,
// duration, playing flag, frame size, errors).
//
// Contract for implementations: every operation is called on the UI thread; an operation that
// fails throws (PlatformException or StateError); dispose() may be called at any time and more
// than once, and after it nothing is notified any more; an operation still in flight when the
// component is deleted fails (StateError) without touching the deleted component.

#include <QObject>
#include <QSize>
#include <QString>
#include <chrono>
#include <optional>
#include <qcoro/qcorotask.h>

#include "core/ports/media_player_controller.h"

class QWidget;

namespace vantelo {

// Which kind of view the component renders into.
enum class VideoViewType {
  platformView,  // a native view of its own
  textureView,   // a picture composited by the toolkit (several players on one stage)
};

// The component's current value.
struct VideoPlayerValue {
  bool isInitialized = false;
  // Set when the file cannot be played (or playback failed).
  std::optional<QString> errorDescription;
  QSize size;  // frame size; empty while unknown
  std::chrono::microseconds position{0};
  std::chrono::microseconds duration{0};
  bool isPlaying = false;
  // True once playback reached the end (the player stays paused on the last frame).
  bool isCompleted = false;
  // Frames per second of the video stream as the file states it; none while unknown.
  std::optional<double> frameRate;

  // Width ÷ height of the frame, 0 while unknown.
  double aspectRatio() const {
    return size.width() > 0 && size.height() > 0 ? double(size.width()) / double(size.height()) : 0.0;
  }
};

class VideoPlayerComponent : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  ~VideoPlayerComponent() override = default;

  // The process-wide integer identifier native code knows this player by.
  virtual qint64 playerId() const = 0;
  virtual const VideoPlayerValue& value() const = 0;

  // Loads the file; completes when it is known whether it can be played (value().isInitialized
  // or value().errorDescription set).
  virtual QCoro::Task<void> initialize() = 0;
  // The live position (a fresh query), or none when the player cannot tell.
  virtual QCoro::Task<std::optional<std::chrono::microseconds>> livePosition() = 0;
  // The position of the sound reaching the speaker now (a fresh query): the live position less
  // what the audio output still holds. Components that cannot tell answer the live position.
  virtual QCoro::Task<std::optional<std::chrono::microseconds>> heardPosition() { return livePosition(); }
  // How a start at the current rate sounds against one at normal speed (see StartSoundShift).
  virtual StartSoundShift startSoundShift() const { return {}; }
  virtual QCoro::Task<void> play() = 0;
  virtual QCoro::Task<void> pause() = 0;
  // Exact (frame-accurate) seek.
  virtual QCoro::Task<void> seekTo(std::chrono::microseconds position) = 0;
  virtual QCoro::Task<void> setPlaybackSpeed(double rate) = 0;
  // From silent (zero) to full (one). May be told before initialize(): the file then plays at it
  // from its first frame (a refusal may then surface from initialize()).
  virtual QCoro::Task<void> setVolume(double volume) = 0;
  virtual QCoro::Task<void> setLooping(bool looping) = 0;
  // The range the player loops over by itself while playing (see MediaPlayerController); none
  // ends it. Components that cannot keep this default.
  virtual QCoro::Task<void> setSeamlessLoop(std::optional<SeamlessLoop> loop) {
    (void)loop;
    co_return;
  }
  // True for components that keep such a loop (the default above does not).
  virtual bool keepsSeamlessLoops() const { return false; }
  // Stops playback and frees the player; the view shows nothing afterwards.
  virtual QCoro::Task<void> dispose() = 0;

  // The view rendering this player's frames; created on first call, owned by the component
  // until reparented. Deleting the component deletes nothing the caller reparented, but the view
  // then stays blank.
  virtual QWidget* view() = 0;
  virtual void setStageTransform(const VideoStageTransform& transform) = 0;
  // Draws the frames of `overlay` (another component of the same platform) over this one's in
  // this view, as MediaPlayerController::setOverlay says; null takes it away. Components that
  // cannot keep this default.
  virtual void setOverlay(VideoPlayerComponent* overlay, const VideoOverlayStyle& style) {
    (void)overlay;
    (void)style;
  }
  // Frames decoded and drawn, or not (MediaPlayerController::setVideoEnabled). Components that
  // cannot keep this default.
  virtual QCoro::Task<void> setVideoEnabled(bool enabled) {
    (void)enabled;
    co_return;
  }
  // The size, in device pixels, the view is about to be shown at (given before it is shown): a
  // component can have its first frame ready at that size. Components that cannot keep this
  // default.
  virtual void setExpectedViewSize(QSize devicePixels) { (void)devicePixels; }

 Q_SIGNALS:
  void valueChanged();
};

}  // namespace vantelo
