/*
 * Turns camera frames into an H.264 MP4: write() scales a frame into the shared _yuv picture and
 * stamps it, encode() drains the encoder, and writePacket() keeps one packet back until its
 * successor gives its duration. Times run in 90 kHz ticks from the first capture until flushHeld()
 * converts them for the stream. The constructor opens everything and finish() may be called once;
 * without it the destructor just releases the output and writes no trailer.
 */
#include "mp4_h264_writer.h"

extern "C" {
#include <libavutil/opt.h>
}

#include <QFile>
#include <QFileInfo>
#include <QtDebug>
#include <cmath>
#include <fcntl.h>
#include <unistd.h>

#include "core/errors.h"

namespace vantelo::camera {

namespace {

// 90 kHz, the usual video clock: fine enough for capture times, coarse enough for MP4.
constexpr AVRational kTimeBase{1, 90000};
constexpr qint64 kKeyFrameEveryUs = 1'000'000;

// Rounds to the nearest tick of about 11.1 µs: 33,333 µs becomes 3000 ticks.
qint64 ticksFromUs(qint64 us) { return av_rescale_q(us, AVRational{1, 1000000}, kTimeBase); }

[[noreturn]] void fail(const QString& what, int code = 0) {
  QString message = what;
  if (code < 0) message += QStringLiteral(": ") + avErrorText(code);
  throw PlatformException(QString::fromLatin1(kCameraFailed), message);
}

}  // namespace

Mp4H264Writer::Mp4H264Writer(const QString& path, int width, int height, AVRational nominalRate) : _path(path) {
  const QByteArray file = QFile::encodeName(path);
  int status = avformat_alloc_output_context2(&_output, nullptr, "mp4", file.constData());
  if (status < 0 || !_output) fail(QStringLiteral("cannot create the MP4 writer"), status);
  try {
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec) fail(QStringLiteral("no libx264 encoder"));
    _encoder.reset(avcodec_alloc_context3(codec));
    if (!_encoder) throw std::bad_alloc();
    // Frame times come from the capture clock, so this fallback feeds the key frame bound below (2
    // × 30 = 60 frames) and the duration of a lone frame.
    if (nominalRate.num <= 0 || nominalRate.den <= 0) nominalRate = AVRational{30, 1};
    _encoder->width = width;
    _encoder->height = height;
    _encoder->pix_fmt = AV_PIX_FMT_YUV420P;
    _encoder->time_base = kTimeBase;
    _encoder->framerate = nominalRate;
    // The forced key frames below come once a second; this only bounds a stream whose clock
    // stalls.
    _encoder->gop_size = std::max(1, int(std::lround(2 * av_q2d(nominalRate))));
    // Without B-frames packets leave in presentation order, which writePacket() needs to subtract
    // neighbouring pts.
    _encoder->max_b_frames = 0;
    if (_output->oformat->flags & AVFMT_GLOBALHEADER) _encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    // Real time on a laptop beside the player: a fast preset, no look-ahead so a stop has
    // nothing queued, and forced key frames that are real IDR frames.
    av_dict_set(&options, "preset", "veryfast", 0);
    av_dict_set(&options, "tune", "zerolatency", 0);
    av_dict_set(&options, "crf", "23", 0);
    av_dict_set(&options, "forced-idr", "1", 0);
    status = avcodec_open2(_encoder.get(), codec, &options);
    av_dict_free(&options);
    if (status < 0) fail(QStringLiteral("cannot open the H.264 encoder"), status);
    _stream = avformat_new_stream(_output, nullptr);
    if (!_stream) throw std::bad_alloc();
    _stream->time_base = kTimeBase;
    // Must follow avcodec_open2, which fills in the extradata that the MP4 header needs.
    status = avcodec_parameters_from_context(_stream->codecpar, _encoder.get());
    if (status < 0) fail(QStringLiteral("cannot describe the video stream"), status);
    status = avio_open(&_output->pb, file.constData(), AVIO_FLAG_WRITE);
    if (status < 0) fail(QStringLiteral("cannot create ") + path, status);
    status = avformat_write_header(_output, nullptr);
    if (status < 0) fail(QStringLiteral("cannot write the MP4 header"), status);
    _yuv.reset(av_frame_alloc());
    _held.reset(av_packet_alloc());
    if (!_yuv || !_held) throw std::bad_alloc();
    _yuv->format = AV_PIX_FMT_YUV420P;
    _yuv->width = width;
    _yuv->height = height;
    status = av_frame_get_buffer(_yuv.get(), 0);
    if (status < 0) fail(QStringLiteral("cannot allocate a frame"), status);
  } catch (...) {
    // A throwing constructor runs no destructor, so the raw _output is released here, and the file
    // is closed before it is removed.
    closeQuietly();
    QFile::remove(path);
    throw;
  }
}

Mp4H264Writer::~Mp4H264Writer() {
  if (!_finished) closeQuietly();
}

void Mp4H264Writer::closeQuietly() {
  if (!_output) return;
  // Freeing the context does not close pb, so the file is closed first. The null left in _output
  // makes a second call do nothing.
  if (_output->pb) avio_closep(&_output->pb);
  avformat_free_context(_output);
  _output = nullptr;
}

