#include "mpv_video_views.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLTextureBlitter>
#include <QPainter>

#include "mpv_gl_frame_source.h"
#include "mpv_overlay_layer.h"
#include "mpv_software_frame_source.h"
#include "stage_geometry.h"

namespace vantelo {

namespace {
// The pixels of the stored picture that show the upright part `shown`, once turned by `rotation`.
QRect storedPixels(const QRectF& shown, int rotation, QSize picture) {
  const QRectF fraction = storedSourceRect(shown, rotation);
  return QRectF(fraction.x() * picture.width(), fraction.y() * picture.height(), fraction.width() * picture.width(),
                fraction.height() * picture.height())
      .toAlignedRect()
      .intersected(QRect(QPoint(0, 0), picture));
}

// The pixels of the stored picture that the stage transform shows, once turned by `rotation`.
QRect sourcePixels(const VideoStageTransform& transform, int rotation, QSize picture) {
  return storedPixels(stageSourceRect(transform), rotation, picture);
}

// The reference picture as shown (turned upright).
QSize shownSize(const MpvFrameSource* source) {
  return source ? displayedSize(source->frameSize(), source->rotation()) : QSize();
}
}  // namespace

MpvSoftwareVideoView::MpvSoftwareVideoView(MpvSoftwareFrameSource* source, QWidget* parent)
    : QWidget(parent), _source(source), _overlay(new MpvOverlayLayer(this)) {
  setObjectName(QStringLiteral("vantelo_video_surface"));
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  connect(source, &MpvFrameSource::frameRendered, this, qOverload<>(&QWidget::update));
}

void MpvSoftwareVideoView::setOverlay(MpvFrameSource* source, const VideoOverlayStyle& style) {
  _overlay->set(source, style);
  if (isVisible()) _overlay->setViewSize(size() * devicePixelRatioF());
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
  if (isVisible()) _overlay->setViewSize(size() * devicePixelRatioF());
}

void MpvSoftwareVideoView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (_source) _source->setViewSize(size() * devicePixelRatioF());
  _overlay->setViewSize(size() * devicePixelRatioF());
}

void MpvSoftwareVideoView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (_source) _source->setViewSize({});
  _overlay->setViewSize({});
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
  // The frame is stored as recorded: turn it upright about the view's centre, filling the view.
  const int rotation = _source->rotation();
  const QSize box = displayedSize(size(), rotation);
  painter.translate(width() / 2.0, height() / 2.0);
  painter.rotate(rotation);
  painter.drawImage(QRectF(-box.width() / 2.0, -box.height() / 2.0, box.width(), box.height()), image,
                    sourcePixels(_transform, rotation, image.size()));
  painter.resetTransform();
  if (_transform.tint.isValid() && _transform.tint.alpha() > 0) painter.fillRect(rect(), _transform.tint);
  // The overlay lies in the same mirrored picture, its frame mirrored with it.
  const MpvOverlayLayer::Placement overlay = _overlay->place(QSizeF(size()), _transform, shownSize(_source));
  if (overlay.isEmpty()) return;
  if (_transform.mirrored) {
    painter.translate(width(), 0);
    painter.scale(-1, 1);
  }
  _overlay->paintFrame(painter, overlay);
  painter.setOpacity(1.0);
  _overlay->paintTint(painter, overlay);
}

MpvGlVideoView::MpvGlVideoView(MpvGlFrameSource* source, QWidget* parent)
    : QOpenGLWidget(parent), _source(source), _overlay(new MpvOverlayLayer(this)) {
  setObjectName(QStringLiteral("vantelo_video_surface"));
  connect(source, &MpvFrameSource::frameRendered, this, qOverload<>(&QWidget::update));
}

void MpvGlVideoView::setOverlay(MpvFrameSource* source, const VideoOverlayStyle& style) {
  _overlay->set(source, style);
  if (isVisible()) _overlay->setViewSize(_devicePixels());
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
  if (isVisible()) _overlay->setViewSize(_devicePixels());
}

