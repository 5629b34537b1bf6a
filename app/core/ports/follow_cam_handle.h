#pragma once

// The camera of one follow recording as the recorder sees it.

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace vantelo {

// What a stopped recording left: the file, and when its first frame was captured on the
// steady clock (none when the camera cannot tell), for the take's clock alignment.
struct FollowCamRecording {
  QString path;
  std::optional<qint64> firstFrameCaptureUs;
  qint64 firstFrameFileUs = 0;
};

class FollowCamHandle {
 public:
  virtual ~FollowCamHandle() = default;
  // False once the camera component is destroyed.
  virtual bool isReady() const = 0;
  virtual bool isRecording() const = 0;
  // Fails with StateError("recordVideo 返回 false") when the camera refuses.
  virtual QCoro::Task<void> startRecording(QString path) = 0;
  // The written file when it is present and not empty, else none.
  virtual QCoro::Task<std::optional<FollowCamRecording>> stopRecording() = 0;
};

}  // namespace vantelo
