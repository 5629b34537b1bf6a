#pragma once

// A video picture on the practice stage that the user can zoom (scroll wheel, pinch) from 1× to
// 4× and pan (drag while zoomed), with the stage's tap and double-tap gestures. The zoom is
// reported as a VideoFocus (the picture point at the view's centre and the scale) at the end of
// each gesture, and a saved focus is shown again once the picture's aspect ratio is known.
//
// The transform is kept as a scale s and a translation (tx, ty) of the view's own coordinates
// (the whole view scaled by s, moved by tx, ty). A player's picture follows it through the
// view hook (the player composites the zoom itself, so a 4× zoom never renders a 4× larger
// surface); any other child is simply laid out at the transformed rectangle.

#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

#include "features/comparison/video_focus.h"

class QPushButton;

namespace vantelo {

struct ZoomTransform {
  double scale = 1.0;
  double tx = 0.0;
  double ty = 0.0;
  bool operator==(const ZoomTransform&) const = default;
};

// The picture fitted into the viewport: width min(vw, vh × aspect), height width ÷ aspect.
QSizeF zoomContentSize(QSizeF viewport, double aspect);
// The transform that puts the focus point at the view's centre at the focus's scale.
ZoomTransform zoomTransformForFocus(QSizeF viewport, double aspect, const VideoFocus& focus);
// The focus a transform shows: none at scale ≤ 1.02 (treated as not zoomed); x and y clamped
// to 0..1 and the scale to 1..4.
std::optional<VideoFocus> zoomFocusForTransform(QSizeF viewport, double aspect, const ZoomTransform& transform);

class ZoomableVideo : public QWidget {
  Q_OBJECT

 public:
  // Receives the current zoom as scale and the picture point at the view's centre (fractions).
  using ViewHook = std::function<void(double scale, QPointF focus)>;
  using FocusCallback = std::function<void(std::optional<VideoFocus>)>;

  explicit ZoomableVideo(QWidget* child, QWidget* parent = nullptr);
  ~ZoomableVideo() override;

  void setScaleLimits(double minScale, double maxScale);
  void setTapAction(std::function<void()> action) { _onTap = std::move(action); }
  void setDoubleTapAction(std::function<void()> action) { _onDoubleTap = std::move(action); }
  // Width ÷ height of the picture; none while the player has not reported it.
  void setSourceAspectRatio(std::optional<double> aspect);
  // A new focus object is shown once the aspect ratio and the size are known.
  void setInitialFocus(std::optional<VideoFocus> focus);
  void setFocusCallback(FocusCallback callback) { _onFocus = std::move(callback); }
  void setViewHook(ViewHook hook);

  QWidget* child() const { return _child; }
  const ZoomTransform& transform() const { return _transform; }
  bool isZoomed() const { return _zoomed; }
  // Sets the transform as a gesture would (kept within the limits and the view), without
  // reporting a focus; endGesture() then reports it.
  void setTransform(const ZoomTransform& transform);
  // Zooms by `factor` around a point of the view.
  void zoomAround(QPointF point, double factor);
  void panBy(QPointF delta);
  // The end of a zoom or pan gesture: reports the focus (or none when back at 1×).
  void endGesture();
  // The "重置缩放" button: back to 1× and reports none.
  void reset();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Applied {
    QSizeF viewport;
    std::optional<VideoFocus> focus;
    std::optional<double> aspect;
    bool operator==(const Applied&) const = default;
  };

  ZoomTransform bounded(ZoomTransform t) const;
  void applyTransform(const ZoomTransform& t);
  void maybeApplyInitialFocus();
  void placeResetButton();
  double aspectOrView() const;

  QPointer<QWidget> _child;
  QPushButton* _resetButton;
  double _minScale = 1.0;
  double _maxScale = 4.0;
  std::function<void()> _onTap;
  std::function<void()> _onDoubleTap;
  FocusCallback _onFocus;
  ViewHook _viewHook;
  std::optional<double> _aspect;
  std::optional<VideoFocus> _initialFocus;
  std::optional<Applied> _lastApplied;
  ZoomTransform _transform;
  bool _zoomed = false;

  // Pointer state: a press that has not moved is a tap; a release waits for a possible second
  // click before it counts as a single tap.
  QPointF _pressAt;
  QPointF _lastDragAt;
  bool _pressed = false;
  bool _dragged = false;
  QTimer _tapTimer;
  // Wheel zooms have no end event: the gesture ends when the wheel rests.
  QTimer _wheelEnd;
};

}  // namespace vantelo
