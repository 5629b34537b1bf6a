#pragma once

// Decoding the first audio track of a media file to signed 16-bit mono at one output rate,
// shared by the tempo analysis's WAV extraction (the first seconds, kept in memory) and the
// timeline's sound envelope (the whole track, streamed through a sink). Blocking: use it on a
// worker thread.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>

#include "media/ffmpeg_handles.h"

namespace vantelo::media {

class MediaInput;

// Converts decoded frames of any layout, format and rate to 16-bit mono at the output rate.
// The converter is built from the first frame and rebuilt (after draining what it holds) when
// a stream changes its parameters midway. Without a sink the samples gather in pcm(); with one
// every converted run goes to the sink and is then dropped, so memory stays flat however long
// the track is.
class MonoConverter {
 public:
  using Sink = std::function<void(const int16_t* samples, qsizetype count)>;

  explicit MonoConverter(int outRate, Sink sink = {}) : _outRate(outRate), _sink(std::move(sink)) {}
  ~MonoConverter();
  MonoConverter(const MonoConverter&) = delete;
  MonoConverter& operator=(const MonoConverter&) = delete;

  // Converts the first `samples` samples of `frame`.
  void convert(const AVFrame* frame, int samples);
  // Takes out what the resampler still holds (the tail of its filter).
  void drain();

  int outRate() const { return _outRate; }
  bool streaming() const { return bool(_sink); }
  QByteArray& pcm() { return _pcm; }
  // Room for `bytes` of output, so the samples are not copied as they grow.
  void reserve(qsizetype bytes) { _pcm.reserve(bytes); }

 private:
  void open(const AVFrame* frame);
  void run(const uint8_t** in, int samples);
  void flushToSink();

  int _outRate;
  Sink _sink;
  ResamplerPtr _resampler;
  AVChannelLayout _inLayout{};
  int _inRate = 0;
  int _inFormat = -1;
  QByteArray _pcm;
};

// Why decodeFirstAudioTrack could not start.
enum class AudioTrackFailure { noAudioTrack, trackUnreadable };

// Decodes the first `maxSec` seconds (infinity: the whole track) of the first audio track of
// `path` into `converter` and drains it. Returns the last decoding error met (0 when none):
// damaged packets are skipped as the command-line tools skip them, and the caller reports the
// error only when nothing usable came out. `failed` is called (and must throw) when the file
// has no audio track or its decoder cannot be opened; FFmpeg's own failures throw MediaError.
int decodeFirstAudioTrack(const QString& path, double maxSec, MonoConverter& converter,
                          const std::function<void(AudioTrackFailure)>& failed);

}  // namespace vantelo::media
