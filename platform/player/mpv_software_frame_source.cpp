#include "mpv_software_frame_source.h"

#include <QMetaObject>
#include <mpv/render.h>
#include <utility>

namespace vantelo {

MpvSoftwareFrameSource::~MpvSoftwareFrameSource() { detach(); }

bool MpvSoftwareFrameSource::attach(mpv_handle* mpv) {
  if (_context || !mpv) return _context != nullptr;
  char apiType[] = MPV_RENDER_API_TYPE_SW;
  mpv_render_param params[] = {
      {MPV_RENDER_PARAM_API_TYPE, apiType},
      {MPV_RENDER_PARAM_INVALID, nullptr},
  };
  if (mpv_render_context_create(&_context, mpv, params) < 0) {
    _context = nullptr;
    return false;
  }
  installUpdateCallback(_context);
  return true;
}

std::unique_ptr<MpvFrameSource> MpvSoftwareFrameSource::handOver() {
  if (!_context) return nullptr;
  // The new source tells the next file's first frame by mpv's word on the frame it has queued;
  // a libmpv that cannot say keeps no context.
  mpv_render_frame_info info{};
  mpv_render_param query{MPV_RENDER_PARAM_NEXT_FRAME_INFO, &info};
  if (mpv_render_context_get_info(_context, query) < 0) return nullptr;
  auto next = std::make_unique<MpvSoftwareFrameSource>();
  next->awaitNewFrame();
  // This source stops rendering before mpv's callback is pointed at the new one; an update
  // that came to this one meanwhile is looked at by the new one. The new source starts with no
  // image: nothing of the last file can be painted from it.
  mpv_render_context* context = std::exchange(_context, nullptr);
  installUpdateCallback(nullptr);
  next->_context = context;
  next->installUpdateCallback(context);
  QMetaObject::invokeMethod(next.get(), "_onUpdate", Qt::QueuedConnection);
  return next;
}

void MpvSoftwareFrameSource::detach() {
  if (!_context) return;
  installUpdateCallback(nullptr);
  mpv_render_context_free(_context);
  _context = nullptr;
}

namespace {
void makeOpaque(QImage& image) {
  uchar* bytes = image.bits();
  const qsizetype size = image.sizeInBytes();
  for (qsizetype i = 3; i < size; i += 4) bytes[i] = 0xFF;
}
}  // namespace

void MpvSoftwareFrameSource::setBlended(bool blended) {
  if (blended == _blended) return;
  _blended = blended;
  if (blended && !_image.isNull()) makeOpaque(_image);
}

bool MpvSoftwareFrameSource::renderFrame() {
  if (!_context) return false;
  const QSize size = renderSize();
  // RGBX8888 is "rgb0": bytes r, g, b, padding. QImage rows are 32-bit aligned; a width that is a
  // multiple of 16 pixels also keeps the 64-byte alignment mpv prefers.
  if (_image.size() != size) _image = QImage(size, QImage::Format_RGBX8888);
  int surface[2] = {size.width(), size.height()};
  char format[] = "rgb0";
  size_t stride = size_t(_image.bytesPerLine());
  int block = 0;
  mpv_render_param params[] = {
      {MPV_RENDER_PARAM_SW_SIZE, surface},
      {MPV_RENDER_PARAM_SW_FORMAT, format},
      {MPV_RENDER_PARAM_SW_STRIDE, &stride},
      {MPV_RENDER_PARAM_SW_POINTER, _image.bits()},
      {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
      {MPV_RENDER_PARAM_INVALID, nullptr},
  };
  const bool rendered = mpv_render_context_render(_context, params) >= 0;
  if (rendered && _blended) makeOpaque(_image);
  return rendered;
}

}  // namespace vantelo
