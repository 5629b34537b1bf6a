/*
 * Lets a child widget be zoomed and panned by wheel, pinch and drag, and tells single taps from
 * double taps. Each change of view ends in applyTransform, which stores the transform, shows or
 * hides the reset button, and either moves the child or calls the view hook. User input and
 * resizes pass through bounded first. A saved focus is applied once size and aspect are known, and
 * endGesture turns the transform back into a focus for the callback.
 */
#include "features/comparison/zoomable_video.h"

#include <QApplication>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace vantelo {

namespace {
// At a scale of 1.01 the view still counts as unzoomed: no reset button, no panning by drag and no
// focus to save.
constexpr double kZoomedAbove = 1.02;
constexpr int kResetMargin = 8;
}  // namespace

QSizeF zoomContentSize(QSizeF viewport, double aspect) {
  const double cw = std::min(viewport.width(), viewport.height() * aspect);
  return {cw, cw / aspect};
}

ZoomTransform zoomTransformForFocus(QSizeF viewport, double aspect, const VideoFocus& focus) {
  const QSizeF content = zoomContentSize(viewport, aspect);
  const double vw = viewport.width(), vh = viewport.height();
  const double s = focus.scale();
  // A view point p is shown at p × s + t, so t is the view's centre minus the scaled focus point.
  // A 400 wide view filled by the picture, focus x 0.75 and scale 2 give 200 − 300 × 2 = −400.
  return {s, vw / 2 - ((vw - content.width()) / 2 + focus.x() * content.width()) * s,
          vh / 2 - ((vh - content.height()) / 2 + focus.y() * content.height()) * s};
}

std::optional<VideoFocus> zoomFocusForTransform(QSizeF viewport, double aspect, const ZoomTransform& t) {
  const double s = std::clamp(t.scale, 1.0, 4.0);
  if (s <= kZoomedAbove) return std::nullopt;
  const QSizeF content = zoomContentSize(viewport, aspect);
  const double vw = viewport.width(), vh = viewport.height();
  // The inverse of zoomTransformForFocus: tx −400 at scale 2 gives (200 + 400) / 2 = 300, and 300
  // / 400 is 0.75 again.
  const double x = ((vw / 2 - t.tx) / s - (vw - content.width()) / 2) / content.width();
  const double y = ((vh / 2 - t.ty) / s - (vh - content.height()) / 2) / content.height();
  // The view's centre may lie over a bar beside the picture, which gives a fraction outside 0..1.
  // VideoFocus would throw on it, hence the clamp.
  return VideoFocus(std::clamp(x, 0.0, 1.0), std::clamp(y, 0.0, 1.0), s);
}

ZoomableVideo::ZoomableVideo(QWidget* child, QWidget* parent) : QWidget(parent), _child(child) {
  setAttribute(Qt::WA_AcceptTouchEvents);
  if (_child) {
    // The parent link makes this widget delete the child with itself. Reparenting also hides a
    // widget, so it is shown again below.
    _child->setParent(this);
    // The view takes every pointer event itself: taps, drags and wheel belong to the stage.
    _child->setAttribute(Qt::WA_TransparentForMouseEvents);
    _child->show();
  }
  _resetButton = new QPushButton(QStringLiteral("重置缩放"), this);
  _resetButton->setObjectName(QStringLiteral("zoom_reset"));
  _resetButton->setStyleSheet(
      QStringLiteral("QPushButton{background:rgba(0,0,0,170);color:white;border-radius:6px;padding:4px 10px;}"));
  _resetButton->setCursor(Qt::PointingHandCursor);
  _resetButton->hide();
  // Show, font and style events go to the button itself, so a filter is needed to place it again.
  _resetButton->installEventFilter(this);
  connect(_resetButton, &QPushButton::clicked, this, &ZoomableVideo::reset);

  // Holds back a single tap for the system's double-click time; a second click stops the timer
  // before the tap is reported.
  _tapTimer.setSingleShot(true);
  _tapTimer.setInterval(QApplication::doubleClickInterval());
  connect(&_tapTimer, &QTimer::timeout, this, [this] {
    if (_onTap) _onTap();
  });
  // Each wheel step restarts this timer, so the focus is reported once, 250 ms after the last
  // step.
  _wheelEnd.setSingleShot(true);
  _wheelEnd.setInterval(250);
  connect(&_wheelEnd, &QTimer::timeout, this, &ZoomableVideo::endGesture);
}

ZoomableVideo::~ZoomableVideo() = default;