void Mp4H264Writer::write(const AVFrame* frame, qint64 captureUs) {
  if (_finished) return;
  // Compared in ticks, not microseconds: a frame 5 µs after the first still rounds to tick 0 and
  // is skipped. Negative values mark "no frame yet", so capture times must not be negative.
  if (_lastCaptureUs >= 0 && ticksFromUs(captureUs - _firstCaptureUs) <= ticksFromUs(_lastCaptureUs - _firstCaptureUs))
    return;  // the same instant twice would be two frames with one time
  if (_firstCaptureUs < 0) {
    _firstCaptureUs = captureUs;
    _nextKeyUs = captureUs;
  }
  _lastCaptureUs = captureUs;
  // The encoder may still hold a reference to the last picture's buffer; this gives _yuv a buffer
  // of its own before the scaler overwrites it.
  int status = av_frame_make_writable(_yuv.get());
  if (status < 0) fail(QStringLiteral("cannot reuse a frame"), status);
  // sws_getCachedContext either returns the context it is given or frees it and makes another, so
  // ownership is released to it first. A change of camera size or format is thus picked up here.
  _scaler.reset(sws_getCachedContext(_scaler.release(), frame->width, frame->height, AVPixelFormat(frame->format),
                                     _encoder->width, _encoder->height, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr,
                                     nullptr, nullptr));
  if (!_scaler) fail(QStringLiteral("cannot convert the camera picture"));
  sws_scale(_scaler.get(), frame->data, frame->linesize, 0, frame->height, _yuv->data, _yuv->linesize);
  _yuv->pts = ticksFromUs(captureUs - _firstCaptureUs);
  if (captureUs >= _nextKeyUs) {
    _yuv->pict_type = AV_PICTURE_TYPE_I;
    // Moves to the first whole second after this frame, so a gap forces one key frame, not
    // several: with a key due at 1.0 s and a frame at 2.5 s, the next is due at 1.0 + (1 + 1) =
    // 3.0 s.
    _nextKeyUs += kKeyFrameEveryUs * ((captureUs - _nextKeyUs) / kKeyFrameEveryUs + 1);
  } else {
    _yuv->pict_type = AV_PICTURE_TYPE_NONE;
  }
  // Skipped frames returned earlier, so the list has one entry for each frame handed to the
  // encoder, in file order.
  _captures.push_back(captureUs);
  encode(_yuv.get());
}

void Mp4H264Writer::encode(AVFrame* frame) {
  int status = avcodec_send_frame(_encoder.get(), frame);
  if (status < 0 && status != AVERROR_EOF) fail(QStringLiteral("the H.264 encoder refused a frame"), status);
  PacketPtr packet(av_packet_alloc());
  if (!packet) throw std::bad_alloc();
  for (;;) {
    status = avcodec_receive_packet(_encoder.get(), packet.get());
    if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) return;
    if (status < 0) fail(QStringLiteral("the H.264 encoder failed"), status);
    writePacket(packet.get());
  }
}

// Every packet carries its duration (the next frame's time minus its own), or the MP4 reports
// a short duration; the last one repeats the interval before it.
void Mp4H264Writer::writePacket(AVPacket* packet) {
  if (_holding) {
    // At 15 fps neighbouring pts differ by about 6000 ticks. The minimum of 1 keeps a zero or
    // negative duration out of the file.
    const qint64 duration = std::max<qint64>(1, packet->pts - _held->pts);
    flushHeld(duration);
  }
  av_packet_move_ref(_held.get(), packet);
  _holding = true;
}

void Mp4H264Writer::flushHeld(qint64 durationTicks) {
  _held->duration = durationTicks;
  // Kept in encoder ticks, before the rescale, because finish() passes it back in as a duration.
  _lastDurationTicks = durationTicks;
  _held->stream_index = _stream->index;
  // avformat_write_header may have replaced the stream's time base, so it is read here and not
  // assumed to be kTimeBase.
  av_packet_rescale_ts(_held.get(), _encoder->time_base, _stream->time_base);
  // Takes over the packet's reference and leaves _held blank, ready for the next
  // av_packet_move_ref.
  const int status = av_interleaved_write_frame(_output, _held.get());
  _holding = false;
  if (status < 0) fail(QStringLiteral("cannot write to ") + _path, status);
}

CameraRecordingResult Mp4H264Writer::finish() {
  if (_finished) fail(QStringLiteral("the recording was already finished"));
  // Set before the work, so after a failure write() ignores frames and a second finish() throws.
  // The destructor then skips its cleanup, which is why the catch below closes the output.
  _finished = true;
  try {
    // A null frame starts the drain. Packets that come out pass through writePacket(), so the one
    // still held afterwards is the last of the file.
    encode(nullptr);
    if (_holding) {
      // Used when no interval was measured, as with a single frame: one nominal frame, 3000 ticks
      // at 30 fps.
      const qint64 fallback = av_rescale_q(1, av_inv_q(_encoder->framerate), kTimeBase);
      flushHeld(_lastDurationTicks > 0 ? _lastDurationTicks : std::max<qint64>(1, fallback));
    }
    int status = av_write_trailer(_output);
    if (status < 0) fail(QStringLiteral("cannot finish ") + _path, status);
    avio_flush(_output->pb);
    status = avio_closep(&_output->pb);
    if (status < 0) fail(QStringLiteral("cannot close ") + _path, status);
    // Durable before its path is answered: the take is saved from it next.
    const int fd = ::open(QFile::encodeName(_path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) qWarning("camera: cannot flush %s", qUtf8Printable(_path));
    if (fd >= 0) ::close(fd);
  } catch (...) {
    closeQuietly();
    throw;
  }
  avformat_free_context(_output);
  _output = nullptr;
  CameraRecordingResult result;
  result.path = _path;
  result.bytes = QFileInfo(_path).size();
  // The first frame's pts is its capture time minus itself, hence 0. With no frames written,
  // firstFrameCaptureUs stays -1.
  result.firstFrameFileUs = 0;
  result.firstFrameCaptureUs = _firstCaptureUs;
  result.frameCaptureUs = std::move(_captures);
  return result;
}

}  // namespace vantelo::camera
