/*
 * Decides what the camera opens and lists what it could open. The environment's input comes first;
 * without it the /dev/video* nodes are opened one by one, asked for their capabilities and frame
 * sizes, and the first capture device is taken with the size nearest to kPreferredSize. Nothing is
 * kept between calls, so each one reads the environment and the devices afresh.
 */
#include "camera_input.h"

#include <linux/videodev2.h>
#include <sys/ioctl.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "core/errors.h"

namespace vantelo::camera {

namespace {

// A signal can interrupt an ioctl before it has done its work; it is then repeated, so callers see
// only real results.
int xioctl(int fd, unsigned long request, void* argument) {
  int status;
  do {
    status = ioctl(fd, request, argument);
  } while (status < 0 && errno == EINTR);
  return status;
}

// Walks the pixel formats and, for each, its frame sizes, until the driver refuses the next index.
// Formats often share sizes, hence the contains() checks.
QList<QSize> frameSizes(int fd) {
  QList<QSize> sizes;
  v4l2_fmtdesc format{};
  format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  for (format.index = 0; xioctl(fd, VIDIOC_ENUM_FMT, &format) == 0; ++format.index) {
    v4l2_frmsizeenum size{};
    size.pixel_format = format.pixelformat;
    for (size.index = 0; xioctl(fd, VIDIOC_ENUM_FRAMESIZES, &size) == 0; ++size.index) {
      if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
        const QSize found(int(size.discrete.width), int(size.discrete.height));
        if (!sizes.contains(found)) sizes.append(found);
      } else {
        // A stepwise or continuous range: its ends, and the preferred size when it fits.
        const auto& range = size.stepwise;
        for (QSize found :
             {QSize(int(range.max_width), int(range.max_height)), QSize(int(range.min_width), int(range.min_height))}) {
          if (!sizes.contains(found)) sizes.append(found);
        }
        if (kPreferredSize.width() >= int(range.min_width) && kPreferredSize.width() <= int(range.max_width) &&
            kPreferredSize.height() >= int(range.min_height) && kPreferredSize.height() <= int(range.max_height) &&
            !sizes.contains(kPreferredSize))
          sizes.append(kPreferredSize);
        // A range is described whole at index 0, so there is no further entry to ask for.
        break;
      }
    }
  }
  // Largest area first; the product is taken in 64 bits so that big sizes cannot overflow an int.
  std::sort(sizes.begin(), sizes.end(),
            [](QSize a, QSize b) { return qint64(a.width()) * a.height() > qint64(b.width()) * b.height(); });
  return sizes;
}

}  // namespace

std::optional<CameraInput> inputFromEnvironment() {
  const QString value = qEnvironmentVariable("VANTELO_CAMERA_INPUT");
  if (value.isEmpty()) return std::nullopt;
  // Only the first colon splits, so "x11grab::99+100,200" gives the format "x11grab" and the
  // source ":99+100,200". A colon at 0 would leave the format empty and is refused like a missing
  // one.
  const qsizetype colon = value.indexOf(u':');
  if (colon <= 0) throw ArgumentError(QStringLiteral("VANTELO_CAMERA_INPUT must read FORMAT:SOURCE"));
  CameraInput input;
  input.format = value.left(colon);
  input.source = value.mid(colon + 1);
  // Devices deliver frames as they are captured (a camera, a screen); only generated sources and
  // files are paced.
  input.paced = input.format != QLatin1String("v4l2") && input.format != QLatin1String("x11grab");
  input.options = parseInputOptions(qEnvironmentVariable("VANTELO_CAMERA_OPTIONS"));
  return input;
}

