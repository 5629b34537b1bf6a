#include "mpv_software_frame_source.h"

#include <mpv/render.h>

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
