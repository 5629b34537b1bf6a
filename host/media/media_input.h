#pragma once

// An opened media file with one selected stream and its decoder, shared by the audio
// extractor and the cover generator. Blocking: use it on a worker thread.

#include <QString>
#include <optional>

#include "media/ffmpeg_handles.h"

namespace vantelo::media {

class MediaInput {
 public:
  // Opens the file and reads its header. FFmpeg failures throw MediaError (domain "FFmpeg").
  explicit MediaInput(const QString& path);

  AVFormatContext* format() const { return _format.get(); }

  // Index of the first stream of `type` (the order of the file, like the platform's track
  // list), or nullopt when the file has none.
  std::optional<int> firstStream(AVMediaType type) const;

  // Opens a decoder for stream `index`; `threads` 0 lets FFmpeg choose. Throws MediaError
  // (domain "FFmpeg") when no decoder exists or it cannot be opened.
  CodecContextPtr openDecoder(int index, int threads) const;

  // Media duration in seconds: the container's, else the longest stream's; NaN when unknown.
  double durationSeconds() const;

  // Start of the file's timeline (the earliest start of its streams) in stream `index`'s time
  // base; 0 when the file gives none. Media times such as "the first 90 s" count from here.
  int64_t streamStart(int index) const;

 private:
  FormatContextPtr _format;
};

}  // namespace vantelo::media
