/*
 * Places a second player's frames inside a view's picture and paints them with a blend and a tint.
 * set() chooses the source and repaints the view on its frames, setViewSize() passes on the size
 * to render for, and place() works out the rectangles that paintFrame() and paintTint() draw with.
 * The view and the source are held by guarded pointers, so either may be deleted first.
 */
#include "mpv_overlay_layer.h"

#include <QPainter>
#include <QWidget>

#include "core/ports/video_stage_layout.h"
#include "mpv_software_frame_source.h"
#include "stage_geometry.h"

namespace vantelo {

MpvOverlayLayer::MpvOverlayLayer(QWidget* view) : QObject(view), _view(view) {}

MpvOverlayLayer::~MpvOverlayLayer() {
  // The overlay's frames go back to the size of its own view (none is shown).
  if (_source && !_viewSize.isEmpty()) _source->setViewSize({});
  if (auto* software = qobject_cast<MpvSoftwareFrameSource*>(_source.data())) software->setBlended(false);
}

void MpvOverlayLayer::set(MpvFrameSource* source, const VideoOverlayStyle& style) {
  _style = style;
  // With the same source only the style changes: the connection, the size and the blended flag
  // stay as they are.
  if (source != _source) {
    disconnect(_frames);
    // An empty _viewSize needs no reset, as setViewSize() has already passed it on.
    if (_source && !_viewSize.isEmpty()) _source->setViewSize({});
    if (auto* software = qobject_cast<MpvSoftwareFrameSource*>(_source.data())) software->setBlended(false);
    _source = source;
    if (auto* software = qobject_cast<MpvSoftwareFrameSource*>(source)) software->setBlended(true);
    if (source) {
      _frames = connect(source, &MpvFrameSource::frameRendered, this, [this] {
        if (_view) _view->update();
      });
      if (!_viewSize.isEmpty()) source->setViewSize(_viewSize);
    }
  }
  if (_view) _view->update();
}

void MpvOverlayLayer::setViewSize(QSize devicePixels) {
  if (devicePixels == _viewSize) return;
  // Remembered even without a source, so that set() can hand it to the next one.
  _viewSize = devicePixels;
  if (_source) _source->setViewSize(devicePixels);
}

MpvOverlayLayer::Placement MpvOverlayLayer::place(QSizeF view, const VideoStageTransform& transform,
                                                  QSize referenceShown) const {
  // The empty checks here and below also keep zero heights out of the aspect divisions.
  if (!_source || view.isEmpty() || referenceShown.isEmpty()) return {};
  const QSize overlayShown = displayedSize(_source->frameSize(), _source->rotation());
  if (overlayShown.isEmpty()) return {};
  const double pictureAspect = double(referenceShown.width()) / referenceShown.height();
  const double overlayAspect = double(overlayShown.width()) / overlayShown.height();
  const VideoOverlayPlacement fit = videoOverlayPlacement(stageSourceRect(transform), pictureAspect, overlayAspect);
  if (fit.target.isEmpty()) return {};
  Placement placement;
  // Fractions of the view become view coordinates: x 0.25 and width 0.5 in a view 800 wide give
  // 200 and 400.
  placement.target = QRectF(fit.target.x() * view.width(), fit.target.y() * view.height(),
                            fit.target.width() * view.width(), fit.target.height() * view.height());
  placement.source = fit.source;
  placement.rotation = _source->rotation();
  return placement;
}

void MpvOverlayLayer::paintFrame(QPainter& painter, const Placement& placement) const {
  auto* software = qobject_cast<MpvSoftwareFrameSource*>(_source.data());
  if (!software || software->image().isNull() || placement.isEmpty()) return;
  const QImage& image = software->image();
  const QRectF stored = storedSourceRect(placement.source, placement.rotation);
  const QRectF pixels(stored.x() * image.width(), stored.y() * image.height(), stored.width() * image.width(),
                      stored.height() * image.height());
  const OverlayBlend blend = overlayBlend(_style);
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // Multiplied with the painter's own opacity: 0.5 under a frame opacity of 0.6 draws at 0.3.
  painter.setOpacity(painter.opacity() * blend.frameOpacity);
  // The frame is stored as recorded: turned upright about the target's centre.
  const QSizeF box = QSizeF(displayedSize(placement.target.size().toSize(), placement.rotation));
  painter.translate(placement.target.center());
  painter.rotate(placement.rotation);
  // The origin is now the target's centre and the axes are turned: at 90 degrees, a 200×300 box
  // covers a 300×200 target.
  painter.drawImage(QRectF(-box.width() / 2.0, -box.height() / 2.0, box.width(), box.height()), image, pixels);
  painter.restore();
}

void MpvOverlayLayer::paintTint(QPainter& painter, const Placement& placement) const {
  const OverlayBlend blend = overlayBlend(_style);
  // Needs no frame image, so the tint also works over a source that isn't a software one.
  if (!blend.tint.isValid() || blend.tint.alpha() == 0 || placement.isEmpty()) return;
  painter.fillRect(placement.target, blend.tint);
}

}  // namespace vantelo