void MpvGlVideoView::showEvent(QShowEvent* event) {
  QOpenGLWidget::showEvent(event);
  if (_source) _source->setViewSize(_devicePixels());
  _overlay->setViewSize(_devicePixels());
}

void MpvGlVideoView::hideEvent(QHideEvent* event) {
  QOpenGLWidget::hideEvent(event);
  if (_source) _source->setViewSize({});
  _overlay->setViewSize({});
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
  const int rotation = _source->rotation();
  // mpv's frame starts at texture row 0 with its top row, which the blitter's top-left origin
  // turns upright; that origin counts the rows of a part of the texture from the other end, so
  // the part shown is flipped to match (else a zoom shows the upper half for the lower one).
  QRect pixels = sourcePixels(_transform, rotation, textureSize);
  pixels.moveTop(textureSize.height() - pixels.top() - pixels.height());
  const QMatrix3x3 source = QOpenGLTextureBlitter::sourceTransform(pixels, textureSize,
                                                                   QOpenGLTextureBlitter::OriginTopLeft);
  QMatrix4x4 target;  // identity: the whole viewport
  if (_transform.mirrored) target.scale(-1, 1);
  // The texture holds the frame as stored: turn it upright (clockwise on screen, whose y axis
  // points up here) before mirroring.
  if (rotation) target.rotate(float(-rotation), 0, 0, 1);
  gl->glEnable(GL_BLEND);
  gl->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  _blitter->bind();
  _blitter->setOpacity(float(std::clamp(_transform.opacity, 0.0, 1.0)));
  _blitter->blit(_source->texture(), target, source);
  _blitter->release();
  _blitOverlay(_devicePixels());
  gl->glDisable(GL_BLEND);
  const MpvOverlayLayer::Placement overlay = _overlay->place(QSizeF(size()), _transform, shownSize(_source));
  const bool softwareOverlay = !overlay.isEmpty() && !qobject_cast<MpvGlFrameSource*>(_overlay->source());
  const bool tint = _transform.tint.isValid() && _transform.tint.alpha() > 0;
  if (!tint && overlay.isEmpty()) return;
  QPainter painter(this);
  if (tint) painter.fillRect(rect(), _transform.tint);
  if (overlay.isEmpty()) return;
  if (_transform.mirrored) {
    painter.translate(width(), 0);
    painter.scale(-1, 1);
  }
  if (softwareOverlay) _overlay->paintFrame(painter, overlay);
  painter.setOpacity(1.0);
  _overlay->paintTint(painter, overlay);
}

// The overlay's texture, blended over the picture (blending is on).
void MpvGlVideoView::_blitOverlay(QSize viewport) {
  auto* source = qobject_cast<MpvGlFrameSource*>(_overlay->source());
  if (!source || !source->texture() || viewport.isEmpty()) return;
  const MpvOverlayLayer::Placement placement = _overlay->place(QSizeF(size()), _transform, shownSize(_source));
  if (placement.isEmpty()) return;
  const double ratio = devicePixelRatioF();
  const QRectF target(placement.target.x() * ratio, placement.target.y() * ratio, placement.target.width() * ratio,
                      placement.target.height() * ratio);
  // Mirrored like the picture below; the stored frame turned upright inside its place.
  QMatrix4x4 transform;
  if (_transform.mirrored) transform.scale(-1, 1);
  transform *= QOpenGLTextureBlitter::targetTransform(target, QRect(QPoint(0, 0), viewport));
  if (placement.rotation) transform.rotate(float(-placement.rotation), 0, 0, 1);
  const QSize textureSize = source->textureSize();
  QRect pixels = storedPixels(placement.source, placement.rotation, textureSize);
  pixels.moveTop(textureSize.height() - pixels.top() - pixels.height());
  const QMatrix3x3 from = QOpenGLTextureBlitter::sourceTransform(pixels, textureSize,
                                                                 QOpenGLTextureBlitter::OriginTopLeft);
  _blitter->bind();
  _blitter->setOpacity(float(overlayBlend(_overlay->style()).frameOpacity));
  _blitter->blit(source->texture(), transform, from);
  _blitter->release();
}

}  // namespace vantelo
