/*
 * Forwards both factory calls: create() builds a camera with no fixed input, devices() returns the
 * cameraDevices() list.
 */
#include "ffmpeg_camera_factory.h"

#include "camera_input.h"
#include "ffmpeg_camera.h"

namespace vantelo::camera {

std::unique_ptr<CameraComponent> FfmpegCameraFactory::create() { return std::make_unique<FfmpegCamera>(); }

QList<CameraDeviceInfo> FfmpegCameraFactory::devices() { return cameraDevices(); }

}  // namespace vantelo::camera
