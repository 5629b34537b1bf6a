#include "mpv_frame_source.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <algorithm>
#include <mpv/render.h>

#include "core/logging.h"
#include "stage_geometry.h"

namespace vantelo {

namespace {
const QEvent::Type kRenderHeldFrame = QEvent::Type(QEvent::registerEventType());
}  // namespace

void MpvFrameSource::setFrameSize(QSize size) {
  if (size == _frameSize) return;
  _frameSize = size;
  redraw();
}

void MpvFrameSource::setRotation(int degrees) {
  degrees = quarterTurnDegrees(degrees);
  if (degrees == _rotation) return;
  const QSize before = renderSize();
  _rotation = degrees;
  if (renderSize() != before) redraw();
}

void MpvFrameSource::setViewSize(QSize size) {
  // A view was shown: the expectation has served (a later hide renders at the unviewed size).
  const bool expectationEnds = !size.isEmpty() && !_expectedViewSize.isEmpty();
  if (size == _viewSize && !expectationEnds) return;
  const QSize before = renderSize();
  _viewSize = size;
  // Hidden, nothing shows the frame: the next one is rendered at the unviewed size (rendering
  // this one again would set mpv's scaler up for a size nobody sees).
  if (size.isEmpty()) return;
  _expectedViewSize = QSize();
  if (renderSize() != before) redraw();
}

void MpvFrameSource::setExpectedViewSize(QSize size) {
  if (!_viewSize.isEmpty() || size == _expectedViewSize) return;  // a shown view decides
  const QSize before = renderSize();
  _expectedViewSize = size;
  if (renderSize() != before) redraw();
}

QSize MpvFrameSource::renderSize() const {
  constexpr QSize kPlaceholder(64, 36);
  if (_frameSize.isEmpty()) return kPlaceholder;
  const QSize shown = _viewSize.isEmpty() ? _expectedViewSize : _viewSize;
  const QSize upright = shown.isEmpty() ? kUnviewedBox : shown;
  // The box the stored picture must fit so that, turned, it fits the upright one.
  const QSize box = displayedSize(upright, _rotation);
  if (_frameSize.width() <= box.width() && _frameSize.height() <= box.height()) return _frameSize;
  QSize fitted = _frameSize.scaled(box, Qt::KeepAspectRatio);
  // Even sizes keep chroma planes whole; at least 2×2.
  fitted = QSize(std::max(2, fitted.width() & ~1), std::max(2, fitted.height() & ~1));
  return fitted;
}

void MpvFrameSource::redraw() {
  // Before mpv's first frame there is nothing to render again (the first is rendered when it
  // comes, at the size then in force).
  if (_context && _hasFrame && renderFrame()) frameDone();
}

void MpvFrameSource::installUpdateCallback(mpv_render_context* context) {
  _context = context;
  if (!context) return;
  // Runs on an mpv thread: only post to the UI thread (the render context is freed, and with it
  // this callback, before the source is deleted).
  mpv_render_context_set_update_callback(
      context,
      [](void* self) {
        QMetaObject::invokeMethod(static_cast<MpvFrameSource*>(self), "_onUpdate", Qt::QueuedConnection);
      },
      this);
}

void MpvFrameSource::holdFrames() { _held = true; }

void MpvFrameSource::releaseFrames() {
  if (!_held) return;
  _held = false;
  if (!_heldUpdate) return;
  _heldUpdate = false;
  // Posted at the low priority of widget paints, so it comes after the paint of the frame shown.
  QCoreApplication::postEvent(this, new QEvent(kRenderHeldFrame), Qt::LowEventPriority);
}

bool MpvFrameSource::event(QEvent* event) {
  if (event->type() != kRenderHeldFrame) return QObject::event(event);
  _onUpdate();
  return true;
}

void MpvFrameSource::_onUpdate() {
  if (!_context) return;
  if (_held) {
    _heldUpdate = true;
    return;
  }
  const uint64_t flags = mpv_render_context_update(_context);
  if (!(flags & MPV_RENDER_UPDATE_FRAME)) return;
  if (_awaitingNewFrame) {
    // A frame drawn again (REDRAW) repeats the picture the context holds, which belongs to the
    // file shown before; the next file's first frame is a new one.
    mpv_render_frame_info info{};
    mpv_render_param query{MPV_RENDER_PARAM_NEXT_FRAME_INFO, &info};
    const bool known = mpv_render_context_get_info(_context, query) >= 0;
    const bool fresh = known && (info.flags & MPV_RENDER_FRAME_INFO_PRESENT) &&
                       !(info.flags & MPV_RENDER_FRAME_INFO_REDRAW);
    if (!fresh) {
      if (!dropFrame()) qCWarning(lcPlayback, "a frame of the previous file could not be dropped");
      return;
    }
    _awaitingNewFrame = false;
  }
  if (renderFrame()) {
    _hasFrame = true;
    frameDone();
    Q_EMIT newFrameRendered();
  }
}

bool MpvFrameSource::dropFrame() {
  if (!_context) return false;
  int skip = 1;
  int block = 0;
  mpv_render_param params[] = {
      {MPV_RENDER_PARAM_SKIP_RENDERING, &skip},
      {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
      {MPV_RENDER_PARAM_INVALID, nullptr},
  };
  return mpv_render_context_render(_context, params) >= 0;
}

void MpvFrameSource::frameDone() {
  ++_frameCount;
  Q_EMIT frameRendered();
}

}  // namespace vantelo
