#pragma once

// FollowCamHandle over the camera capture component (CameraFollowCamHandle): what the selfie
// preview hands to the practice screen once its camera is up.

#include <QPointer>

#include "core/ports/camera_component.h"
#include "core/ports/follow_cam_handle.h"

namespace vantelo {

class CameraFollowCamHandle : public FollowCamHandle {
 public:
  explicit CameraFollowCamHandle(CameraComponent* camera) : _camera(camera) {}

  // True while the component exists and does not report itself destroyed.
  bool isReady() const override;
  bool isRecording() const override;
  QCoro::Task<void> startRecording(QString path) override;
  QCoro::Task<std::optional<FollowCamRecording>> stopRecording() override;

 private:
  QPointer<CameraComponent> _camera;
};

}  // namespace vantelo
