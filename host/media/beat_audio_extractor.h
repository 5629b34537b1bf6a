#pragma once

#include <QString>

namespace vantelo::media {

// Turns the sound of a video file into a short WAV file for the tempo analysis: the first
// `maxSec` seconds of the first audio track, decoded with FFmpeg and converted by libswresample
// to signed 16-bit little-endian mono at 22 050 Hz, written with a 44-byte header into the
// temporary folder as "vantelo_beats_" + an upper-case UUID + ".wav". Holds no state. Every
// function blocks for the length of the decoding: call it on a worker thread.
class BeatAudioExtractor {
 public:
  static constexpr int kSampleRate = 22050;
  static constexpr double kMaxSeconds = 120.0;
  static constexpr int kMinimumBytes = 2000;  // 1000 samples, about 45 ms

  // The path of the written WAV file; the caller owns (and deletes) it. Throws MediaError:
  // domain "BeatAudioExtractor" with the numbered conditions below, or the failure passed on
  // from FFmpeg or the file system. No file is left behind on failure.
  static QString extractWav(const QString& videoPath, double maxSec = kMaxSeconds, double sampleRate = kSampleRate);

  // Messages of the numbered conditions.
  static QString messageFor(int code);
};

}  // namespace vantelo::media
