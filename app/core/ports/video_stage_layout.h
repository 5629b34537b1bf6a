#pragma once

// Where a player's picture is drawn in its view on the stage. Unzoomed, the picture is fitted
// into the view with its aspect ratio (bars beside or above it). Zoomed, it grows around the
// focus point across the whole view, bars included: the zoom and pan area is the view, not the
// picture's unzoomed box. The video view itself only ever covers the part of the view the
// picture reaches, and shows the matching part of the picture, so a 4× zoom never renders a
// surface larger than the view.

#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace vantelo {

struct VideoStageLayout {
  // The whole (zoomed) picture in the view's coordinates; it may reach beyond the view.
  QRectF picture;
  // The part of the view the picture covers; empty when there is nothing to show.
  QRectF target;
  // The part of the picture seen in `target`, in fractions of the picture as shown.
  QRectF crop;

  // The part of the picture that lands in `part` of the view (fractions, within 0..1).
  QRectF cropOf(QRectF part) const;
};

// The picture (width ÷ height `aspect`) fitted into `view`, zoomed by `zoom` with its point
// `focus` (fractions of the picture as shown) at the view's centre. A zoom of 1 or less shows
// the fitted picture and ignores the focus.
VideoStageLayout videoStageLayout(QSizeF view, double aspect, double zoom, QPointF focus);

// The largest rectangle of width ÷ height `aspect` inside `box`, centred in it (the whole box
// when the aspect is unknown or not positive).
QRectF fitAspectInside(QRectF box, double aspect);

// Where a second picture (width ÷ height `overlayAspect`), fitted inside a picture of
// width ÷ height `pictureAspect` and centred, lands in a view that shows the part `crop` of
// that picture (fractions of it), and which part of the second picture is seen there.
struct VideoOverlayPlacement {
  // In fractions of the view (0..1 across the part of the picture the view shows).
  QRectF target;
  // In fractions of the second picture.
  QRectF source;
};
VideoOverlayPlacement videoOverlayPlacement(QRectF crop, double pictureAspect, double overlayAspect);

// A crop of the picture as shown, as the unmirrored picture holds it (flipped left to right).
QRectF mirroredCrop(QRectF crop);

}  // namespace vantelo