QList<QPair<QString, QString>> parseInputOptions(const QString& text) {
  QList<QPair<QString, QString>> options;
  if (text.trimmed().isEmpty()) return options;
  for (const QString& item : text.split(u',')) {
    const qsizetype equals = item.indexOf(u'=');
    const QString name = item.left(equals).trimmed();
    const bool plainName = !name.isEmpty() && std::all_of(name.begin(), name.end(), [](QChar c) {
      return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_';
    });
    // Without "=" the index is -1 and left() returns the whole item, so the name alone could look
    // plain; the index check catches it. Only the first "=" splits, so a value may contain others,
    // but not a comma.
    if (equals <= 0 || !plainName || item.mid(equals + 1).isEmpty()) {
      throw ArgumentError(QStringLiteral("VANTELO_CAMERA_OPTIONS must read NAME=VALUE,NAME=VALUE: ") + item);
    }
    options.append({name, item.mid(equals + 1)});
  }
  return options;
}

QList<CameraDeviceInfo> v4l2Devices() {
  QList<CameraDeviceInfo> devices;
  const QDir dev(QStringLiteral("/dev"));
  // Device nodes are neither regular files nor directories, so QDir lists them only with the
  // System filter.
  QStringList names = dev.entryList({QStringLiteral("video*")}, QDir::System | QDir::Files);
  // Compares the number after "video", so video2 comes before video10, which plain text order
  // would reverse.
  std::sort(names.begin(), names.end(),
            [](const QString& a, const QString& b) { return a.mid(5).toInt() < b.mid(5).toInt(); });
  for (const QString& name : names) {
    const QString path = dev.filePath(name);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      // A device the user may not open is still a camera: the open reports the permission.
      if (errno == EACCES) devices.append({name, path, {}});
      continue;
    }
    v4l2_capability caps{};
    if (xioctl(fd, VIDIOC_QUERYCAP, &caps) == 0) {
      // capabilities covers the whole physical device, device_caps just this node. Where the
      // driver fills the latter it must be used, or a metadata node would pass for a camera.
      const quint32 own = (caps.capabilities & V4L2_CAP_DEVICE_CAPS) ? caps.device_caps : caps.capabilities;
      // Metadata nodes of the same camera have no video capture.
      if (own & V4L2_CAP_VIDEO_CAPTURE) {
        devices.append({QString::fromUtf8(reinterpret_cast<const char*>(caps.card)), path, frameSizes(fd)});
      }
    }
    ::close(fd);
  }
  return devices;
}

QList<CameraDeviceInfo> cameraDevices() {
  if (const std::optional<CameraInput> input = inputFromEnvironment()) {
    return {CameraDeviceInfo{input->format + u':' + input->source, input->source, {}}};
  }
  return v4l2Devices();
}

std::optional<QSize> nearestSize(const QList<QSize>& sizes, QSize wanted) {
  if (sizes.isEmpty()) return std::nullopt;
  const qint64 area = qint64(wanted.width()) * wanted.height();
  // For 640 × 480 (307,200 pixels), 640 × 360 is 76,800 away and 320 × 240 is 230,400 away, so 640
  // × 360 wins. 480 × 640 ties with 640 × 480 on area, and the width then decides for the latter.
  return *std::min_element(sizes.begin(), sizes.end(), [&](QSize a, QSize b) {
    const qint64 da = std::llabs(qint64(a.width()) * a.height() - area);
    const qint64 db = std::llabs(qint64(b.width()) * b.height() - area);
    if (da != db) return da < db;
    return std::abs(a.width() - wanted.width()) < std::abs(b.width() - wanted.width());
  });
}

CameraInput defaultCameraInput() {
  if (std::optional<CameraInput> input = inputFromEnvironment()) return *input;
  const QList<CameraDeviceInfo> devices = v4l2Devices();
  if (devices.isEmpty()) {
    throw PlatformException(QString::fromLatin1(kCameraNoDevice), QStringLiteral("no capture device found"));
  }
  CameraInput input;
  input.format = QStringLiteral("v4l2");
  input.source = devices.first().source;
  // A device listed without sizes, such as one the user may not open, leaves size unset, and no
  // video_size is then asked of it.
  input.size = nearestSize(devices.first().sizes, kPreferredSize);
  return input;
}

}  // namespace vantelo::camera
