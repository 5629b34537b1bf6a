/*
 * A recording here lives from recordVideo() to stopRecording(): the first just remembers the path,
 * the second writes the file and reports its path and size. No file is written before the stop, so
 * a test that looks for the video waits for the take first. The factory copies its openError into
 * the camera at create(), so a test sets it before the camera is made.
 */
#pragma once

// The follow tests' camera: it opens at once (or fails as told) and writes a small file for each
// recording, and its factory counts the cameras it made.

#include <QFile>
#include <QImage>
#include <memory>
#include <optional>

#include "core/errors.h"
#include "core/ports/camera_component.h"

namespace vantelo::test {

class FileCamera : public CameraComponent {
 public:
  explicit FileCamera(std::optional<PlatformException> openError = std::nullopt) : _openError(std::move(openError)) {}
  QCoro::Task<void> open() override {
    if (_openError) throw *_openError;
    co_return;
  }
  QImage previewFrame() const override { return QImage(64, 48, QImage::Format_RGB32); }
  // The remembered path is the whole recording state; empty means idle.
  bool isRecording() const override { return !_path.isEmpty(); }
  bool isDestroyed() const override { return _destroyed; }
  QCoro::Task<bool> recordVideo(QString path) override {
    _path = path;
    co_return true;
  }
  QCoro::Task<std::optional<CameraRecordingResult>> stopRecording() override {
    if (_path.isEmpty()) co_return std::nullopt;
    QFile file(_path);
    if (!file.open(QIODevice::WriteOnly)) co_return std::nullopt;
    file.write("mp4 data of the take");
    file.close();
    CameraRecordingResult result;
    result.path = _path;
    // Read after close(), so the buffered text is counted: 20 bytes.
    result.bytes = file.size();
    // Cleared after the result has taken it; a second stop then returns nullopt.
    _path.clear();
    co_return result;
  }
  QCoro::Task<void> destroy() override {
    _destroyed = true;
    co_return;
  }

 private:
  std::optional<PlatformException> _openError;
  QString _path;
  bool _destroyed = false;
};

class FileCameraFactory : public CameraComponentFactory {
 public:
  std::optional<PlatformException> openError;
  int made = 0;
  std::unique_ptr<CameraComponent> create() override {
    ++made;
    return std::make_unique<FileCamera>(openError);
  }
  QList<CameraDeviceInfo> devices() override { return {}; }
};

}  // namespace vantelo::test
