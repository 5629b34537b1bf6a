#include "media/media_input.h"

#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <limits>
#include <mutex>

#include "media/media_error.h"

extern "C" {
#include <libavutil/dict.h>
#include <libavutil/log.h>
}

namespace vantelo::media {

namespace {

// True when the stream's header already tells what decoding needs, so the costly probe that
// decodes the first packets can be skipped (MP4 and Matroska headers carry all of it).
bool parametersComplete(const AVStream* stream) {
  const AVCodecParameters* p = stream->codecpar;
  if (p->codec_id == AV_CODEC_ID_NONE) return false;
  if (p->codec_type == AVMEDIA_TYPE_AUDIO) return p->sample_rate > 0 && p->ch_layout.nb_channels > 0;
  if (p->codec_type == AVMEDIA_TYPE_VIDEO) return p->width > 0 && p->height > 0;
  return true;
}

}  // namespace

MediaInput::MediaInput(const QString& path) {
  // The system logs only its own few diagnostic lines; FFmpeg's messages would add their own
  // for every damaged file the user picks, while its errors reach the caller anyway.
  static std::once_flag quiet;
  std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
  AVFormatContext* raw = nullptr;
  // The path is a local file and nothing else: "file:" keeps a name such as "data:,…" or
  // "pipe:0" from being read as another protocol, and the white list keeps what a playlist
  // inside the file names to local files as well.
  const QByteArray url = "file:" + QFile::encodeName(QFileInfo(path).absoluteFilePath());
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  int rc = avformat_open_input(&raw, url.constData(), nullptr, &options);
  av_dict_free(&options);
  if (rc < 0) throwFfmpegError(rc);  // avformat_open_input frees the context on failure
  _format.reset(raw);

  bool complete = _format->nb_streams > 0;
  for (unsigned i = 0; i < _format->nb_streams; ++i) {
    complete = complete && parametersComplete(_format->streams[i]);
  }
  if (!complete || _format->duration == AV_NOPTS_VALUE) {
    rc = avformat_find_stream_info(_format.get(), nullptr);
    if (rc < 0) throwFfmpegError(rc);
  }
}

std::optional<int> MediaInput::firstStream(AVMediaType type) const {
  for (unsigned i = 0; i < _format->nb_streams; ++i) {
    const AVStream* stream = _format->streams[i];
    // Cover art attached to audio files is a picture, not a video track.
    if (type == AVMEDIA_TYPE_VIDEO && (stream->disposition & AV_DISPOSITION_ATTACHED_PIC)) continue;
    if (stream->codecpar->codec_type == type) return static_cast<int>(i);
  }
  return std::nullopt;
}

CodecContextPtr MediaInput::openDecoder(int index, int threads) const {
  const AVStream* stream = _format->streams[index];
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!codec) throwFfmpegError(AVERROR_DECODER_NOT_FOUND);
  CodecContextPtr context(avcodec_alloc_context3(codec));
  if (!context) throw std::bad_alloc();
  int rc = avcodec_parameters_to_context(context.get(), stream->codecpar);
  if (rc < 0) throwFfmpegError(rc);
  context->pkt_timebase = stream->time_base;
  context->thread_count = threads;
  rc = avcodec_open2(context.get(), codec, nullptr);
  if (rc < 0) throwFfmpegError(rc);
  return context;
}

double MediaInput::durationSeconds() const {
  if (_format->duration != AV_NOPTS_VALUE && _format->duration > 0) {
    return static_cast<double>(_format->duration) / AV_TIME_BASE;
  }
  double longest = std::numeric_limits<double>::quiet_NaN();
  for (unsigned i = 0; i < _format->nb_streams; ++i) {
    const AVStream* stream = _format->streams[i];
    if (stream->duration == AV_NOPTS_VALUE) continue;
    const double seconds = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
    if (std::isnan(longest) || seconds > longest) longest = seconds;
  }
  return longest;
}

int64_t MediaInput::streamStart(int index) const {
  if (_format->start_time == AV_NOPTS_VALUE) return 0;
  return av_rescale_q(_format->start_time, AVRational{1, AV_TIME_BASE}, _format->streams[index]->time_base);
}

}  // namespace vantelo::media
