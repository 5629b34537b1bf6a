#include "media/video_thumbnail_bridge.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>
#include <QTransform>
#include <QUuid>
#include <algorithm>
#include <cmath>

#include "core/errors.h"
#include "core/fs/durable_file.h"
#include "core/logging.h"
#include "media/ffmpeg_handles.h"
#include "media/media_error.h"
#include "media/media_messages.h"
#include "media/media_input.h"

extern "C" {
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
}

namespace vantelo::media {

namespace {

const QString kDomain = QStringLiteral("VideoThumbnailBridge");

enum Condition { kNoFile = 1, kBadDuration = 2, kCannotEncode = 3 };

[[noreturn]] void fail(int code) { throw MediaError(kDomain, code, VideoThumbnailBridge::messageFor(code)); }

// How the stored picture must be turned to be shown upright.
struct Orientation {
  int clockwiseDegrees = 0;  // 0, 90, 180 or 270
  bool mirrored = false;     // flipped left to right before the rotation
};

Orientation orientationOf(const AVStream* stream) {
  Orientation out;
  size_t size = 0;
  const uint8_t* data = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
  if (!data || size < 9 * sizeof(int32_t)) return out;
  const auto* matrix = reinterpret_cast<const int32_t*>(data);
  // The matrix maps stored to shown pixels; av_display_rotation_get gives its counter-clockwise
  // angle. A negative determinant means the picture is also mirrored.
  const double determinant = static_cast<double>(matrix[0]) * matrix[4] - static_cast<double>(matrix[1]) * matrix[3];
  out.mirrored = determinant < 0;
  double angle = -av_display_rotation_get(matrix);
  if (std::isnan(angle)) return out;
  angle = std::fmod(std::round(angle / 90.0) * 90.0, 360.0);
  if (angle < 0) angle += 360.0;
  out.clockwiseDegrees = static_cast<int>(angle);
  return out;
}

// The decoded frame shown at `target` (in the stream's time base): the last frame whose time
// is not after the target, or the first frame when the target lies before every frame.
FramePtr decodeFrameAt(MediaInput& input, int index, int64_t target) {
  AVFormatContext* format = input.format();
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    if (static_cast<int>(i) != index) format->streams[i]->discard = AVDISCARD_ALL;
  }
  // Two decoding threads: the frame threads FFmpeg would start for every core each hold frames
  // in flight, which costs memory and start-up time for the dozen frames a cover needs (2 were
  // fastest for a 1080p cover, and several covers are often made at once).
  CodecContextPtr decoder = input.openDecoder(index, 2);
  // Back to the key frame at or before the target; decoding from there reaches it exactly.
  int rc = avformat_seek_file(format, index, INT64_MIN, target, target, 0);
  if (rc < 0) rc = av_seek_frame(format, index, target, AVSEEK_FLAG_BACKWARD);
  if (rc >= 0) avcodec_flush_buffers(decoder.get());

