#pragma once

// Tells whether a file can be played as a video before the library takes it in: a regular file
// (after symbolic links) that FFmpeg opens and from which it decodes one video frame. Reads a
// bounded number of bytes in bounded time, so a huge file of zeros or a damaged download is
// refused quickly; never follows what a playlist inside the file names. Blocking: call it on a
// worker thread.

#include <QString>
#include <chrono>
#include <cstdint>

namespace vantelo::media {

struct VideoProbeLimits {
  // Bytes read from the file at most (headers, the index and the first frame's packets).
  int64_t maxBytes = 64 * 1024 * 1024;
  // Time spent at most.
  std::chrono::milliseconds maxTime{8000};
};

class VideoFileProbe {
 public:
  // Returns when the file holds a playable video. Throws MediaError (domain "VideoFileProbe") with
  // one of the numbered conditions below, or the failure passed on from FFmpeg.
  static void check(const QString& path, const VideoProbeLimits& limits = {});

  enum Condition { kMissing = 1, kNotRegular = 2, kEmpty = 3, kNoVideo = 4, kNoLength = 5, kTooCostly = 6 };
  static QString messageFor(int code);
};

}  // namespace vantelo::media
