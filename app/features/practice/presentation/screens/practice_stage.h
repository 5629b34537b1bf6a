#pragma once

// The stage of the practice screen: the reference picture in a zoomable view, with the
// preparation countdown, the start feedback panel and the fullscreen corner button above it.

#include <QFrame>
#include <QPointer>

class QLabel;
class QPushButton;

namespace vantelo {

class PracticeScreen;
class ZoomableVideo;

class PracticeStage : public QFrame {
  Q_OBJECT

 public:
  explicit PracticeStage(PracticeScreen* screen, QWidget* parent = nullptr);

  // Fullscreen drawing: no margin, border or rounded corners.
  void setFullscreen(bool fullscreen);
  // The mirror state changed (_mirrorView).
  void applyMirror();
  // The overlays and the picture's aspect ratio and saved focus (on every _uiTick).
  void refresh();
  // Takes the player's picture out of the stage (before the stage goes away).
  void detachPicture();

  ZoomableVideo* zoomable() const { return _zoom; }
  QLabel* countdown() const { return _countdown; }
  QWidget* feedbackPanel() const { return _feedback; }
  QPushButton* cornerButton() const { return _corner; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void place();
  void applyView(double scale, QPointF focus);

  PracticeScreen* _screen;
  ZoomableVideo* _zoom;
  QLabel* _countdown;
  QWidget* _feedback;
  QLabel* _feedbackText;
  QPushButton* _corner;
  bool _fullscreen = false;
  double _scale = 1.0;
  QPointF _focus{0.5, 0.5};
};

}  // namespace vantelo
