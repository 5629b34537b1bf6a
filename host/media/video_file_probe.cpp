#include "media/video_file_probe.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "media/ffmpeg_handles.h"
#include "media/media_error.h"
#include "media/media_messages.h"

extern "C" {
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

namespace vantelo::media {

namespace {

const QString kDomain = QStringLiteral("VideoFileProbe");

[[noreturn]] void fail(int code) { throw MediaError(kDomain, code, VideoFileProbe::messageFor(code)); }

using Clock = std::chrono::steady_clock;

// The opened file and what reading it may still cost. FFmpeg reads it only through read/seek
// below, so every byte counts against the budget and the deadline stops any slow step.
struct BoundedFile {
  int fd = -1;
  int64_t budget = 0;
  Clock::time_point deadline;
  bool exhausted = false;

  bool overLimits() {
    if (budget <= 0 || Clock::now() > deadline) exhausted = true;
    return exhausted;
  }

  ~BoundedFile() {
    if (fd >= 0) ::close(fd);
  }
};

int readBounded(void* opaque, uint8_t* buffer, int size) {
  auto* file = static_cast<BoundedFile*>(opaque);
  if (file->overLimits()) return AVERROR_EXIT;
  const ssize_t n = ::read(file->fd, buffer, size_t(std::min<int64_t>(size, file->budget)));
  if (n < 0) return AVERROR(errno);
  if (n == 0) return AVERROR_EOF;
  file->budget -= n;
  return int(n);
}

int64_t seekBounded(void* opaque, int64_t offset, int whence) {
  auto* file = static_cast<BoundedFile*>(opaque);
  if (whence == AVSEEK_SIZE) {
    struct stat st {};
    return ::fstat(file->fd, &st) == 0 ? int64_t(st.st_size) : AVERROR(errno);
  }
  const off_t at = ::lseek(file->fd, off_t(offset), whence & ~AVSEEK_FORCE);
  return at < 0 ? AVERROR(errno) : int64_t(at);
}

int interruptWhenOverLimits(void* opaque) { return static_cast<BoundedFile*>(opaque)->overLimits() ? 1 : 0; }

// A file must not make the probe open any other: a playlist's entries are not the file.
int refuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) { return AVERROR(EPERM); }

struct IoContextFreer {
  void operator()(AVIOContext* io) const {
    if (!io) return;
    av_freep(&io->buffer);
    avio_context_free(&io);
  }
};
using IoContextPtr = std::unique_ptr<AVIOContext, IoContextFreer>;

// Passes an FFmpeg failure on, or the exceeded limits when they caused it.
[[noreturn]] void failWith(int rc, const BoundedFile& file) {
  if (file.exhausted) fail(VideoFileProbe::kTooCostly);
  throwFfmpegError(rc);
}

// Decodes packets of stream `index` until one frame comes out.
void decodeOneFrame(AVFormatContext* format, int index, BoundedFile& file) {
  const AVStream* stream = format->streams[index];
  for (unsigned i = 0; i < format->nb_streams; ++i)
    if (int(i) != index) format->streams[i]->discard = AVDISCARD_ALL;
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!codec) throwFfmpegError(AVERROR_DECODER_NOT_FOUND);
  CodecContextPtr decoder(avcodec_alloc_context3(codec));
  if (!decoder) throw std::bad_alloc();
  int rc = avcodec_parameters_to_context(decoder.get(), stream->codecpar);
  if (rc < 0) throwFfmpegError(rc);
  decoder->pkt_timebase = stream->time_base;
  decoder->thread_count = 1;  // one frame: no frame threads holding packets in flight
  rc = avcodec_open2(decoder.get(), codec, nullptr);
  if (rc < 0) throwFfmpegError(rc);

  PacketPtr packet = allocPacket();
  FramePtr frame = allocFrame();
  bool flushing = false;
  int lastError = AVERROR_INVALIDDATA;
  for (;;) {
    if (!flushing) {
      rc = av_read_frame(format, packet.get());
      if (rc == AVERROR_EOF) {
        flushing = true;
        avcodec_send_packet(decoder.get(), nullptr);
      } else if (rc < 0) {
        failWith(rc, file);
      } else {
        if (packet->stream_index == index) {
          rc = avcodec_send_packet(decoder.get(), packet.get());
          if (rc < 0 && rc != AVERROR(EAGAIN)) lastError = rc;  // a damaged packet: try the next
        }
        av_packet_unref(packet.get());
      }
    }
    rc = avcodec_receive_frame(decoder.get(), frame.get());
    if (rc == 0) return;
    if (rc == AVERROR_EOF) failWith(lastError, file);
    if (rc != AVERROR(EAGAIN)) lastError = rc;
    if (file.overLimits()) fail(VideoFileProbe::kTooCostly);
  }
}

}  // namespace

