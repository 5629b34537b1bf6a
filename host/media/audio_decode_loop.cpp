#include "media/audio_decode_loop.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "media/media_error.h"
#include "media/media_input.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

namespace vantelo::media {

MonoConverter::~MonoConverter() { av_channel_layout_uninit(&_inLayout); }

void MonoConverter::convert(const AVFrame* frame, int samples) {
  if (!_resampler || frame->sample_rate != _inRate || frame->format != _inFormat ||
      av_channel_layout_compare(&frame->ch_layout, &_inLayout) != 0) {
    drain();
    open(frame);
  }
  run(const_cast<const uint8_t**>(frame->extended_data), samples);
}

void MonoConverter::drain() {
  if (_resampler) run(nullptr, 0);
}

void MonoConverter::open(const AVFrame* frame) {
  av_channel_layout_uninit(&_inLayout);
  int rc = 0;
  if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
    // Only a channel count is known: mix it as the standard layout of that many channels.
    av_channel_layout_default(&_inLayout, frame->ch_layout.nb_channels);
  } else {
    rc = av_channel_layout_copy(&_inLayout, &frame->ch_layout);
    if (rc < 0) throwFfmpegError(rc);
  }
  _inRate = frame->sample_rate;
  _inFormat = frame->format;
  AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
  SwrContext* raw = nullptr;
  rc = swr_alloc_set_opts2(&raw, &mono, AV_SAMPLE_FMT_S16, _outRate, &_inLayout, static_cast<AVSampleFormat>(_inFormat),
                           _inRate, 0, nullptr);
  _resampler.reset(raw);
  if (rc < 0) throwFfmpegError(rc);
  rc = swr_init(_resampler.get());
  if (rc < 0) throwFfmpegError(rc);
  // Later comparisons use the frame's own layout, also when it was unspecified.
  if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
    av_channel_layout_uninit(&_inLayout);
    rc = av_channel_layout_copy(&_inLayout, &frame->ch_layout);
    if (rc < 0) throwFfmpegError(rc);
  }
}

void MonoConverter::run(const uint8_t** in, int samples) {
  for (;;) {
    const int room = swr_get_out_samples(_resampler.get(), samples);
    if (room < 0) throwFfmpegError(room);
    if (room == 0) break;
    const qsizetype before = _pcm.size();
    _pcm.resize(before + qsizetype(room) * 2);
    uint8_t* out = reinterpret_cast<uint8_t*>(_pcm.data() + before);
    const int got = swr_convert(_resampler.get(), &out, room, in, samples);
    if (got < 0) {
      _pcm.resize(before);
      throwFfmpegError(got);
    }
    _pcm.resize(before + qsizetype(got) * 2);
    if (in || got == 0) break;  // input consumed, or (when draining) nothing left
  }
  flushToSink();
}

void MonoConverter::flushToSink() {
  if (!_sink || _pcm.isEmpty()) return;
  _sink(reinterpret_cast<const int16_t*>(_pcm.constData()), _pcm.size() / 2);
  _pcm.resize(0);  // keeps the buffer: the next frame converts into the same memory
}

namespace {

// Decodes the first `maxSec` seconds of stream `index` into the converter; decoding stops at
// that media time, so a long video costs no more than its first seconds. An infinite `maxSec`
// decodes the whole track.
class AudioDecodeLoop {
 public:
  AudioDecodeLoop(MediaInput& input, int index, double maxSec, MonoConverter& converter)
      : _input(input), _index(index), _maxSec(maxSec), _converter(converter) {
    _stream = input.format()->streams[index];
    _start = input.streamStart(index);
  }

  int run(AVCodecContext* decoder) {
    PacketPtr packet = allocPacket();
    FramePtr frame = allocFrame();
    while (!_done) {
      int rc = av_read_frame(_input.format(), packet.get());
      if (rc == AVERROR_EOF) break;
      if (rc < 0) throwFfmpegError(rc);
      if (packet->stream_index != _index) {
        av_packet_unref(packet.get());
        continue;
      }
      const bool pastLimit = packet->pts != AV_NOPTS_VALUE && seconds(packet->pts) >= _maxSec;
      rc = avcodec_send_packet(decoder, packet.get());
      av_packet_unref(packet.get());
      if (rc < 0 && rc != AVERROR(EAGAIN)) _lastError = rc;
      receive(decoder, frame.get());
      if (pastLimit) break;  // later packets lie wholly past the limit
    }
    avcodec_send_packet(decoder, nullptr);  // flush the decoder's delayed samples
    receive(decoder, frame.get());
    _converter.drain();
    return _lastError;
  }

