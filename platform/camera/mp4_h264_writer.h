#pragma once

// Writes captured frames as H.264 (libx264, yuv420p, a real-time preset) into an MP4 file. Each
// frame's time in the file is its capture time relative to the first frame, so a camera that
// drops to 15 fps in dim light still plays at the speed it was filmed; a key frame is forced
// once a second so takes seek fast. Used on the capture thread only.

#include <QString>
#include <vector>

#include "camera_ffmpeg.h"
#include "core/ports/camera_component.h"

namespace vantelo::camera {

class Mp4H264Writer {
 public:
  // Creates the file and opens the encoder; throws PlatformException(camera_failed) when either
  // fails (nothing is left behind then).
  Mp4H264Writer(const QString& path, int width, int height, AVRational nominalRate);
  ~Mp4H264Writer();
  Mp4H264Writer(const Mp4H264Writer&) = delete;
  Mp4H264Writer& operator=(const Mp4H264Writer&) = delete;

  // Encodes one frame of the writer's size (any pixel format: converted to yuv420p) captured at
  // `captureUs` on the steady clock. Frames whose capture time does not advance are skipped.
  void write(const AVFrame* frame, qint64 captureUs);
  // Flushes the encoder, writes the index and closes the file; returns what was written.
  // Throws PlatformException(camera_failed) when the file cannot be finished.
  CameraRecordingResult finish();

 private:
  void encode(AVFrame* frame);
  void writePacket(AVPacket* packet);
  void flushHeld(qint64 durationTicks);
  void closeQuietly();

  QString _path;
  AVFormatContext* _output = nullptr;
  CodecPtr _encoder;
  AVStream* _stream = nullptr;
  ScalerPtr _scaler;
  FramePtr _yuv;
  PacketPtr _held;  // the last packet, written once the next one tells its duration
  bool _holding = false;
  qint64 _lastDurationTicks = 0;
  qint64 _firstCaptureUs = -1;
  qint64 _lastCaptureUs = -1;
  qint64 _nextKeyUs = 0;
  std::vector<qint64> _captures;
  bool _finished = false;
};

}  // namespace vantelo::camera