QString VideoFileProbe::messageFor(int code) {
  switch (code) {
    case kMissing:
      return QStringLiteral("文件不存在");
    case kNotRegular:
      return QStringLiteral("不是普通文件");
    case kEmpty:
      return QStringLiteral("文件为空");
    case kNoVideo:
      return QStringLiteral("文件里没有视频画面");
    case kNoLength:
      return kVideoDurationInvalid;
    case kTooCostly:
      return QStringLiteral("读取视频超出限度");
    default:
      return {};
  }
}

void VideoFileProbe::check(const QString& path, const VideoProbeLimits& limits) {
  static std::once_flag quiet;
  std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });

  BoundedFile file;
  file.budget = limits.maxBytes;
  file.deadline = Clock::now() + limits.maxTime;
  // Opened without waiting (a FIFO would block until a writer comes) and then checked on the
  // descriptor itself, so what is checked is what is read.
  const QByteArray name = QFile::encodeName(QFileInfo(path).absoluteFilePath());
  file.fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (file.fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) fail(kMissing);
    throwFfmpegError(AVERROR(errno));
  }
  struct stat st {};
  if (::fstat(file.fd, &st) != 0) throwFfmpegError(AVERROR(errno));
  if (!S_ISREG(st.st_mode)) fail(kNotRegular);
  if (st.st_size == 0) fail(kEmpty);
  const int flags = ::fcntl(file.fd, F_GETFL);
  if (flags >= 0) ::fcntl(file.fd, F_SETFL, flags & ~O_NONBLOCK);

  constexpr int kBufferSize = 64 * 1024;
  auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
  if (!buffer) throw std::bad_alloc();
  IoContextPtr io(avio_alloc_context(buffer, kBufferSize, 0, &file, &readBounded, nullptr, &seekBounded));
  if (!io) {
    av_free(buffer);
    throw std::bad_alloc();
  }
  AVFormatContext* raw = avformat_alloc_context();
  if (!raw) throw std::bad_alloc();
  raw->pb = io.get();
  raw->flags |= AVFMT_FLAG_CUSTOM_IO;
  raw->io_open = &refuseNestedOpen;
  raw->interrupt_callback = AVIOInterruptCB{&interruptWhenOverLimits, &file};
  int rc = avformat_open_input(&raw, nullptr, nullptr, nullptr);
  if (rc < 0) failWith(rc, file);  // avformat_open_input frees the context on failure
  FormatContextPtr format(raw);
  rc = avformat_find_stream_info(format.get(), nullptr);
  if (rc < 0) failWith(rc, file);

  int index = -1;
  for (unsigned i = 0; i < format->nb_streams && index < 0; ++i) {
    const AVStream* stream = format->streams[i];
    // Cover art attached to a song is a picture, not a video track.
    if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
      index = int(i);
  }
  if (index < 0) fail(kNoVideo);
  // A single picture or a stream of unknown length cannot be practised (no time line).
  double seconds = format->duration != AV_NOPTS_VALUE ? double(format->duration) / AV_TIME_BASE : NAN;
  const AVStream* stream = format->streams[index];
  if (!(seconds > 0) && stream->duration != AV_NOPTS_VALUE)
    seconds = double(stream->duration) * av_q2d(stream->time_base);
  if (!std::isfinite(seconds) || seconds <= 0) fail(kNoLength);
  decodeOneFrame(format.get(), index, file);
  // The format context goes before the I/O context it reads through.
  format.reset();
}

}  // namespace vantelo::media
