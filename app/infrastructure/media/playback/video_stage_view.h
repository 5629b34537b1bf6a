#pragma once

// The view an adapter hands to the stage: an error panel, a loading panel, or the player's own
// video view fitted into the available space with the picture's aspect ratio. Zoomed, the video
// view covers the part of this view the zoomed picture reaches (bars included) and the player
// draws the matching crop of the picture there.

#include <QPointer>
#include <QRectF>
#include <QWidget>

#include "core/ports/video_stage_layout.h"

class QLabel;

namespace vantelo {

class VideoStageView : public QWidget {
  Q_OBJECT

 public:
  enum class State { loading, error, video };

  explicit VideoStageView(QWidget* parent = nullptr);

  void showLoading();
  void showError(const QString& text);
  // `aspectRatio` ≤ 0: 16:9 until the frame size is known.
  void showVideo(QWidget* video, double aspectRatio);

  State state() const { return _state; }
  QString message() const;
  QWidget* video() const { return _video; }
  // The stage's zoom: the picture zoomed by `zoom` with its point `focus` (fractions of the
  // picture as shown) at this view's centre.
  void setZoom(double zoom, QPointF focus);
  // Where the video view is placed inside this view.
  QRect videoRect() const;
  // The part of the picture (as shown) the video view shows at that place.
  QRectF crop() const;

 Q_SIGNALS:
  // The crop changed (a resize, a zoom or pan, a new aspect ratio): the player is to draw it.
  void cropChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void _layoutVideo();

  State _state = State::loading;
  QLabel* _label;
  QPointer<QWidget> _video;
  double _aspectRatio = 0.0;
  double _zoom = 1.0;
  QPointF _focus{0.5, 0.5};
  QRectF _crop{0, 0, 1, 1};
};

}  // namespace vantelo
