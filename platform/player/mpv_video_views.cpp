#include "mpv_video_views.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLTextureBlitter>
#include <QPainter>

#include "mpv_gl_frame_source.h"
#include "mpv_software_frame_source.h"
#include "stage_geometry.h"

namespace vantelo {

namespace {
QRect sourcePixels(const VideoStageTransform& transform, QSize picture) {
  const QRectF fraction = stageSourceRect(transform);
  return QRectF(fraction.x() * picture.width(), fraction.y() * picture.height(), fraction.width() * picture.width(),
                fraction.height() * picture.height())
      .toAlignedRect()
      .intersected(QRect(QPoint(0, 0), picture));
}
}  // namespace

MpvSoftwareVideoView::MpvSoftwareVideoView(MpvSoftwareFrameSource* source, QWidget* parent)
    : QWidget(parent), _source(source) {
  setObjectName(QStringLiteral("vantelo_video_surface"));
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  connect(source, &MpvFrameSource::frameRendered, this, qOverload<>(&QWidget::update));
}

void MpvSoftwareVideoView::setStageTransform(const VideoStageTransform& transform) {
  if (transform == _transform) return;
  _transform = transform;
  update();
}

// The frames are rendered at the size they are shown at (in device pixels).
void MpvSoftwareVideoView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (_source && isVisible()) _source->setViewSize(size() * devicePixelRatioF());
}

void MpvSoftwareVideoView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (_source) _source->setViewSize(size() * devicePixelRatioF());
}

void MpvSoftwareVideoView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (_source) _source->setViewSize({});
}

void MpvSoftwareVideoView::paintEvent(QPaintEvent*) {
  if (!_source || _source->image().isNull()) return;
  const QImage& image = _source->image();
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  if (_transform.mirrored) {
    painter.translate(width(), 0);
    painter.scale(-1, 1);
  }
  painter.setOpacity(std::clamp(_transform.opacity, 0.0, 1.0));
  painter.drawImage(QRectF(rect()), image, sourcePixels(_transform, image.size()));
  if (_transform.tint.isValid() && _transform.tint.alpha() > 0) painter.fillRect(rect(), _transform.tint);
}

MpvGlVideoView::MpvGlVideoView(MpvGlFrameSource* source, QWidget* parent)
    : QOpenGLWidget(parent), _source(source) {
  setObjectName(QStringLiteral("vantelo_video_surface"));
  connect(source, &MpvFrameSource::frameRendered, this, qOverload<>(&QWidget::update));
}

MpvGlVideoView::~MpvGlVideoView() {
  makeCurrent();
  _releaseGl();
  doneCurrent();
}

void MpvGlVideoView::setStageTransform(const VideoStageTransform& transform) {
  if (transform == _transform) return;
  _transform = transform;
  update();
}

void MpvGlVideoView::initializeGL() {
  // Re-parenting to another window replaces the widget's context: drop our GL objects with the
  // old one (the frames themselves live in the frame source's context and survive).
  connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] {
    makeCurrent();
    _releaseGl();
    doneCurrent();
  });
}

void MpvGlVideoView::_releaseGl() {
  if (_blitter && _blitter->isCreated()) _blitter->destroy();
  _blitter.reset();
}

// The frames are rendered at the size they are shown at, in device pixels (resizeGL is given
// logical pixels).
QSize MpvGlVideoView::_devicePixels() const {
  const double ratio = devicePixelRatioF();
  return QSize(qRound(width() * ratio), qRound(height() * ratio));
}

void MpvGlVideoView::resizeGL(int, int) {
  if (_source && isVisible()) _source->setViewSize(_devicePixels());
}

void MpvGlVideoView::showEvent(QShowEvent* event) {
  QOpenGLWidget::showEvent(event);
  if (_source) _source->setViewSize(_devicePixels());
}

void MpvGlVideoView::hideEvent(QHideEvent* event) {
  QOpenGLWidget::hideEvent(event);
  if (_source) _source->setViewSize({});
}

void MpvGlVideoView::paintGL() {
  QOpenGLFunctions* gl = context()->functions();
  gl->glClearColor(0, 0, 0, _transform.opacity < 1.0 ? 0.0f : 1.0f);
  gl->glClear(GL_COLOR_BUFFER_BIT);
  if (!_source || !_source->texture()) return;
  if (!_blitter) _blitter = std::make_unique<QOpenGLTextureBlitter>();
  if (!_blitter->isCreated() && !_blitter->create()) return;

  const QSize textureSize = _source->textureSize();
  // mpv renders into its framebuffer top row first (no flip), i.e. a top-left origin.
  const QMatrix3x3 source = QOpenGLTextureBlitter::sourceTransform(
      sourcePixels(_transform, textureSize), textureSize, QOpenGLTextureBlitter::OriginTopLeft);
  QMatrix4x4 target;  // identity: the whole viewport
  if (_transform.mirrored) target.scale(-1, 1);
  gl->glEnable(GL_BLEND);
  gl->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  _blitter->bind();
  _blitter->setOpacity(float(std::clamp(_transform.opacity, 0.0, 1.0)));
  _blitter->blit(_source->texture(), target, source);
  _blitter->release();
  gl->glDisable(GL_BLEND);
  if (_transform.tint.isValid() && _transform.tint.alpha() > 0) {
    QPainter painter(this);
    painter.fillRect(rect(), _transform.tint);
  }
}

}  // namespace vantelo
