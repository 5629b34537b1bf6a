#pragma once

// The application's player interface. Every video the practice workspace shows is played through
// one controller: the reference player, the comparison player, the ghost overlay player and a
// compare video being prepared. It is a change notifier: changed() is emitted whenever the
// playback state changes (on every playback tick while playing).
//
// Times are std::chrono::microseconds; milliseconds convert to them implicitly, so
// `seek(std::chrono::milliseconds(ms))` works, and `std::chrono::duration_cast<milliseconds>`
// gives back the integer milliseconds the rest of the application uses.
//
// All calls come from the UI thread. Asynchronous operations may interleave; callers decide with
// their own tokens which of several overlapping requests still counts.

#include <QColor>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <chrono>
#include <optional>
#include <qcoro/qcorotask.h>

#include "core/ports/start_sound_shift.h"

class QWidget;

namespace vantelo {

// How the stage composites a player's picture: mirrored left to right about its centre, zoomed
// around a focus point and panned, and blended with an opacity and an optional tint (the ghost
// layer). The identity transform shows the plain picture.
struct VideoStageTransform {
  bool mirrored = false;
  // 1.0 shows the whole picture; 2.0 shows half its width and height.
  double zoom = 1.0;
  // Pan in picture fractions: the picture point shown at the view's centre, (0.5, 0.5) = centre.
  QPointF focus{0.5, 0.5};
  // 1.0 opaque; lower values let what is below show through.
  double opacity = 1.0;
  // Colour laid over the picture (its alpha is the strength); invalid = no tint.
  QColor tint;
  // The part of the picture the video view shows, in picture fractions of the unmirrored
  // picture. The adapter sets it from its view's layout (which places the video view over the
  // part of the stage the zoomed picture covers); empty = 1/zoom of each side around `focus`.
  QRectF crop;

  bool operator==(const VideoStageTransform&) const = default;
};

// How a second player's picture is laid over a player's own (the ghost layer): its frames are
// fitted inside the picture (centred, aspect kept), zoomed, panned and mirrored with it, tinted
// with `tint` (its alpha is the strength; invalid = none) and the tinted layer shown at
// `opacity` over the picture.
struct VideoOverlayStyle {
  double opacity = 1.0;
  QColor tint;

  bool operator==(const VideoOverlayStyle&) const = default;
};

// A range the player loops over by itself while it plays: at `end` it returns to `start` (an
// exact seek) without waiting for its caller.
struct SeamlessLoop {
  std::chrono::microseconds start{0};
  std::chrono::microseconds end{0};

  bool operator==(const SeamlessLoop&) const = default;
};

class MediaPlayerController : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  ~MediaPlayerController() override = default;

  // --- Queries (synchronous; safe with no player open) ---
  // Last reported position; zero with no player.
  virtual std::chrono::microseconds position() const = 0;
  // Reported duration; zero with no player or while unknown.
  virtual std::chrono::microseconds duration() const = 0;
  virtual bool isPlaying() const = 0;
  virtual bool isInitialized() const = 0;
  // The last requested playback rate (1.0 = normal); kept across opens.
  virtual double speed() const = 0;
  // The last requested mute state; a new controller starts muted.
  virtual bool isMuted() const = 0;
  // The open error if set, else the player's error description, else none.
  virtual std::optional<QString> lastError() const = 0;
  // Width ÷ height of the frame when both are known and greater than zero.
  virtual std::optional<double> sourceAspectRatio() const = 0;
  // Frames per second of the video stream as the player reports it; none while unknown.
  // (Frame stepping uses it; players that cannot tell keep this default.)
  virtual std::optional<double> frameRate() const { return std::nullopt; }

  // --- Operations ---
  // Opens a local file; completes when the player is ready at position 0. Fails with StateError
  // (missing or empty file), VideoSourceRejected (the player cannot play the file) or the error
  // of a later step; the failure's text is also kept as lastError().
  virtual QCoro::Task<void> open(QString path) = 0;
  virtual QCoro::Task<void> play() = 0;
  virtual QCoro::Task<void> pause() = 0;
  // Exact seek; the next tick reports the new position.
  virtual QCoro::Task<void> seek(std::chrono::microseconds position) = 0;
  virtual QCoro::Task<void> setSpeed(double rate) = 0;
  virtual QCoro::Task<void> setMuted(bool muted) = 0;
  // The live position from the player (a fresh query, not the last report), else position().
  virtual QCoro::Task<std::chrono::microseconds> samplePosition() = 0;
  // The position whose sound reaches the speaker now (a fresh query); players that cannot tell
  // answer samplePosition(). What follows the music by ear (the click cues) times itself on it.
  virtual QCoro::Task<std::chrono::microseconds> sampleHeardPosition() { return samplePosition(); }
  // How a start at the current speed sounds against one at normal speed (none for most players).
  virtual StartSoundShift startSoundShift() const { return {}; }
  // The position a synchronised start begins from.
  virtual QCoro::Task<std::chrono::microseconds> capturePausedPosition() = 0;
  // Makes an open that is still in flight count as superseded.
  virtual void cancelPendingOpen() = 0;
  // Ends the controller: disposes the player and silences notifications. A later open revives it.
  virtual QCoro::Task<void> release() = 0;
  // While it plays, the player returns from the loop's end to its start by itself, the moment
  // the end is reached, with picture and sound together; none ends that. It never wraps while
  // paused, nor when it plays from past the end. Kept across opens. Players that cannot leave
  // this default: their caller returns at the end itself.
  virtual QCoro::Task<void> setSeamlessLoop(std::optional<SeamlessLoop> loop) {
    (void)loop;
    co_return;
  }
  // True when setSeamlessLoop() really makes this player return by itself (else its caller
  // makes every return, and may start it on the loop's last frame).
  virtual bool keepsSeamlessLoops() const { return false; }

  // --- View ---
  // The video view for the stage: an error panel while lastError() is set, the picture once a
  // player is open and initialised, else a loading panel. The same widget is returned on every
  // call (its identity survives re-layouts); the controller owns it until the caller reparents
  // it, and it follows the controller's state by itself.
  virtual QWidget* originalView(bool mirrored) = 0;
  // Zoom, pan, opacity and tint of the picture (mirroring is set by originalView too).
  virtual void setStageTransform(const VideoStageTransform& transform) = 0;
  // Draws `overlay`'s frames over this player's picture, inside this player's own view (two
  // video views stacked as widgets do not blend); null takes the overlay away. The overlay
  // player's own view need not be shown. Players that cannot draw one keep this default.
  virtual void setOverlay(MediaPlayerController* overlay, const VideoOverlayStyle& style) {
    (void)overlay;
    (void)style;
  }
  // Whether the player decodes and draws its frames. A player whose picture is shown nowhere
  // turns this off: it still plays, pauses, seeks and changes speed, and reports its position,
  // but decodes no frame; turned on again it shows the frame of its position. Kept across
  // opens. Players that cannot leave this default.
  virtual void setVideoEnabled(bool enabled) { (void)enabled; }
  virtual bool videoEnabled() const { return true; }

 Q_SIGNALS:
  void changed();
};

}  // namespace vantelo
