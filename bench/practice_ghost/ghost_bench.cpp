// The cost per frame of drawing the ghost over the reference, on each render path of the
// player: the reference alone, then the reference with the ghost laid over it, on the same
// frames in the same run. One frame is: the reference's frame rendered again (as a new frame
// would be), the ghost's too when it is laid over, and the view painted and finished.
//
//   ghost_bench <reference.mp4> <take.mp4> <software|opengl> [frames]
//
// Software runs on any platform; OpenGL needs an X server (QT_QPA_PLATFORM=xcb).

#include <QApplication>
#include <QElapsedTimer>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <qcoro/qcorotask.h>
#include <vector>

#include "mpv_frame_source.h"
#include "mpv_video_player.h"

using namespace vantelo;

namespace {

template <typename T>
void wait(QCoro::Task<T>&& task) {
  bool done = false;
  auto run = [&]() -> QCoro::Task<void> {
    co_await std::move(task);
    done = true;
  };
  QCoro::Task<void> runner = run();
  while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

struct Figures {
  double median = 0, p95 = 0;
};

Figures figures(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, size_t(double(ms.size()) * 0.95))]};
}

// Milliseconds per frame of `frames` frames.
std::vector<double> timeFrames(MpvVideoPlayer& reference, MpvVideoPlayer* ghost, QWidget* view, int frames) {
  std::vector<double> out;
  out.reserve(size_t(frames));
  auto* gl = qobject_cast<QOpenGLWidget*>(view);
  for (int i = 0; i < frames; ++i) {
    QElapsedTimer timer;
    timer.start();
    reference.frameSource()->redraw();
    if (ghost) ghost->frameSource()->redraw();
    view->repaint();
    if (gl) {
      gl->makeCurrent();
      gl->context()->functions()->glFinish();
      gl->doneCurrent();
    }
    out.push_back(double(timer.nsecsElapsed()) / 1e6);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  setlocale(LC_NUMERIC, "C");
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s reference.mp4 take.mp4 software|opengl [frames]\n", argv[0]);
    return 2;
  }
  const bool software = QByteArray(argv[3]) == "software";
  const int frames = argc > 4 ? std::max(20, atoi(argv[4])) : 300;
  MpvVideoPlayerOptions options;
  options.engine.extra = {{"ao", "null"}};
  options.render = software ? MpvRenderMode::software : MpvRenderMode::opengl;
  MpvVideoPlayer reference(QString::fromLocal8Bit(argv[1]), VideoViewType::platformView, options);
  MpvVideoPlayer ghost(QString::fromLocal8Bit(argv[2]), VideoViewType::platformView, options);
  wait(reference.initialize());
  wait(ghost.initialize());
  if (!reference.value().isInitialized || !ghost.value().isInitialized) {
    std::fprintf(stderr, "the videos could not be opened\n");
    return 1;
  }
  if (reference.rendersInSoftware() != software) {
    std::fprintf(stderr, "the %s path is not available here\n", argv[3]);
    return 1;
  }
  QWidget window;
  window.resize(1280, 720);
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  QWidget* view = reference.view();
  layout->addWidget(view);
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) std::fprintf(stderr, "the window was not shown\n");
  QTest::qWait(300);

  const VideoOverlayStyle style{.opacity = 0.58, .tint = QColor::fromRgba(0x22FF6B00)};
  // Warm-up, then alternating rounds so that both sets see the same machine.
  timeFrames(reference, nullptr, view, 20);
  std::vector<double> alone, withGhost;
  for (int round = 0; round < 4; ++round) {
    reference.setOverlay(nullptr, style);
    QTest::qWait(50);
    const auto a = timeFrames(reference, nullptr, view, frames / 4);
    alone.insert(alone.end(), a.begin(), a.end());
    reference.setOverlay(&ghost, style);
    QTest::qWait(50);
    const auto g = timeFrames(reference, &ghost, view, frames / 4);
    withGhost.insert(withGhost.end(), g.begin(), g.end());
  }
  const Figures fa = figures(alone), fg = figures(withGhost);
  std::printf("%s path, 1280x720 view, %d frames each\n", argv[3], int(alone.size()));
  std::printf("  reference alone:        median %.3f ms  p95 %.3f ms\n", fa.median, fa.p95);
  std::printf("  reference + ghost:      median %.3f ms  p95 %.3f ms\n", fg.median, fg.p95);
  std::printf("  the ghost's share:      median +%.3f ms  p95 +%.3f ms\n", fg.median - fa.median, fg.p95 - fa.p95);
  return 0;
}
