#include "ffmpeg_camera.h"

#include <QPointer>
#include <QThreadPool>
#include <mutex>
#include <qcoro/qcorofuture.h>

#include "camera_capture.h"
#include "core/async/worker.h"
#include "core/errors.h"

namespace vantelo::camera {

// The capture thread's way to this object: a pointer it may use only under the mutex, cleared
// by the destructor before the QObject goes (queued calls to a deleted QObject are dropped).
struct CameraRelay {
  std::mutex mutex;
  FfmpegCamera* camera = nullptr;
  std::weak_ptr<CameraCapture> capture;

  template <typename F>
  void post(F call) {
    std::lock_guard lock(mutex);
    if (camera) QMetaObject::invokeMethod(camera, std::move(call), Qt::QueuedConnection);
  }
};

namespace {

QCoro::Task<void> joinCapture(std::shared_ptr<CameraCapture> capture) {
  capture->requestStop();
  auto join = [capture] { capture->join(); };
  co_await runOnWorker(std::move(join));
}

}  // namespace

FfmpegCamera::FfmpegCamera(std::optional<CameraInput> input, QObject* parent)
    : CameraComponent(parent), _input(std::move(input)), _relay(std::make_shared<CameraRelay>()) {
  _relay->camera = this;
}

FfmpegCamera::~FfmpegCamera() {
  {
    std::lock_guard lock(_relay->mutex);
    _relay->camera = nullptr;
  }
  if (_capture) {
    _capture->requestStop();
    // The pool is drained before the program ends, so the recording is finalised, not cut.
    QThreadPool::globalInstance()->start([capture = _capture] { capture->join(); });
  }
}

QCoro::Task<void> FfmpegCamera::open() {
  if (_destroyed) throw PlatformException(QString::fromLatin1(kCameraFailed), QStringLiteral("camera destroyed"));
  if (_capture) throw StateError(QStringLiteral("camera already open"));
  QPointer<FfmpegCamera> self(this);
  CameraInput input;
  if (_input) {
    input = *_input;
  } else {
    auto choose = [] { return defaultCameraInput(); };
    input = co_await runOnWorker(std::move(choose));
    // The camera went while the devices were listed.
    if (!self || _destroyed)
      throw PlatformException(QString::fromLatin1(kCameraFailed), QStringLiteral("camera destroyed"));
  }
  std::shared_ptr<CameraRelay> relay = _relay;
  CameraCapture::Callbacks callbacks;
  callbacks.frameReady = [relay] {
    relay->post([relay] {
      std::shared_ptr<CameraCapture> capture = relay->capture.lock();
      if (capture) capture->frameTaken();
      if (relay->camera) Q_EMIT relay->camera->previewFrameReady();
    });
  };
  callbacks.failed = [relay](QString code, QString message) {
    relay->post([relay, code, message] {
      if (relay->camera && !relay->camera->isDestroyed()) Q_EMIT relay->camera->failed(code, message);
    });
  };
  _capture = std::make_shared<CameraCapture>(input, std::move(callbacks));
  _relay->capture = _capture;
  std::shared_ptr<CameraCapture> capture = _capture;
  QFuture<Outcome<bool>> started = capture->started();
  const Outcome<bool> outcome = co_await started;
  if (outcome.error) std::rethrow_exception(outcome.error);
}

QImage FfmpegCamera::previewFrame() const { return _capture ? _capture->latestFrame() : QImage(); }

bool FfmpegCamera::isRecording() const { return _capture && _capture->isRecording(); }

QCoro::Task<bool> FfmpegCamera::recordVideo(QString path) {
  if (_destroyed || !_capture) co_return false;
  std::shared_ptr<CameraCapture> capture = _capture;
  QFuture<bool> answer = capture->startRecording(std::move(path));
  const bool started = co_await answer;
  co_return started;
}

QCoro::Task<std::optional<CameraRecordingResult>> FfmpegCamera::stopRecording() {
  if (!_capture) co_return std::nullopt;
  std::shared_ptr<CameraCapture> capture = _capture;
  auto answer = capture->stopRecording();
  Outcome<std::optional<CameraRecordingResult>> outcome = co_await answer;
  if (outcome.error) std::rethrow_exception(outcome.error);
  co_return std::move(*outcome.value);
}

QCoro::Task<void> FfmpegCamera::destroy() {
  _destroyed = true;
  if (!_capture) co_return;
  // Only the capture is used from here: this object may be deleted while the join runs.
  co_await joinCapture(_capture);
}

}  // namespace vantelo::camera