 private:
  double seconds(int64_t pts) const { return static_cast<double>(pts - _start) * av_q2d(_stream->time_base); }

  void receive(AVCodecContext* decoder, AVFrame* frame) {
    for (;;) {
      const int rc = avcodec_receive_frame(decoder, frame);
      if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return;
      if (rc < 0) {
        _lastError = rc;
        return;
      }
      take(frame);
      av_frame_unref(frame);
    }
  }

  // Frames are placed by counting samples, as container time stamps are often rounded (to
  // milliseconds in Matroska); a time stamp only moves the count when it departs from it by
  // more than one tick of the stream's time base (a real gap or jump in the track).
  void take(const AVFrame* frame) {
    if (_done || frame->nb_samples <= 0 || frame->sample_rate <= 0) return;
    if (!std::isfinite(_maxSec)) {
      _converter.convert(frame, frame->nb_samples);
      return;
    }
    const int rate = frame->sample_rate;
    if (rate != _rate) {
      _position = _position * rate / std::max(_rate, 1);
      _rate = rate;
    }
    const int64_t pts = frame->best_effort_timestamp;
    if (pts != AV_NOPTS_VALUE) {
      const int64_t stamped = av_rescale_q(pts - _start, _stream->time_base, AVRational{1, rate});
      const int64_t tick = av_rescale_q_rnd(1, _stream->time_base, AVRational{1, rate}, AV_ROUND_UP);
      if (!_placed || std::llabs(stamped - _position) > tick) _position = stamped;
      _placed = true;
    }
    const int64_t limit = static_cast<int64_t>(std::llround(_maxSec * rate));
    const int64_t allowed = limit - _position;
    if (allowed <= 0) {
      _done = true;
      return;
    }
    const int samples = allowed < frame->nb_samples ? static_cast<int>(allowed) : frame->nb_samples;
    _converter.convert(frame, samples);
    _position += frame->nb_samples;
    if (samples < frame->nb_samples) _done = true;
  }

  MediaInput& _input;
  int _index;
  double _maxSec;
  MonoConverter& _converter;
  AVStream* _stream = nullptr;
  int64_t _start = 0;
  int64_t _position = 0;  // in samples of the current rate, from the start of the timeline
  int _rate = 0;
  bool _placed = false;
  bool _done = false;
  int _lastError = 0;
};

}  // namespace

int decodeFirstAudioTrack(const QString& path, double maxSec, MonoConverter& converter,
                          const std::function<void(AudioTrackFailure)>& failed) {
  MediaInput input(path);
  const std::optional<int> index = input.firstStream(AVMEDIA_TYPE_AUDIO);
  if (!index) {
    failed(AudioTrackFailure::noAudioTrack);
    throw MediaError(QStringLiteral("AudioTrack"), 1, QStringLiteral("no audio track"));  // `failed` did not throw
  }
  // Only the audio track is read: the demuxer skips the other streams' packets.
  for (unsigned i = 0; i < input.format()->nb_streams; ++i) {
    if (static_cast<int>(i) != *index) input.format()->streams[i]->discard = AVDISCARD_ALL;
  }
  CodecContextPtr decoder;
  try {
    decoder = input.openDecoder(*index, 1);
  } catch (const MediaError&) {
    failed(AudioTrackFailure::trackUnreadable);
    throw;
  }
  const double duration = input.durationSeconds();
  if (!converter.streaming() && std::isfinite(duration) && duration > 0 && std::isfinite(maxSec)) {
    converter.reserve(static_cast<qsizetype>(std::ceil(std::min(duration, maxSec) * converter.outRate())) * 2 + 4096);
  }
  AudioDecodeLoop loop(input, *index, maxSec, converter);
  return loop.run(decoder.get());
}

}  // namespace vantelo::media
