#include "stage_geometry.h"

#include <algorithm>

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

}  // namespace vantelo
