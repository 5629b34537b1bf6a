// vantelo-cli camera: checks the camera before class, with the component the program records
// takes with.
//   camera list                         the capture devices and their frame sizes, one JSON
//                                       object per line: {"name":…,"source":…,"sizes":["640x480",…]}
//   camera record --seconds N OUT.mp4   records N seconds (no audio) and prints
//                                       {"path":…,"bytes":…,"frames":…,"seconds":…}
// VANTELO_CAMERA_INPUT=FORMAT:SOURCE opens another input (for example a lavfi test source).
// Errors: "code: message" on stderr ("no_device", "permission_denied", "device_busy",
// "camera_failed"), exit status 2.
#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>
#include <QTimer>
#include <nlohmann/json.hpp>
#include <qcoro/qcorotimer.h>

#include "cli_await.h"
#include "cli_support.h"
#include "core/errors.h"
#include "ffmpeg_camera.h"
#include "ffmpeg_camera_factory.h"

namespace vantelo {

namespace {

constexpr const char* kUsage =
    "usage: vantelo-cli camera list\n"
    "       vantelo-cli camera record --seconds N OUT.mp4";

// Prints nothing and still returns 0 when the factory finds no device, so a script must look at
// the output and not at the status. The ordered JSON type keeps the keys in the order they are set
// here.
int list() {
  camera::FfmpegCameraFactory factory;
  for (const CameraDeviceInfo& device : factory.devices()) {
    nlohmann::ordered_json line;
    line["name"] = device.name.toStdString();
    line["source"] = device.source.toStdString();
    nlohmann::json sizes = nlohmann::json::array();
    for (const QSize& size : device.sizes) {
      sizes.push_back(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
    }
    line["sizes"] = sizes;
    cli::printOut(QString::fromStdString(line.dump()));
  }
  return 0;
}

// Holds back an error until the camera has been destroyed, then throws it again, so success and
// failure share one clean-up path. `out` is taken by value because the coroutine still uses it
// after its first suspension.
QCoro::Task<CameraRecordingResult> recordFor(double seconds, QString out) {
  camera::FfmpegCamera camera;
  std::exception_ptr failure;
  std::optional<CameraRecordingResult> result;
  try {
    co_await camera.open();
    const bool started = co_await camera.recordVideo(out);
    if (!started) throw cli::CliError(QStringLiteral("camera_failed"), QStringLiteral("cannot record to ") + out);
    // The wait starts once recordVideo has answered. The cast drops fractions of a millisecond:
    // 2.5 gives 2500 ms, 0.0004 gives 0.
    co_await QCoro::sleepFor(std::chrono::milliseconds(qint64(seconds * 1000)));
    result = co_await camera.stopRecording();
  } catch (...) {
    // C++ does not allow co_await inside a catch handler, so the error is kept here and destroy is
    // awaited below.
    failure = std::current_exception();
  }
  co_await camera.destroy();
  if (failure) std::rethrow_exception(failure);
  // Reached without an exception but also without a recording; dereferencing the empty optional
  // below would be undefined.
  if (!result) throw cli::CliError(QStringLiteral("camera_failed"), QStringLiteral("nothing was recorded"));
  co_return *result;
}

// Accepts the option and the path in either order. A repeated --seconds replaces the earlier
// value, while a second path is a usage error. Zero seconds stands for "not given" after the loop.
int record(QStringList args) {
  double seconds = 0;
  QString out;
  while (!args.isEmpty()) {
    const QString arg = args.takeFirst();
    if (arg == QLatin1String("--seconds")) {
      if (args.isEmpty()) return cli::usageError(QString::fromLatin1(kUsage));
      bool ok = false;
      seconds = args.takeFirst().toDouble(&ok);
      if (!ok || !(seconds > 0) || seconds > 3600) return cli::usageError(QStringLiteral("--seconds must be 0..3600"));
    } else if (out.isEmpty() && !arg.startsWith(u'-')) {
      out = arg;
    } else {
      return cli::usageError(QString::fromLatin1(kUsage));
    }
  }
  if (out.isEmpty() || seconds <= 0) return cli::usageError(QString::fromLatin1(kUsage));
  // Blocks until the recording is finished. What recordFor throws is not caught in this file; it
  // reaches main, which prints it and returns status 2.
  const CameraRecordingResult result = cli::awaitTask(recordFor(seconds, QFileInfo(out).absoluteFilePath()));
  const std::vector<qint64>& frames = result.frameCaptureUs;
  nlohmann::ordered_json line;
  line["path"] = result.path.toStdString();
  line["bytes"] = result.bytes;
  line["frames"] = frames.size();
  // Time from the first to the last captured frame, not the requested length: stamps 0, 40000 and
  // 80000 µs give 0.08 for three frames. The size test also keeps front() and back() off an empty
  // list.
  line["seconds"] = frames.size() > 1 ? double(frames.back() - frames.front()) / 1e6 : 0.0;
  cli::printOut(QString::fromStdString(line.dump()));
  return 0;
}

}  // namespace

}  // namespace vantelo

int runCliCamera(const QStringList& argsIn) {
  using namespace vantelo;
  QStringList args = argsIn;
  if (cli::helpRequested(args)) return cli::printUsage(QString::fromLatin1(kUsage));
  if (args.isEmpty()) return cli::usageError(QString::fromLatin1(kUsage));
  const QString command = args.takeFirst();
  // `list` with further arguments fails this test and ends at the usage error below.
  if (command == QLatin1String("list") && args.isEmpty()) return list();
  if (command == QLatin1String("record")) return record(args);
  return cli::usageError(QString::fromLatin1(kUsage));
}
