/*
 * Turns a camera failure into display text by looking for telltale words. A refused permission is
 * checked before an absent camera, and whatever matches neither keeps its raw text behind a
 * general prefix.
 */
#include "features/recording/presentation/widgets/camera_error_text.h"

#include "core/errors.h"
#include "core/ports/camera_component.h"

namespace vantelo {

namespace {
// The search is case-sensitive, so callers pass lowercased text and lowercase words.
bool any(const QString& text, std::initializer_list<const char*> words) {
  for (const char* word : words) {
    if (text.contains(QLatin1String(word))) return true;
  }
  return false;
}
}  // namespace

QString humanizeCameraError(const QString& code, const QString& message) {
  const QString text = (code + u' ' + message).toLower();
  // Code and message are searched together, so a refusal named in only one of them counts, and it
  // wins over the no-device code below.
  if (any(text, {"denied", "notauthorized", "permission", "authorized"})) {
    return QString::fromUtf8(kCameraPermissionMessage);
  }
  // A machine without a camera is told so plainly, not shown a device error.
  if (code == QLatin1String(kCameraNoDevice)) return QString::fromUtf8(kNoCameraMessage);
  return QStringLiteral("摄像头无法启动：") + (message.isEmpty() ? code : message);
}

QString humanizeCameraError(std::exception_ptr error) {
  try {
    // `error` must hold an exception; rethrowing a null pointer is undefined.
    std::rethrow_exception(error);
  } catch (const PlatformException& platform) {
    return humanizeCameraError(platform.code(), platform.message());
  } catch (const std::exception& other) {
    const QString full = errorText(other);
    const QString text = full.toLower();
    if (any(text, {"denied", "notauthorized", "not authorized", "permission"})) {
      return QString::fromUtf8(kCameraPermissionMessage);
    }
    // Both words are needed, in any order.
    if (text.contains(QLatin1String("device")) && text.contains(QLatin1String("null"))) {
      return QString::fromUtf8(kNoCameraMessage);
    }
    return QStringLiteral("摄像头无法启动：") + full;
  } catch (...) {
    return QStringLiteral("摄像头无法启动：") + errorText(std::current_exception());
  }
}

}  // namespace vantelo