void ZoomableVideo::setScaleLimits(double minScale, double maxScale) {
  _minScale = minScale;
  _maxScale = maxScale;
  applyTransform(bounded(_transform));
}

void ZoomableVideo::setSourceAspectRatio(std::optional<double> aspect) {
  // A zero, negative or non-finite aspect counts as unknown: the saved focus then waits, and
  // endGesture reports nothing.
  if (aspect && !(std::isfinite(*aspect) && *aspect > 0)) aspect.reset();
  _aspect = aspect;
  maybeApplyInitialFocus();
}

void ZoomableVideo::setInitialFocus(std::optional<VideoFocus> focus) {
  _initialFocus = focus;
  maybeApplyInitialFocus();
}

void ZoomableVideo::setViewHook(ViewHook hook) {
  _viewHook = std::move(hook);
  applyTransform(_transform);
}

double ZoomableVideo::aspectOrView() const {
  if (_aspect) return *_aspect;
  return height() > 0 ? double(width()) / double(height()) : 1.0;
}

ZoomTransform ZoomableVideo::bounded(ZoomTransform t) const {
  t.scale = std::clamp(t.scale, _minScale, _maxScale);
  // The scaled view always covers the viewport: no empty margin can be dragged into sight.
  const double vw = width(), vh = height();
  // At scale 2 a 400 wide view keeps tx within −400..0. This needs a scale of at least 1; below it
  // the low bound would exceed the high one, which std::clamp does not allow.
  t.tx = std::clamp(t.tx, vw - vw * t.scale, 0.0);
  t.ty = std::clamp(t.ty, vh - vh * t.scale, 0.0);
  return t;
}

void ZoomableVideo::applyTransform(const ZoomTransform& t) {
  _transform = t;
  const bool zoomed = t.scale > kZoomedAbove;
  if (zoomed != _zoomed) {
    _zoomed = zoomed;
    _resetButton->setVisible(zoomed);
  }
  if (_viewHook) {
    // With a hook the child keeps the view's own size and the zoom is left to the hook, so it is
    // not applied twice.
    if (_child) _child->setGeometry(rect());
    const QSizeF viewport(width(), height());
    QPointF focus(0.5, 0.5);
    if (!viewport.isEmpty()) {
      // Not clamped to the picture: the zoom and pan area is the whole view, so the view's
      // centre may lie beside the picture, and the player must place the picture exactly where
      // this transform puts it.
      const double aspect = aspectOrView();
      const QSizeF content = zoomContentSize(viewport, aspect);
      const double s = t.scale;
      focus = {((viewport.width() / 2 - t.tx) / s - (viewport.width() - content.width()) / 2) / content.width(),
               ((viewport.height() / 2 - t.ty) / s - (viewport.height() - content.height()) / 2) / content.height()};
    }
    _viewHook(t.scale, focus);
  } else if (_child) {
    _child->setGeometry(QRectF(t.tx, t.ty, width() * t.scale, height() * t.scale).toRect());
  }
  placeResetButton();
}

void ZoomableVideo::placeResetButton() {
  // The button's size follows its polished font and style (they may change after it was first
  // sized), and it never reaches past the view's edges, however narrow the view is.
  _resetButton->ensurePolished();
  const QSize hint = _resetButton->sizeHint();
  // A 60 wide view leaves at most 44 between the margins, and one narrower than 16 gives 0 instead
  // of a negative width.
  const int w = std::min(hint.width(), std::max(0, width() - 2 * kResetMargin));
  _resetButton->resize(w, hint.height());
  _resetButton->move(std::max(0, width() - w - kResetMargin), kResetMargin);
  _resetButton->raise();
}

