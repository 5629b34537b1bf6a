/*
 * Pure rectangle arithmetic that turns a view size, an aspect ratio and a zoom request into the
 * piece of view to cover and the matching share of the picture. videoStageLayout places the whole
 * picture first, clips it to the view, then lets cropOf express the clipped piece as fractions.
 * videoOverlayPlacement and mirroredCrop take a crop in that form. Nothing is kept between calls.
 */
#include "core/ports/video_stage_layout.h"

#include <algorithm>
#include <cmath>

namespace vantelo {

QRectF VideoStageLayout::cropOf(QRectF part) const {
  if (picture.isEmpty()) return {};
  const QRectF inside = part.intersected(picture);
  if (inside.isEmpty()) return {};
  return QRectF((inside.left() - picture.left()) / picture.width(), (inside.top() - picture.top()) / picture.height(),
                inside.width() / picture.width(), inside.height() / picture.height());
}

VideoStageLayout videoStageLayout(QSizeF view, double aspect, double zoom, QPointF focus) {
  if (view.isEmpty() || !std::isfinite(aspect) || aspect <= 0) return {};
  // The tighter side decides: a 400×300 view with aspect 2 gives min(400, 600) = 400 wide and 200
  // high.
  const double fitWidth = std::min(view.width(), view.height() * aspect);
  const double fitHeight = fitWidth / aspect;
  VideoStageLayout layout;
  if (!std::isfinite(zoom) || zoom <= 1.0 || !std::isfinite(focus.x()) || !std::isfinite(focus.y())) {
    layout.picture = QRectF((view.width() - fitWidth) / 2, (view.height() - fitHeight) / 2, fitWidth, fitHeight);
  } else {
    const double width = fitWidth * zoom;
    const double height = fitHeight * zoom;
    // Puts the focus point on the view's centre. With a fitted width of 400 in a 400 wide view,
    // zoom 2 and focus x 0.75, the left edge is 200 − 600 = −400.
    layout.picture = QRectF(view.width() / 2 - focus.x() * width, view.height() / 2 - focus.y() * height, width,
                            height);
  }
  layout.target = layout.picture.intersected(QRectF(QPointF(0, 0), view));
  layout.crop = layout.cropOf(layout.target);
  if (layout.crop.isEmpty()) layout.target = QRectF();
  return layout;
}

QRectF fitAspectInside(QRectF box, double aspect) {
  if (box.isEmpty() || !std::isfinite(aspect) || aspect <= 0) return box;
  const double width = std::min(box.width(), box.height() * aspect);
  const double height = width / aspect;
  return QRectF(box.left() + (box.width() - width) / 2, box.top() + (box.height() - height) / 2, width, height);
}

VideoOverlayPlacement videoOverlayPlacement(QRectF crop, double pictureAspect, double overlayAspect) {
  if (crop.isEmpty() || !std::isfinite(pictureAspect) || pictureAspect <= 0) return {};
  // Fitted in the picture's true proportions, then back to fractions of it.
  const QRectF inPicture = fitAspectInside(QRectF(0, 0, pictureAspect, 1.0), overlayAspect);
  // Only x was stretched by the aspect, so only x is divided back: aspects 2 and 1 give an overlay
  // from 0.25 to 0.75 across.
  const QRectF overlay(inPicture.left() / pictureAspect, inPicture.top(), inPicture.width() / pictureAspect,
                       inPicture.height());
  const QRectF seen = overlay.intersected(crop);
  if (seen.isEmpty() || overlay.isEmpty()) return {};
  VideoOverlayPlacement placement;
  placement.target = QRectF((seen.left() - crop.left()) / crop.width(), (seen.top() - crop.top()) / crop.height(),
                            seen.width() / crop.width(), seen.height() / crop.height());
  placement.source = QRectF((seen.left() - overlay.left()) / overlay.width(),
                            (seen.top() - overlay.top()) / overlay.height(), seen.width() / overlay.width(),
                            seen.height() / overlay.height());
  return placement;
}

QRectF mirroredCrop(QRectF crop) {
  if (crop.isEmpty()) return crop;
  // The old right edge becomes the new left one: 0.1 to 0.4 turns into 0.6 to 0.9.
  return QRectF(1.0 - crop.right(), crop.top(), crop.width(), crop.height());
}

}  // namespace vantelo
