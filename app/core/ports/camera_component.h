#pragma once

// The camera capture component: a live preview of one camera and recordings of it to H.264 MP4
// files (no audio, not mirrored). The application reaches it through FollowCamHandle and the
// selfie preview; the media module implements it on FFmpeg's capture devices and tests use a
// fake.
//
// Contract for implementations: every operation is called on the UI thread; failures are
// PlatformException {code, message} with one of the codes below; destroy() may be called at any
// time and more than once; after it nothing is notified any more.

#include <QImage>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace vantelo {

// Error codes of the camera component.
inline constexpr const char* kCameraPermissionDenied = "permission_denied";
inline constexpr const char* kCameraDeviceBusy = "device_busy";
inline constexpr const char* kCameraNoDevice = "no_device";
inline constexpr const char* kCameraFailed = "camera_failed";

// One capture device and the frame sizes it offers (largest first; empty when it cannot tell).
struct CameraDeviceInfo {
  QString name;    // what the device calls itself
  QString source;  // what the component opens ("/dev/video0", or a test source)
  QList<QSize> sizes;
};

// What a finished recording wrote. Capture times are on the steady clock (steadyMicros), the
// clock the recorder samples the reference player against.
struct CameraRecordingResult {
  QString path;
  qint64 bytes = 0;
  qint64 firstFrameFileUs = 0;     // presentation time of the file's first frame
  qint64 firstFrameCaptureUs = 0;  // when that frame was captured
  // Capture time of every encoded frame, in file order.
  std::vector<qint64> frameCaptureUs;
};

class CameraComponent : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  ~CameraComponent() override = default;

  // Starts the capture; completes with the first frame. Fails with PlatformException.
  virtual QCoro::Task<void> open() = 0;
  // The newest preview frame (RGB32), null before the first.
  virtual QImage previewFrame() const = 0;
  virtual bool isRecording() const = 0;
  virtual bool isDestroyed() const = 0;
  // Starts writing the frames from now on to `path`; answers false when it cannot (the file
  // cannot be created, the camera is not open or already recording).
  virtual QCoro::Task<bool> recordVideo(QString path) = 0;
  // Ends the recording; completes once the file is finalised. None when nothing was recording.
  virtual QCoro::Task<std::optional<CameraRecordingResult>> stopRecording() = 0;
  // Stops the capture (finalising a running recording first) and releases the device;
  // completes when it is released.
  virtual QCoro::Task<void> destroy() = 0;

 Q_SIGNALS:
  // A new preview frame is available.
  void previewFrameReady();
  // The capture failed after it had opened (the device went away); the component stops.
  void failed(QString code, QString message);
};

class CameraComponentFactory {
 public:
  virtual ~CameraComponentFactory() = default;
  // Awaited before create(): a factory loaded on demand loads its code on a worker here. Fails
  // (StateError) when no camera component can be made.
  virtual QCoro::Task<void> prepare() { co_return; }
  // A new, closed camera for the default device.
  virtual std::unique_ptr<CameraComponent> create() = 0;
  // The capture devices (blocking: call on a worker).
  virtual QList<CameraDeviceInfo> devices() = 0;
};

// Process-wide registration, like the player factory's. Null clears it.
void setCameraComponentFactory(CameraComponentFactory* factory);
CameraComponentFactory* cameraComponentFactory();

}  // namespace vantelo