bool ZoomableVideo::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _resetButton) {
    switch (event->type()) {
      case QEvent::Show:
      case QEvent::FontChange:
      case QEvent::StyleChange:
        placeResetButton();
        break;
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void ZoomableVideo::maybeApplyInitialFocus() {
  const QSizeF viewport(width(), height());
  Applied now{viewport, _initialFocus, _aspect};
  // The same size, focus and aspect are applied once, so a repeated setter call does not undo the
  // user's zoom. A new size counts as a new request.
  if (_lastApplied && *_lastApplied == now) return;
  // Returns before the request is recorded, so it is tried again when the missing aspect or size
  // arrives.
  if (!_aspect || viewport.width() <= 0 || viewport.height() <= 0) return;
  _lastApplied = now;
  // After the frame is laid out, and only while this is still the newest request.
  QPointer<ZoomableVideo> self(this);
  QTimer::singleShot(0, this, [self, now] {
    if (!self || !self->_lastApplied || !(*self->_lastApplied == now)) return;
    if (!now.focus) {
      self->applyTransform(ZoomTransform{});
    } else {
      self->applyTransform(self->bounded(zoomTransformForFocus(now.viewport, *now.aspect, *now.focus)));
    }
  });
}

void ZoomableVideo::setTransform(const ZoomTransform& transform) { applyTransform(bounded(transform)); }

void ZoomableVideo::zoomAround(QPointF point, double factor) {
  ZoomTransform t = _transform;
  const double next = std::clamp(t.scale * factor, _minScale, _maxScale);
  // Taken from the clamped scale, so at a limit k is 1 and the view stays put. Doubling from scale
  // 1 with tx 0 around x 100 gives tx −100, and the content at 100 is still drawn at 100.
  const double k = next / t.scale;
  // Keep the point under the pointer where it is.
  t.tx = point.x() - (point.x() - t.tx) * k;
  t.ty = point.y() - (point.y() - t.ty) * k;
  t.scale = next;
  applyTransform(bounded(t));
}

void ZoomableVideo::panBy(QPointF delta) {
  ZoomTransform t = _transform;
  t.tx += delta.x();
  t.ty += delta.y();
  applyTransform(bounded(t));
}

void ZoomableVideo::endGesture() {
  if (!_onFocus || !_aspect) return;
  const QSizeF viewport(width(), height());
  if (viewport.width() <= 0 || viewport.height() <= 0) return;
  _onFocus(zoomFocusForTransform(viewport, *_aspect, _transform));
}

void ZoomableVideo::reset() {
  applyTransform(ZoomTransform{});
  // Reported directly and not through endGesture, which stays silent while the aspect is unknown.
  if (_onFocus) _onFocus(std::nullopt);
}

void ZoomableVideo::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The translation limits depend on the size, so the current transform is bounded again first; a
  // saved focus follows later from the event loop.
  applyTransform(bounded(_transform));
  maybeApplyInitialFocus();
}

void ZoomableVideo::wheelEvent(QWheelEvent* event) {
  // One notch of a common wheel is 120 units and multiplies the scale by 1.2, two give 1.44, and
  // turning back divides by the same amount.
  const double steps = event->angleDelta().y() / 120.0;
  if (steps == 0) return;
  zoomAround(event->position(), std::pow(1.2, steps));
  _wheelEnd.start();
  event->accept();
}

bool ZoomableVideo::event(QEvent* event) {
  // The reset button's size hint changed (its text, font or style): placed again.
  if (event->type() == QEvent::LayoutRequest) placeResetButton();
  if (event->type() == QEvent::NativeGesture) {
    auto* gesture = static_cast<QNativeGestureEvent*>(event);
    if (gesture->gestureType() == Qt::ZoomNativeGesture) {
      // The gesture value is a relative change: 0.1 enlarges by a factor of 1.1.
      zoomAround(mapFromGlobal(gesture->globalPosition()), 1.0 + gesture->value());
      return true;
    }
    if (gesture->gestureType() == Qt::EndNativeGesture) {
      endGesture();
      return true;
    }
  }
  return QWidget::event(event);
}

void ZoomableVideo::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  _pressed = true;
  _dragged = false;
  _pressAt = _lastDragAt = event->position();
}

void ZoomableVideo::mouseMoveEvent(QMouseEvent* event) {
  if (!_pressed) return;
  // A shaky press stays a tap until the drag distance is reached. After that it remains a drag
  // even if the pointer returns, and the first pan includes the distance already covered.
  if (!_dragged && (event->position() - _pressAt).manhattanLength() < QApplication::startDragDistance()) return;
  _dragged = true;
  if (_zoomed) panBy(event->position() - _lastDragAt);
  _lastDragAt = event->position();
}

void ZoomableVideo::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !_pressed) return;
  _pressed = false;
  if (_dragged) {
    // A drag is not a tap even when unzoomed, where it moves nothing and has no focus to report.
    if (_zoomed) endGesture();
    return;
  }
  // A tap: wait for a possible second click (the double tap) before acting on it.
  if (_onDoubleTap) {
    _tapTimer.start();
  } else if (_onTap) {
    _onTap();
  }
}

void ZoomableVideo::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  _tapTimer.stop();
  // The second click's release comes after this event. With the flag cleared mouseReleaseEvent
  // ignores it; otherwise it would start the tap timer again and a single tap would follow the
  // double one.
  _pressed = false;
  if (_onDoubleTap) _onDoubleTap();
}

}  // namespace vantelo
