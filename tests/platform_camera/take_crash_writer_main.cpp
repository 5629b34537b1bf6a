// Records one take with the real camera (a lavfi source), a reference on the steady clock and
// the library's take repository, then exits; the crash test kills it at random moments.
//   take_crash_writer ROOT CAMERA_DIR
// The countdown runs 30 times faster than on the program's clock.

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <cstdio>
#include <qcoro/qcorotimer.h>

#include "core/time/clock.h"
#include "features/recording/data/local_take_repository.h"
#include "features/recording/presentation/recording_view_model.h"
#include "ffmpeg_camera.h"
#include "infrastructure/media/recording/camera_recorder.h"
#include "support/fake_media_player.h"

using namespace vantelo;

namespace {

// Only the waiting is shortened. Both time readings stay real, so the times noted for the take
// still fit the camera's own capture times.
class FastClock : public RecordingClock {
 public:
  qint64 wallMicros() const override { return nowMicros(); }
  qint64 steadyMicros() const override { return vantelo::steadyMicros(); }
  QCoro::Task<void> sleepFor(std::chrono::milliseconds duration) override {
    // Integer division turns waits below 30 ms into zero, which the 1 ms minimum prevents; 3000 ms
    // become 100 ms.
    return QCoro::sleepFor(std::max(std::chrono::milliseconds(1), duration / 30));
  }
};

// A player that is ready from the start and, with 60 s, longer than the 10 s range requested
// below.
class Reference : public test::FakeMediaPlayer {
 public:
  Reference() {
    initialized = true;
    durationValue = std::chrono::seconds(60);
  }
};

QCoro::Task<int> recordOnce(QString root, QString cameraDir) {
  camera::FfmpegCamera cam(camera::CameraInput{QStringLiteral("lavfi"), QStringLiteral("testsrc2=size=320x240:rate=30"),
                                               std::nullopt, true});
  co_await cam.open();
  LocalTakeRepository::Options options;
  options.root = root;
  auto takes = std::make_shared<LocalTakeRepository>(options);
  // Declared before the recorder, which keeps a pointer to it, so that it is destroyed after the
  // recorder.
  FastClock clock;
  RecordingViewModel::Options recorderOptions;
  recorderOptions.clock = &clock;
  recorderOptions.cameraFolder = cameraDir;
  RecordingViewModel recorder(takes, recorderOptions);
  Reference reference;
  RecordingStartRequest request;
  request.handle = std::make_shared<CameraFollowCamHandle>(&cam);
  // The time in microseconds gives each run its own file, as the runs of the crash test share one
  // camera folder.
  request.path = QDir(cameraDir).filePath(QStringLiteral("recording_%1.mp4").arg(nowMicros()));
  request.packId = QStringLiteral("pack_1");
  request.player = &reference;
  request.referencePath = QStringLiteral("/videos/teacher.mp4");
  request.startMs = 0;
  request.endMs = 10'000;
  co_await recorder.start(request);
  // Real time, not the fast clock's: the take is about 600 ms long.
  co_await QCoro::sleepFor(std::chrono::milliseconds(600));
  const std::optional<PracticeTake> take = co_await recorder.stop();
  co_await cam.destroy();
  std::printf("saved %s\n", take ? qPrintable(take->id()) : "nothing");
  // The crash test counts exit code 0 as a completed run and expects a stored take for it, so 0
  // may only be returned once the take was saved.
  co_return take ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() != 3) return 64;
  QDir().mkpath(args[2]);
  int status = 1;
  // Started from inside the event loop, because QCoreApplication::exit has no effect before exec()
  // is running.
  QTimer::singleShot(0, [&] {
    // The lambda captures nothing and gets its values as parameters, which are kept in the
    // coroutine frame after the temporary closure is gone.
    [](QString root, QString dir, int* out) -> QCoro::Task<void> {
      *out = co_await recordOnce(root, dir);
      QCoreApplication::exit(*out);
    }(args[1], args[2], &status);
  });
  app.exec();
  return status;
}
