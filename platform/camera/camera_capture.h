#pragma once

// The capture thread of one camera: reads and decodes the input, keeps the newest frame for the
// preview, and feeds the MP4 writer while a recording runs. Commands from the UI thread are
// queued under a mutex and answered through futures; the thread handles them between frames.
// Every answer is given exactly once, also when the thread ends (failure or stop) with commands
// still queued; a recording running when the thread ends is finalised first and its result kept
// for the stop that asks for it.

#include <QFuture>
#include <QImage>
#include <QPromise>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "camera_ffmpeg.h"
#include "camera_input.h"
#include "core/ports/camera_component.h"

namespace vantelo::camera {

class Mp4H264Writer;

// A result or the error that took its place (a future carries no exception across QCoro).
template <typename T>
struct Outcome {
  std::optional<T> value;
  std::exception_ptr error;
};

class CameraCapture {
 public:
  struct Callbacks {
    std::function<void()> frameReady;              // a new preview frame (coalesced)
    std::function<void(QString, QString)> failed;  // code, message; after the first frame
  };

  CameraCapture(CameraInput input, Callbacks callbacks);
  // Asks the thread to end; the caller must have joined it (join()).
  ~CameraCapture();
  CameraCapture(const CameraCapture&) = delete;
  CameraCapture& operator=(const CameraCapture&) = delete;

  // Resolves with the first frame, or with the opening error (PlatformException).
  QFuture<Outcome<bool>> started();
  QImage latestFrame() const;
  bool isRecording() const { return _recording.load(); }
  bool isRunning() const { return _running.load(); }

  QFuture<bool> startRecording(QString path);
  QFuture<Outcome<std::optional<CameraRecordingResult>>> stopRecording();

  // Asks the thread to end (finalising a recording); join() waits for it. Both may be called
  // from any thread, more than once.
  void requestStop();
  void join();

  // Releases the frame notification so the next frame notifies again (UI thread, after reading).
  void frameTaken() { _framePosted.store(false); }

 private:
  void run();
  void capture();
  void handleCommands(int width, int height, AVRational rate);
  void finishRecording(bool answerStop);
  void answerAll();

  const CameraInput _input;
  const Callbacks _callbacks;

  mutable std::mutex _mutex;
  QImage _latest;
  QPromise<Outcome<bool>> _started;
  bool _startAnswered = false;
  struct StartCommand {
    QString path;
    std::shared_ptr<QPromise<bool>> answer;
  };
  std::optional<StartCommand> _pendingStart;
  std::vector<std::shared_ptr<QPromise<Outcome<std::optional<CameraRecordingResult>>>>> _pendingStops;
  // The result of a recording the thread finalised on its own (failure, destroy), for the next stop.
  std::optional<Outcome<std::optional<CameraRecordingResult>>> _orphan;

  std::unique_ptr<Mp4H264Writer> _writer;  // capture thread only
  std::atomic<bool> _recording{false};
  std::atomic<bool> _running{true};
  std::atomic<bool> _stopRequested{false};
  std::atomic<bool> _framePosted{false};
  std::mutex _joinMutex;
  std::thread _thread;
};

}  // namespace vantelo::camera
