#include "core/ports/camera_component.h"

namespace vantelo {

namespace {
// Set once by the host before any screen exists; read on the UI thread only.
CameraComponentFactory* registeredCameraFactory = nullptr;
}  // namespace

void setCameraComponentFactory(CameraComponentFactory* factory) { registeredCameraFactory = factory; }

CameraComponentFactory* cameraComponentFactory() { return registeredCameraFactory; }

}  // namespace vantelo
