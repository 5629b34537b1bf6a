#include "stage_geometry.h"

#include <algorithm>
#include <cmath>

namespace vantelo {

QRectF stageSourceRect(const VideoStageTransform& transform) {
  // The part the stage asked for, when it says (it knows where the view lies in the zoom).
  if (!transform.crop.isEmpty()) return transform.crop.intersected(QRectF(0, 0, 1, 1));
  const double zoom = std::clamp(transform.zoom, 1.0, 16.0);
  const double side = 1.0 / zoom;
  const double left = std::clamp(transform.focus.x() - side / 2, 0.0, 1.0 - side);
  const double top = std::clamp(transform.focus.y() - side / 2, 0.0, 1.0 - side);
  return QRectF(left, top, side, side);
}

int quarterTurnDegrees(double degrees) {
  if (!std::isfinite(degrees)) return 0;
  const long long quarters = std::llround(degrees / 90.0);
  return int(((quarters % 4) + 4) % 4) * 90;
}

QSize displayedSize(QSize stored, int rotation) {
  return rotation == 90 || rotation == 270 ? stored.transposed() : stored;
}

QRectF storedSourceRect(const QRectF& shown, int rotation) {
  // An upright point (u, v) comes from the stored point below; a rectangle maps to a rectangle.
  const double u = shown.x(), v = shown.y(), w = shown.width(), h = shown.height();
  switch (rotation) {
    case 90:  // turned clockwise: the stored left column is the upright top row
      return QRectF(v, 1.0 - u - w, h, w);
    case 180:
      return QRectF(1.0 - u - w, 1.0 - v - h, w, h);
    case 270:  // turned counter-clockwise: the stored right column is the upright top row
      return QRectF(1.0 - v - h, u, h, w);
    default:
      return shown;
  }
}

OverlayBlend overlayBlend(const VideoOverlayStyle& style) {
  const double opacity = std::isfinite(style.opacity) ? std::clamp(style.opacity, 0.0, 1.0) : 1.0;
  OverlayBlend blend;
  if (!style.tint.isValid() || style.tint.alpha() == 0) {
    blend.frameOpacity = opacity;
    return blend;
  }
  const double a = style.tint.alphaF();
  const double t = opacity * a;
  blend.frameOpacity = t >= 1.0 ? 0.0 : opacity * (1.0 - a) / (1.0 - t);
  blend.tint = style.tint;
  blend.tint.setAlphaF(float(t));
  return blend;
}

}  // namespace vantelo
