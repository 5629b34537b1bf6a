#pragma once

// Which capture input the camera opens: the first V4L2 capture device at 640 × 480 or the
// nearest size it offers, or — for tests and for checking without a camera — any FFmpeg input
// format and source given as VANTELO_CAMERA_INPUT=FORMAT:SOURCE
// (for example "lavfi:testsrc2=size=640x480:rate=30"), with the input's options, when it needs
// any, in VANTELO_CAMERA_OPTIONS=NAME=VALUE,NAME=VALUE (for example a screen region:
// VANTELO_CAMERA_INPUT=x11grab::99+100,200 VANTELO_CAMERA_OPTIONS=video_size=640x360,framerate=30).

#include <QList>
#include <QPair>
#include <QSize>
#include <QString>
#include <optional>

#include "core/ports/camera_component.h"

namespace vantelo::camera {

inline constexpr QSize kPreferredSize{640, 480};

struct CameraInput {
  QString format;             // FFmpeg input format ("v4l2", "lavfi", …)
  QString source;             // the device or source text
  std::optional<QSize> size;  // asked of the device; none: the source decides
  // Synthetic sources produce frames as fast as they are read: they are paced to their own
  // timestamps so they behave like a camera.
  bool paced = false;
  // Further options of the input format, given to it as they are.
  QList<QPair<QString, QString>> options;
};

// The input named by VANTELO_CAMERA_INPUT, or none when it is not set. A value without a colon
// is refused (ArgumentError), and so are options that do not read NAME=VALUE with a name of
// lower-case letters, digits and underscores.
std::optional<CameraInput> inputFromEnvironment();

// The options of VANTELO_CAMERA_OPTIONS's form ("" gives none).
QList<QPair<QString, QString>> parseInputOptions(const QString& text);

// The V4L2 capture devices (/dev/video*), with their frame sizes, in name order.
QList<CameraDeviceInfo> v4l2Devices();

// The devices as the camera sees them: the environment's input alone when it is set.
QList<CameraDeviceInfo> cameraDevices();

// The input the camera opens. Fails with PlatformException(no_device) when there is none.
CameraInput defaultCameraInput();

// Of `sizes`, the one closest to `wanted` (by the difference of their areas, then widths).
std::optional<QSize> nearestSize(const QList<QSize>& sizes, QSize wanted);

}  // namespace vantelo::camera
