/*
 * Turns FFmpeg's null allocations into std::bad_alloc and its error codes into text or a
 * MediaError.
 */
#include "media/ffmpeg_handles.h"

#include <new>

#include "media/media_error.h"

extern "C" {
#include <libavutil/error.h>
}

namespace vantelo::media {

FramePtr allocFrame() {
  FramePtr frame(av_frame_alloc());
  if (!frame) throw std::bad_alloc();
  return frame;
}

PacketPtr allocPacket() {
  PacketPtr packet(av_packet_alloc());
  if (!packet) throw std::bad_alloc();
  return packet;
}

QString ffmpegErrorText(int code) {
  char buffer[AV_ERROR_MAX_STRING_SIZE] = {};
  // av_strerror returns a negative value when it knows no description for the code, so the text
  // then carries the number itself.
  if (av_strerror(code, buffer, sizeof buffer) < 0) {
    return QStringLiteral("FFmpeg error %1").arg(code);
  }
  return QString::fromUtf8(buffer);
}

void throwFfmpegError(int code) { throw MediaError(QStringLiteral("FFmpeg"), code, ffmpegErrorText(code)); }

}  // namespace vantelo::media
