#pragma once

// The dancer's message for a camera failure.

#include <QString>
#include <exception>

namespace vantelo {

inline constexpr const char* kCameraPermissionMessage =
    "未获得摄像头权限。请在系统设置中允许 Vantelo 使用摄像头，然后重试跟拍。";
inline constexpr const char* kNoCameraMessage = "未检测到摄像头设备。";

// A camera component's error (code and message): the permission message when its text speaks
// of a denial or authorisation, "未检测到摄像头设备。" when the code says there is no device,
// else "摄像头无法启动：" + the message (or the code when the message is empty).
QString humanizeCameraError(const QString& code, const QString& message);
// Any failure: a PlatformException as above; another error by its text form.
QString humanizeCameraError(std::exception_ptr error);

}  // namespace vantelo
