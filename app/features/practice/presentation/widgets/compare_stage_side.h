#pragma once

// The right half of the stage in comparison mode: the second player's picture in a zoomable view
// (tap and double tap as on the reference; its zoom is not saved), or, without a second player,
// the placeholder that offers choosing a video to compare with.

#include <QPointer>
#include <QWidget>

#include "core/ports/media_player_controller.h"
#include "features/comparison/zoomable_video.h"

class QLabel;
class QPushButton;

namespace vantelo {

class PracticeIntents;
class PracticeStage;
struct PracticeState;

class CompareStageSide : public QWidget {
  Q_OBJECT

 public:
  explicit CompareStageSide(PracticeIntents* intents, QWidget* parent = nullptr);
  ~CompareStageSide() override;

  void refresh(const PracticeState& state);
  // Takes the second player's picture out (before the side goes away); the player owns it.
  void detachPicture();

  MediaPlayerController* shownPlayer() const { return _player.data(); }
  QWidget* placeholder() const { return _placeholder; }
  QPushButton* chooseButton() const { return _choose; }
  QPushButton* historyButton() const { return _history; }
  ZoomableVideo* zoomable() const { return _zoom; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void showPlayer(MediaPlayerController* player, bool mirrored);
  void applyView(double scale, QPointF focus);

  PracticeIntents* _intents;
  QPointer<MediaPlayerController> _player;
  QPointer<ZoomableVideo> _zoom;
  bool _mirrored = false;
  double _scale = 1.0;
  QPointF _focus{0.5, 0.5};
  QWidget* _placeholder;
  QPushButton* _choose;
  QPushButton* _history;
};

// Puts the right half into `stage` in comparison mode (and takes it out in the other modes).
void refreshCompareStage(PracticeStage* stage, PracticeIntents* intents, const PracticeState& state);
void detachCompareStagePicture(PracticeStage* stage);

}  // namespace vantelo
