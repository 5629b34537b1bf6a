#pragma once

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <memory>

#include "mpv_frame_source.h"

namespace vantelo {

// Renders with OpenGL into a texture of a context of its own that shares its objects with every
// view (the process-wide share context): the render context lives as long as the core, so
// re-parenting a view (fullscreen) or hiding it costs nothing and never stalls playback.
// Needs Qt::AA_ShareOpenGLContexts set before the application object is created
// (see prepareVideoPlayerApplication); attach() fails without it.
// True when the process's shared OpenGL context is drawn by a software rasterizer (no graphics
// hardware: llvmpipe, softpipe, swrast, SwiftShader). Rendering frames through it costs about
// three times the CPU of mpv's own software renderer. Asked once per process (UI thread).
bool openGlRendersInSoftware();

class MpvGlFrameSource : public MpvFrameSource {
  Q_OBJECT

 public:
  using MpvFrameSource::MpvFrameSource;
  ~MpvGlFrameSource() override;

  bool attach(mpv_handle* mpv) override;
  void detach() override;
  // The texture holding the last rendered frame (0 before the first), bottom-left origin.
  unsigned texture() const;
  QSize textureSize() const;

 protected:
  bool renderFrame() override;
  bool dropFrame() override;

 private:
  std::unique_ptr<QOpenGLContext> _gl;
  std::unique_ptr<QOffscreenSurface> _surface;
  std::unique_ptr<QOpenGLFramebufferObject> _fbo;
  mpv_render_context* _context = nullptr;
};

}  // namespace vantelo