  PacketPtr packet = allocPacket();
  FramePtr frame = allocFrame();
  FramePtr best;
  int lastError = 0;
  bool flushing = false;
  for (;;) {
    if (!flushing) {
      rc = av_read_frame(format, packet.get());
      if (rc == AVERROR_EOF) {
        flushing = true;
        avcodec_send_packet(decoder.get(), nullptr);
      } else if (rc < 0) {
        throwFfmpegError(rc);
      } else {
        if (packet->stream_index == index) {
          // A frame nothing refers to that is shown before the target can be left undecoded: it
          // is neither the cover nor a reference of it. The target's own packet and everything
          // from it on are decoded in full.
          decoder->skip_frame = packet->pts != AV_NOPTS_VALUE && packet->pts < target ? AVDISCARD_NONREF
                                                                                      : AVDISCARD_DEFAULT;
          rc = avcodec_send_packet(decoder.get(), packet.get());
          if (rc < 0 && rc != AVERROR(EAGAIN)) lastError = rc;  // a damaged packet: go on
        }
        av_packet_unref(packet.get());
      }
    }
    for (;;) {
      rc = avcodec_receive_frame(decoder.get(), frame.get());
      if (rc == AVERROR(EAGAIN)) break;
      if (rc == AVERROR_EOF) {
        if (best) return best;
        throwFfmpegError(lastError != 0 ? lastError : AVERROR_EOF);
      }
      if (rc < 0) {
        lastError = rc;
        break;
      }
      const int64_t pts = frame->best_effort_timestamp;
      if (pts != AV_NOPTS_VALUE && pts > target) {
        if (best) return best;
        return frame;
      }
      if (!best) best = allocFrame();
      av_frame_unref(best.get());
      av_frame_move_ref(best.get(), frame.get());
    }
  }
}

// Scales the stored picture (its pixel aspect applied) so that, once turned upright, it fits
// kMaxSize × kMaxSize; pictures already within the bound keep their size.
QImage scaledImage(const AVFrame* frame, const Orientation& orientation) {
  double shownWidth = frame->width;
  const AVRational sar = frame->sample_aspect_ratio;
  if (sar.num > 0 && sar.den > 0) shownWidth *= av_q2d(sar);
  const double shownHeight = frame->height;
  const bool quarterTurn = orientation.clockwiseDegrees == 90 || orientation.clockwiseDegrees == 270;
  const double uprightWidth = quarterTurn ? shownHeight : shownWidth;
  const double uprightHeight = quarterTurn ? shownWidth : shownHeight;
  const int bound = VideoThumbnailBridge::kMaxSize;
  const double scale = std::min({1.0, bound / uprightWidth, bound / uprightHeight});
  const int width = std::clamp(static_cast<int>(std::lround(shownWidth * scale)), 1, bound);
  const int height = std::clamp(static_cast<int>(std::lround(shownHeight * scale)), 1, bound);

  ScalerPtr scaler(sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), width, height,
                                  AV_PIX_FMT_RGB24, SWS_BICUBIC | SWS_ACCURATE_RND, nullptr, nullptr, nullptr));
  if (!scaler) throwFfmpegError(AVERROR(EINVAL));
  // The colour matrix and range the frame declares (phones tag BT.709); an untagged frame gets
  // the converter's default, as the command-line tools do.
  const int colorspace = frame->colorspace == AVCOL_SPC_UNSPECIFIED || frame->colorspace == AVCOL_SPC_RGB
                             ? SWS_CS_DEFAULT
                             : static_cast<int>(frame->colorspace);
  const int fullRange = frame->color_range == AVCOL_RANGE_JPEG || frame->format == AV_PIX_FMT_YUVJ420P ||
                        frame->format == AV_PIX_FMT_YUVJ422P || frame->format == AV_PIX_FMT_YUVJ444P;
  int* inverse = nullptr;
  int* table = nullptr;
  int srcRange = 0, dstRange = 0, brightness = 0, contrast = 0, saturation = 0;
  if (sws_getColorspaceDetails(scaler.get(), &inverse, &srcRange, &table, &dstRange, &brightness, &contrast,
                               &saturation) >= 0) {
    sws_setColorspaceDetails(scaler.get(), sws_getCoefficients(colorspace), fullRange, table, 1, brightness, contrast,
                             saturation);
  }
  QImage image(width, height, QImage::Format_RGB888);
  if (image.isNull()) throw std::bad_alloc();
  uint8_t* dst[4] = {image.bits(), nullptr, nullptr, nullptr};
  int dstStride[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
  sws_scale(scaler.get(), frame->data, frame->linesize, 0, frame->height, dst, dstStride);

  if (orientation.mirrored) image = image.mirrored(true, false);
  if (orientation.clockwiseDegrees != 0) {
    image = image.transformed(QTransform().rotate(orientation.clockwiseDegrees));
  }
  return image;
}

QByteArray encodeJpeg(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(VideoThumbnailBridge::kJpegQuality);
  if (!writer.write(image) || bytes.isEmpty()) fail(kCannotEncode);
  return bytes;
}

}  // namespace

QString VideoThumbnailBridge::messageFor(int code) {
  switch (code) {
    case kNoFile:
      return QStringLiteral("视频文件不存在");
    case kBadDuration:
      return kVideoDurationInvalid;
    case kCannotEncode:
      return QStringLiteral("无法编码封面");
    default:
      return {};
  }
}

QImage VideoThumbnailBridge::coverFrame(const QString& videoPath) {
  if (!fs::isFile(videoPath)) fail(kNoFile);
  MediaInput input(videoPath);
  const double duration = input.durationSeconds();
  if (!std::isfinite(duration) || duration <= 0) fail(kBadDuration);
  const std::optional<int> index = input.firstStream(AVMEDIA_TYPE_VIDEO);
  if (!index) throwFfmpegError(AVERROR_STREAM_NOT_FOUND);
  const AVStream* stream = input.format()->streams[*index];
  const double at = std::min(duration, kFrameTime);
  const int64_t target = input.streamStart(*index) +
                         av_rescale_q(std::llround(at * AV_TIME_BASE), AVRational{1, AV_TIME_BASE}, stream->time_base);
  FramePtr frame = decodeFrameAt(input, *index, target);
  return scaledImage(frame.get(), orientationOf(stream));
}

void VideoThumbnailBridge::generate(const QString& videoPath, const QString& outputPath) {
  const QByteArray jpeg = encodeJpeg(coverFrame(videoPath));
  const QString absolute = QFileInfo(outputPath).absoluteFilePath();
  // A side name of its own per call: two covers written at once for the same pack never share
  // a half-written file.
  const QString side = absolute + QStringLiteral(".") + QUuid::createUuid().toString(QUuid::Id128).left(12) +
                       QStringLiteral(".partial");
  try {
    fs::createDirectories(QFileInfo(absolute).absolutePath());
    fs::replaceFileAtomically(absolute, jpeg, side);
  } catch (const VanteloError& error) {
    try {
      fs::removeFile(side);
    } catch (const VanteloError&) {
      // The write error is the one to report; this one is only logged.
      logCaught(lcMedia, "removing the cover's side file");
    }
    throw MediaError(QStringLiteral("FileSystem"), 0, error.text());
  }
}

}  // namespace vantelo::media
