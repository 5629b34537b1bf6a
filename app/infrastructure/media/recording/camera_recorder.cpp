/*
 * Adapts a camera component it does not own to the recording handle, turning a refused start into
 * an exception and an unusable result into an absent one.
 */
#include "infrastructure/media/recording/camera_recorder.h"

#include <QFileInfo>

#include "core/errors.h"

namespace vantelo {

bool CameraFollowCamHandle::isReady() const { return _camera && !_camera->isDestroyed(); }

bool CameraFollowCamHandle::isRecording() const { return _camera && _camera->isRecording(); }

QCoro::Task<void> CameraFollowCamHandle::startRecording(QString path) {
  // The guarded copy lives in the coroutine frame, and nothing after the suspension reads this
  // handle's members.
  QPointer<CameraComponent> camera = _camera;
  bool started = false;
  if (camera) started = co_await camera->recordVideo(std::move(path));
  // A camera that is already gone ends here too, since started is then still false.
  if (!started) throw StateError(QStringLiteral("recordVideo 返回 false"));
}

QCoro::Task<std::optional<FollowCamRecording>> CameraFollowCamHandle::stopRecording() {
  QPointer<CameraComponent> camera = _camera;
  if (!camera) co_return std::nullopt;
  const std::optional<CameraRecordingResult> result = co_await camera->stopRecording();
  if (!result || result->path.isEmpty()) co_return std::nullopt;
  // The camera's own count can be stale: the file itself decides whether anything was written.
  const QFileInfo file(result->path);
  if (!file.isFile() || file.size() <= 0) co_return std::nullopt;
  FollowCamRecording recording;
  recording.path = result->path;
  // Zero or a negative capture time leaves the field at its default, while the in-file time is
  // passed on unchecked.
  if (result->firstFrameCaptureUs > 0) recording.firstFrameCaptureUs = result->firstFrameCaptureUs;
  recording.firstFrameFileUs = result->firstFrameFileUs;
  co_return recording;
}

}  // namespace vantelo
