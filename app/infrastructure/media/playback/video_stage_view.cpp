/*
 * Switches one widget between a message panel and an embedded video widget, and keeps the video
 * placed as the size, zoom or aspect ratio changes. Changes to these values pass through
 * _layoutVideo, which recomputes the layout, moves the video and announces a changed crop. The
 * state decides what is painted and whether the video is moved.
 */
#include "infrastructure/media/playback/video_stage_view.h"

#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace vantelo {

namespace {
constexpr double kDefaultAspectRatio = 16.0 / 9.0;
}  // namespace

VideoStageView::VideoStageView(QWidget* parent) : QWidget(parent), _label(new QLabel(this)) {
  setObjectName(QStringLiteral("vantelo_vp"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 16, 16, 16);
  layout->addWidget(_label);
  _label->setAlignment(Qt::AlignCenter);
  _label->setWordWrap(true);
  setMinimumSize(32, 18);
  showLoading();
}

void VideoStageView::showLoading() {
  _state = State::loading;
  _label->setText(QStringLiteral("加载中…"));
  _label->setStyleSheet(QStringLiteral("color: #BDBDBD;"));
  _label->show();
  if (_video) _video->hide();
  update();
}

void VideoStageView::showError(const QString& text) {
  _state = State::error;
  _label->setText(text);
  _label->setStyleSheet(QStringLiteral("color: #EF9A9A; font-size: 13pt;"));
  _label->show();
  if (_video) _video->hide();
  update();
}

void VideoStageView::showVideo(QWidget* video, double aspectRatio) {
  // Set before _layoutVideo runs, because that places the video only in this state.
  _state = State::video;
  _label->hide();
  // A replaced video is hidden, not deleted; its owner stays responsible for it.
  if (_video && _video != video) _video->hide();
  _video = video;
  _aspectRatio = aspectRatio;
  if (_video) {
    if (_video->parentWidget() != this) _video->setParent(this);
    _layoutVideo();
    _video->show();
  }
  update();
}

QString VideoStageView::message() const { return _state == State::video ? QString() : _label->text(); }

void VideoStageView::setZoom(double zoom, QPointF focus) {
  if (zoom == _zoom && focus == _focus) return;
  _zoom = zoom;
  _focus = focus;
  _layoutVideo();
}

QRect VideoStageView::videoRect() const {
  // A ratio of 0 or below falls back to 16:9, so the layout never receives an unusable one.
  const double ratio = _aspectRatio > 0 ? _aspectRatio : kDefaultAspectRatio;
  const VideoStageLayout layout = videoStageLayout(QSizeF(size()), ratio, _zoom, _focus);
  const QRectF& t = layout.target;
  if (t.isEmpty()) return {};
  // Position and size are rounded separately, so the far edge can land a pixel outside; the
  // intersection cuts that off.
  return QRect(qRound(t.x()), qRound(t.y()), qRound(t.width()), qRound(t.height())).intersected(rect());
}

QRectF VideoStageView::crop() const { return _crop; }

void VideoStageView::paintEvent(QPaintEvent*) {
  if (_state == State::video) return;  // the stage below shows through around the picture
  QPainter painter(this);
  // The error panel is nearly opaque (255 * 0.87 rounds to 222), the loading panel a light veil
  // (66).
  const int alpha = _state == State::error ? qRound(255 * 0.87) : qRound(255 * 0.26);
  painter.fillRect(rect(), QColor(0, 0, 0, alpha));
}

void VideoStageView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _layoutVideo();
}

void VideoStageView::_layoutVideo() {
  const double ratio = _aspectRatio > 0 ? _aspectRatio : kDefaultAspectRatio;
  const QRectF crop = videoStageLayout(QSizeF(size()), ratio, _zoom, _focus).crop;
  // Under a message panel the video keeps its old geometry, but the crop is still updated;
  // showVideo places the video later.
  if (_video && _state == State::video) _video->setGeometry(videoRect());
  if (crop != _crop) {
    // Stored before the signal, so a listener calling crop() gets the new value.
    _crop = crop;
    Q_EMIT cropChanged();
  }
}

}  // namespace vantelo
