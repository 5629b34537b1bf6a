#pragma once

// Renders the frames of one mpv core through one mpv_render_context (a core has at most one).
// The render context exists from before the file is loaded until the core shuts down, whether
// or not a view shows the frames: with vo=libmpv a core without a render context plays no
// video, and one whose frames are not rendered stalls.
//
// Frames are rendered on the UI thread when mpv says a new one is due; every render passes
// MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME = 0 so it never waits for the frame's display time.
//
// A core kept for another player keeps its render context too (see handOver()): the context
// keeps what its renderer set up for the size it rendered at, so the next file's first frame
// at that size is not set up again (mpv's software scaler: 4–6 ms at 960×540).

#include <QObject>
#include <QSize>
#include <memory>

struct mpv_handle;
struct mpv_render_context;

namespace vantelo {

class MpvFrameSource : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  ~MpvFrameSource() override = default;

  // Creates the render context on `mpv`; false when this kind of rendering is unavailable.
  virtual bool attach(mpv_handle* mpv) = 0;
  // Frees the render context; must happen before the core is destroyed.
  virtual void detach() = 0;
  // For the core's next file, once its last one is stopped: a new source of this kind that
  // takes this one's render context over, leaving this one detached (its last frame stays for a
  // view still showing it, and whoever still points at this source sees no later frame). The
  // new source shows nothing until the next file's own first frame: what mpv draws again in
  // the meantime is the last file's picture (still held in the context), consumed unseen.
  // Null when this kind of rendering cannot hand its context on.
  virtual std::unique_ptr<MpvFrameSource> handOver() { return nullptr; }
  bool isAttached() const { return _context != nullptr; }
  // The video's own picture size, as stored; re-renders when it changes.
  void setFrameSize(QSize size);
  QSize frameSize() const { return _frameSize; }
  // The picture's rotation tag (0, 90, 180 or 270 degrees clockwise). Frames are rendered as
  // stored, and the views turn them upright.
  void setRotation(int degrees);
  int rotation() const { return _rotation; }
  // The device-pixel size of the view showing the frames (empty: no view shown).
  void setViewSize(QSize size);
  // The device-pixel size a view is about to be shown at, before any view shows the frames: the
  // first frames are rendered at that size, so the renderer is set up for it once instead of
  // for the unviewed size first (each new size costs mpv's scaler a set-up). The first shown
  // view's own size replaces it.
  void setExpectedViewSize(QSize size);
  // The size frames are rendered at: the stored picture's size, reduced (keeping its shape) so
  // that, turned upright, it fits the view (or the expected view before one is shown), or
  // kUnviewedBox while no view shows it; never larger than the picture.
  QSize renderSize() const;
  static constexpr QSize kUnviewedBox{640, 360};
  // Frames rendered so far.
  quint64 frameCount() const { return _frameCount; }
  // Renders the current frame again (after a size change).
  void redraw();
  // While held, mpv's frames wait unrendered (the latest is rendered after release, behind the
  // paints already asked for): a player holds the frame after its first while it finishes
  // opening, so that neither the opening nor the first frame's paint waits behind a render
  // nobody looks at yet.
  void holdFrames();
  void releaseFrames();

 Q_SIGNALS:
  void frameRendered();
  // A new frame of the video was rendered (not a redraw of the current one).
  void newFrameRendered();

 protected:
  bool event(QEvent* event) override;
  // Renders into the target; returns false when nothing was rendered.
  virtual bool renderFrame() = 0;
  // Consumes the frame mpv has queued without rendering it (so mpv goes on as if it were
  // shown); a renderer that needs its graphics context current for that overrides it.
  virtual bool dropFrame();
  void installUpdateCallback(mpv_render_context* context);
  // Until the next frame mpv gives is a new one (not its last picture drawn again), frames are
  // dropped: set on a source that took over a context that showed another file.
  void awaitNewFrame() { _awaitingNewFrame = true; }
  void frameDone();

 private Q_SLOTS:
  void _onUpdate();

 private:
  mpv_render_context* _context = nullptr;
  QSize _frameSize;
  int _rotation = 0;
  QSize _viewSize;
  QSize _expectedViewSize;
  quint64 _frameCount = 0;
  bool _hasFrame = false;  // mpv has given a frame to render
  bool _held = false;
  bool _heldUpdate = false;  // mpv asked for a render while held
  bool _awaitingNewFrame = false;
};

}  // namespace vantelo
