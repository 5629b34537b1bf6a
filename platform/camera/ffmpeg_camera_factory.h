#pragma once

#include "core/ports/camera_component.h"

namespace vantelo::camera {

// Makes FfmpegCamera components for the default input.
class FfmpegCameraFactory : public CameraComponentFactory {
 public:
  std::unique_ptr<CameraComponent> create() override;
  QList<CameraDeviceInfo> devices() override;
};

}  // namespace vantelo::camera
