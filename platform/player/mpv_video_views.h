#pragma once

// The views of a player: each shows the frames of one frame source, filling the view, with the
// stage transform applied (mirroring, zoom/pan, opacity and tint).

#include <QOpenGLTextureBlitter>
#include <QOpenGLWidget>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "core/ports/media_player_controller.h"


namespace vantelo {

class MpvFrameSource;
class MpvGlFrameSource;
class MpvOverlayLayer;
class MpvSoftwareFrameSource;

// Paints the software-rendered frame with QPainter.
class MpvSoftwareVideoView : public QWidget {
  Q_OBJECT

 public:
  explicit MpvSoftwareVideoView(MpvSoftwareFrameSource* source, QWidget* parent = nullptr);
  void setStageTransform(const VideoStageTransform& transform);
  // Another player's frames over this picture (software frames only); null: none.
  void setOverlay(MpvFrameSource* source, const VideoOverlayStyle& style);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QPointer<MpvSoftwareFrameSource> _source;
  VideoStageTransform _transform;
  MpvOverlayLayer* _overlay;
};

// A QOpenGLWidget drawing the frame texture of an OpenGL frame source (shared context).
class MpvGlVideoView : public QOpenGLWidget {
  Q_OBJECT

 public:
  explicit MpvGlVideoView(MpvGlFrameSource* source, QWidget* parent = nullptr);
  ~MpvGlVideoView() override;
  void setStageTransform(const VideoStageTransform& transform);
  // Another player's frames over this picture (OpenGL or software frames); null: none.
  void setOverlay(MpvFrameSource* source, const VideoOverlayStyle& style);

 protected:
  void initializeGL() override;
  void paintGL() override;
  void resizeGL(int w, int h) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void _releaseGl();
  QSize _devicePixels() const;
  void _blitOverlay(QSize viewport);

  QPointer<MpvGlFrameSource> _source;
  VideoStageTransform _transform;
  std::unique_ptr<QOpenGLTextureBlitter> _blitter;
  MpvOverlayLayer* _overlay;
};

}  // namespace vantelo
