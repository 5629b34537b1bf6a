#pragma once

// A second player's frames drawn over a view's own picture (the ghost layer): which frames, how
// they are blended, where they land once fitted inside the picture and zoomed with it, and the
// size they are rendered at. Both views of a player keep one and draw with it.

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSize>

#include "core/ports/media_player_controller.h"
#include "mpv_frame_source.h"

class QPainter;
class QWidget;

namespace vantelo {

class MpvOverlayLayer : public QObject {
  Q_OBJECT

 public:
  // Repaints `view` on every frame of the overlay.
  explicit MpvOverlayLayer(QWidget* view);
  ~MpvOverlayLayer() override;

  // Null takes the overlay away.
  void set(MpvFrameSource* source, const VideoOverlayStyle& style);
  MpvFrameSource* source() const { return _source.data(); }
  const VideoOverlayStyle& style() const { return _style; }
  // The view is shown at `devicePixels` (empty: hidden): the overlay's frames are rendered for it.
  void setViewSize(QSize devicePixels);

  struct Placement {
    // In the view's coordinates, before mirroring.
    QRectF target;
    // The part of the upright overlay picture shown there (fractions).
    QRectF source;
    int rotation = 0;
    bool isEmpty() const { return target.isEmpty() || source.isEmpty(); }
  };
  // Where the overlay lands in a view of size `view` that shows the crop of the stage transform
  // of a picture shown upright at `referenceShown`; empty when there is nothing to draw.
  Placement place(QSizeF view, const VideoStageTransform& transform, QSize referenceShown) const;
  // Draws a software overlay's frame (the painter mirrored like the stage), then the tint.
  void paintFrame(QPainter& painter, const Placement& placement) const;
  void paintTint(QPainter& painter, const Placement& placement) const;

 private:
  QPointer<QWidget> _view;
  QPointer<MpvFrameSource> _source;
  VideoOverlayStyle _style;
  QSize _viewSize;
  QMetaObject::Connection _frames;
};

}  // namespace vantelo
