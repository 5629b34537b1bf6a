#pragma once

// The camera capture component on FFmpeg's capture devices (see camera_input.h for which
// input it opens). The capture runs on a thread of its own (camera_capture.h); this object
// lives on the UI thread, relays the thread's notifications to it and awaits the thread's
// answers without blocking it.

#include <memory>

#include "camera_input.h"
#include "core/ports/camera_component.h"

namespace vantelo::camera {

class CameraCapture;
struct CameraRelay;

class FfmpegCamera : public CameraComponent {
  Q_OBJECT

 public:
  // `input` none: the default input (defaultCameraInput) is chosen when opening.
  explicit FfmpegCamera(std::optional<CameraInput> input = std::nullopt, QObject* parent = nullptr);
  // Without an awaited destroy(), the capture is told to stop and joined on a worker.
  ~FfmpegCamera() override;

  QCoro::Task<void> open() override;
  QImage previewFrame() const override;
  bool isRecording() const override;
  bool isDestroyed() const override { return _destroyed; }
  QCoro::Task<bool> recordVideo(QString path) override;
  QCoro::Task<std::optional<CameraRecordingResult>> stopRecording() override;
  QCoro::Task<void> destroy() override;

 private:
  std::optional<CameraInput> _input;
  std::shared_ptr<CameraRelay> _relay;
  std::shared_ptr<CameraCapture> _capture;
  bool _destroyed = false;
};

}  // namespace vantelo::camera
