#pragma once

// The stage of the practice view: the reference picture in a zoomable view, with the
// preparation countdown, the start feedback panel and the fullscreen corner button above it. It
// draws the published state and reports taps, double taps and zoom focus changes as intents.

#include <QFrame>
#include <QPointer>
#include <optional>

#include "core/ports/media_player_controller.h"

class QLabel;
class QPushButton;

namespace vantelo {

class GhostOverlay;
class PracticeIntents;
struct PracticeState;
class ZoomableVideo;

class PracticeStage : public QFrame {
  Q_OBJECT

 public:
  // `player` gives the picture and takes the mirror and zoom transform; it may be null.
  PracticeStage(PracticeIntents* intents, MediaPlayerController* player, QWidget* parent = nullptr);

  // Fullscreen drawing: no margin, border or rounded corners.
  void setFullscreen(bool fullscreen);
  // The overlays, the mirror state and the picture's aspect ratio and saved focus.
  void refresh(const PracticeState& state);
  // The next refresh applies the mirror and zoom transform again (after the layout was rebuilt).
  void reapply() { _mirrored.reset(); }
  // Takes the player's picture out of the stage (before the stage goes away).
  void detachPicture();
  // A second picture beside the reference (comparison): the reference takes the left half, a
  // thin divider, then `companion` the right half. Null: the reference alone.
  void setCompanion(QWidget* companion);
  QWidget* companion() const { return _companion.data(); }

  ZoomableVideo* zoomable() const { return _zoom; }
  QLabel* countdown() const { return _countdown; }
  QWidget* feedbackPanel() const { return _feedback; }
  QPushButton* cornerButton() const { return _corner; }
  GhostOverlay* ghostOverlay() const { return _ghost; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void place();
  void applyMirror(bool mirrored);
  void applyView(double scale, QPointF focus);

  PracticeIntents* _intents;
  QPointer<MediaPlayerController> _player;
  std::optional<bool> _mirrored;
  ZoomableVideo* _zoom;
  QLabel* _countdown;
  QWidget* _feedback;
  QLabel* _feedbackText;
  QPushButton* _corner;
  GhostOverlay* _ghost;
  bool _fullscreen = false;
  QPointer<QWidget> _companion;
  QWidget* _divider = nullptr;
  double _scale = 1.0;
  QPointF _focus{0.5, 0.5};
};

}  // namespace vantelo
