/*
 * Draws mpv's frames into a framebuffer texture, using an OpenGL context that shares its objects
 * with Qt's global share context. attach() builds that context, an offscreen surface and mpv's
 * render context; renderFrame() then fills the framebuffer that texture() and textureSize() report
 * on, and detach() takes everything down. A non-null _context is the mark of being attached, and
 * the other methods test it before they touch _gl or _surface.
 */
#include "mpv_gl_frame_source.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <mpv/render.h>
#include <mpv/render_gl.h>

namespace vantelo {

namespace {
// mpv looks up its GL functions through this, so a context must be current during the lookup;
// without one the result is null.
void* procAddress(void*, const char* name) {
  QOpenGLContext* current = QOpenGLContext::currentContext();
  return current ? reinterpret_cast<void*>(current->getProcAddress(name)) : nullptr;
}
}  // namespace

bool openGlRendersInSoftware() {
  // The first answer is kept for the process, including the false given when there is no share
  // context or the probe can't be made current.
  static const bool software = [] {
    QOpenGLContext* share = QOpenGLContext::globalShareContext();
    if (!share) return false;
    QOpenGLContext probe;
    probe.setShareContext(share);
    probe.setFormat(share->format());
    QOffscreenSurface surface;
    surface.setFormat(share->format());
    surface.create();
    if (!probe.create() || !probe.makeCurrent(&surface)) return false;
    const auto* text = reinterpret_cast<const char*>(probe.functions()->glGetString(GL_RENDERER));
    // Copied while the probe is still current, and lowercased so that "SwiftShader" matches
    // "swiftshader".
    const QByteArray renderer = QByteArray(text ? text : "").toLower();
    probe.doneCurrent();
    for (const char* rasterizer : {"llvmpipe", "softpipe", "software rasterizer", "swrast", "swiftshader"})
      if (renderer.contains(rasterizer)) return true;
    return false;
  }();
  return software;
}

MpvGlFrameSource::~MpvGlFrameSource() { detach(); }

bool MpvGlFrameSource::attach(mpv_handle* mpv) {
  // A second call keeps the existing render context and returns true, whichever handle it gets.
  if (_context || !mpv) return _context != nullptr;
  QOpenGLContext* share = QOpenGLContext::globalShareContext();
  if (!share) return false;
  _gl = std::make_unique<QOpenGLContext>();
  _gl->setShareContext(share);
  _gl->setFormat(share->format());
  if (!_gl->create()) {
    _gl.reset();
    return false;
  }
  _surface = std::make_unique<QOffscreenSurface>();
  _surface->setFormat(_gl->format());
  _surface->create();
  if (!_gl->makeCurrent(_surface.get())) {
    _surface.reset();
    _gl.reset();
    return false;
  }
  mpv_opengl_init_params init{procAddress, nullptr};
  char apiType[] = MPV_RENDER_API_TYPE_OPENGL;
  mpv_render_param params[] = {
      {MPV_RENDER_PARAM_API_TYPE, apiType},
      {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &init},
      {MPV_RENDER_PARAM_INVALID, nullptr},
  };
  const bool created = mpv_render_context_create(&_context, mpv, params) >= 0;
  if (!created) _context = nullptr;
  _gl->doneCurrent();
  if (!created) {
    _surface.reset();
    _gl.reset();
    return false;
  }
  // Installed last, once everything renderFrame() needs is in place.
  installUpdateCallback(_context);
  return true;
}

void MpvGlFrameSource::detach() {
  if (!_context) return;
  installUpdateCallback(nullptr);
  // The render context's GL objects belong to our context: free them with it current.
  _gl->makeCurrent(_surface.get());
  mpv_render_context_free(_context);
  _context = nullptr;
  // Deleted while _gl is still current, because the framebuffer belongs to that context.
  _fbo.reset();
  _gl->doneCurrent();
  _surface.reset();
  _gl.reset();
}

unsigned MpvGlFrameSource::texture() const { return _fbo ? _fbo->texture() : 0; }

QSize MpvGlFrameSource::textureSize() const { return _fbo ? _fbo->size() : QSize(); }

bool MpvGlFrameSource::renderFrame() {
  if (!_context) return false;
  if (!_gl->makeCurrent(_surface.get())) return false;
  const QSize size = renderSize();
  // A changed size replaces the framebuffer, so texture() may give another name after a render.
  if (!_fbo || _fbo->size() != size) _fbo = std::make_unique<QOpenGLFramebufferObject>(size);
  mpv_opengl_fbo target{int(_fbo->handle()), size.width(), size.height(), 0};
  int flipY = 0;
  // Zero keeps the render call from waiting for the frame's display time.
  int block = 0;
  mpv_render_param params[] = {
      {MPV_RENDER_PARAM_OPENGL_FBO, &target},
      {MPV_RENDER_PARAM_FLIP_Y, &flipY},
      {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
      {MPV_RENDER_PARAM_INVALID, nullptr},
  };
  const bool rendered = mpv_render_context_render(_context, params) >= 0;
  // The views sample this texture from their own contexts: finish before they do.
  _gl->functions()->glFinish();
  _gl->doneCurrent();
  return rendered;
}

bool MpvGlFrameSource::dropFrame() {
  // Even a dropped frame may set the renderer up for the new picture, with GL calls.
  if (!_context || !_gl->makeCurrent(_surface.get())) return false;
  const bool dropped = MpvFrameSource::dropFrame();
  _gl->doneCurrent();
  return dropped;
}

}  // namespace vantelo
