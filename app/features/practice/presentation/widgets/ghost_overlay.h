#pragma once

// The ghost layer over the reference picture in solo and follow mode. The ghost player's frames
// are drawn by the reference player's own view (two video views stacked as widgets would not
// blend), fitted inside the reference picture and zoomed, panned and mirrored with it; above
// it, in the stage's top-left corner, the label "实验叠影". While the ghost is on but not drawn
// (comparison mode) its player decodes no frames and only keeps step.

#include <QObject>
#include <QPointer>

#include "core/ports/media_player_controller.h"

class QLabel;
class QWidget;

namespace vantelo {

struct PracticeGhostState;

class GhostOverlay : public QObject {
  Q_OBJECT

 public:
  // The label is a child of `stage` (the practice stage); it takes no pointer input.
  explicit GhostOverlay(QWidget* stage);

  // The published ghost state onto the reference player, the ghost player and the label.
  void refresh(const PracticeGhostState& ghost, MediaPlayerController* reference);
  // The label's place in the stage's corner, above the picture.
  void place();

  QLabel* label() const { return _label; }
  static VideoOverlayStyle style();

 private:
  QLabel* _label;
  QPointer<MediaPlayerController> _reference;
  QPointer<MediaPlayerController> _ghost;
  bool _drawn = false;
};

}  // namespace vantelo
