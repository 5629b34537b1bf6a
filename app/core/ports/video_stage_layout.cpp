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
  const double fitWidth = std::min(view.width(), view.height() * aspect);
  const double fitHeight = fitWidth / aspect;
  VideoStageLayout layout;
  if (!std::isfinite(zoom) || zoom <= 1.0 || !std::isfinite(focus.x()) || !std::isfinite(focus.y())) {
    layout.picture = QRectF((view.width() - fitWidth) / 2, (view.height() - fitHeight) / 2, fitWidth, fitHeight);
  } else {
    const double width = fitWidth * zoom;
    const double height = fitHeight * zoom;
    layout.picture = QRectF(view.width() / 2 - focus.x() * width, view.height() / 2 - focus.y() * height, width,
                            height);
  }
  layout.target = layout.picture.intersected(QRectF(QPointF(0, 0), view));
  layout.crop = layout.cropOf(layout.target);
  if (layout.crop.isEmpty()) layout.target = QRectF();
  return layout;
}

QRectF mirroredCrop(QRectF crop) {
  if (crop.isEmpty()) return crop;
  return QRectF(1.0 - crop.right(), crop.top(), crop.width(), crop.height());
}

}  // namespace vantelo
