#pragma once

#include <QImage>
#include <QString>

namespace vantelo::media {

// Makes the cover picture of a dance pack: the frame shown at min(duration, 0.5) s, decoded
// exactly (from the preceding key frame up to that time), turned upright by the stream's
// display matrix, scaled down to fit 512 × 512 with its aspect ratio kept, and written as a
// JPEG of quality 75. Holds no state; every function blocks: call it on a worker thread.
class VideoThumbnailBridge {
 public:
  static constexpr int kMaxSize = 512;
  static constexpr double kFrameTime = 0.5;
  static constexpr int kJpegQuality = 75;

  // Writes the cover to `outputPath` (its folder created when missing) atomically. Throws
  // MediaError: domain "VideoThumbnailBridge" with the numbered conditions below, or the
  // failure passed on from FFmpeg or the file system.
  static void generate(const QString& videoPath, const QString& outputPath);

  // The upright, scaled frame that generate encodes.
  static QImage coverFrame(const QString& videoPath);

  // Messages of the numbered conditions.
  static QString messageFor(int code);
};

}  // namespace vantelo::media
