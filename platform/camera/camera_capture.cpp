/*
 * Runs one camera on its own thread: run() takes the device gate, capture() opens the input and
 * loops over its packets, and a decoded frame becomes the preview image and, while _writer exists,
 * a recorded frame. Public calls only queue work or set a flag; handleCommands() carries out the
 * queue on the capture thread. _mutex guards the queues, _latest, _orphan and the start answer. At
 * the end a recording is finalised first, then the gate is released, _running cleared and the
 * queues answered.
 */
#include "camera_capture.h"

extern "C" {
#include <libavdevice/avdevice.h>
}

#include <QtDebug>
#include <cerrno>
#include <chrono>
#include <limits>

#include "core/errors.h"
#include "core/time/clock.h"
#include "device_gate.h"
#include "mp4_h264_writer.h"

namespace vantelo::camera {

namespace {

// How long a new capture waits for the previous one of the same device to let it go.
constexpr std::chrono::milliseconds kReleaseWait{5000};
// A device timestamp this close to the steady clock is on it (V4L2 stamps with CLOCK_MONOTONIC).
constexpr qint64 kSameClockUs = 2'000'000;

// Must run before av_find_input_format(), which finds device formats such as v4l2 only once
// libavdevice has registered them.
void registerDevices() {
  static std::once_flag once;
  std::call_once(once, [] {
    avdevice_register_all();
    // The encoder's start-up report is information, not a warning: keep it off stderr.
    if (av_log_get_level() > AV_LOG_WARNING) av_log_set_level(AV_LOG_WARNING);
  });
}

// AVERROR negates the errno, so on Linux EBUSY (16) arrives as -16 and gives the busy code. A
// status outside the three groups ends as kCameraFailed.
QString codeFor(int status) {
  if (status == AVERROR(EACCES) || status == AVERROR(EPERM)) return QString::fromLatin1(kCameraPermissionDenied);
  if (status == AVERROR(EBUSY)) return QString::fromLatin1(kCameraDeviceBusy);
  if (status == AVERROR(ENOENT) || status == AVERROR(ENODEV) || status == AVERROR(ENXIO))
    return QString::fromLatin1(kCameraNoDevice);
  return QString::fromLatin1(kCameraFailed);
}

PlatformException openError(const CameraInput& input, int status) {
  return PlatformException(codeFor(status), input.source + QStringLiteral(": ") + avErrorText(status));
}

}  // namespace

CameraCapture::CameraCapture(CameraInput input, Callbacks callbacks)
    : _input(std::move(input)), _callbacks(std::move(callbacks)) {
  // The promise is started first and the thread created last, because run() uses the other members
  // at once and may answer _started before the constructor returns.
  _started.start();
  _thread = std::thread([this] { run(); });
}

// Destroying a std::thread that is still joinable would end the program, so the destructor joins
// too; after an earlier join() it passes straight through.
CameraCapture::~CameraCapture() {
  requestStop();
  join();
}

QFuture<Outcome<bool>> CameraCapture::started() { return _started.future(); }

QImage CameraCapture::latestFrame() const {
  std::lock_guard lock(_mutex);
  return _latest;
}

QFuture<bool> CameraCapture::startRecording(QString path) {
  auto answer = std::make_shared<QPromise<bool>>();
  answer->start();
  QFuture<bool> future = answer->future();
  std::lock_guard lock(_mutex);
  if (!_running.load() || _recording.load() || _pendingStart) {
    answer->addResult(false);
    answer->finish();
    return future;
  }
  _orphan.reset();  // a new recording: an unclaimed old result is no longer anyone's
  _pendingStart = StartCommand{std::move(path), answer};
  return future;
}

QFuture<Outcome<std::optional<CameraRecordingResult>>> CameraCapture::stopRecording() {
  auto answer = std::make_shared<QPromise<Outcome<std::optional<CameraRecordingResult>>>>();
  answer->start();
  auto future = answer->future();
  std::lock_guard lock(_mutex);
  if (_orphan) {
    answer->addResult(*_orphan);
    answer->finish();
    _orphan.reset();
    return future;
  }
  // A queued start counts as a recording, so a stop right behind it waits for the thread instead
  // of coming back empty.
  if (!_running.load() || (!_recording.load() && !_pendingStart)) {
    answer->addResult(Outcome<std::optional<CameraRecordingResult>>{std::optional<CameraRecordingResult>{}, {}});
    answer->finish();
    return future;
  }
  _pendingStops.push_back(std::move(answer));
  return future;
}

void CameraCapture::requestStop() { _stopRequested.store(true); }

// A destroy and the component's destructor may both join: the second waits for the first.
void CameraCapture::join() {
  std::lock_guard lock(_joinMutex);
  if (_thread.joinable()) _thread.join();
}

void CameraCapture::run() {
  // Without the gate this thread must not call release(): the entry belongs to the other capture,
  // and removing it would let a third one in.
  if (!DeviceGate::acquire(_input.source, kReleaseWait)) {
    std::lock_guard lock(_mutex);
    _started.addResult(Outcome<bool>{{},
                                     std::make_exception_ptr(PlatformException(
                                         QString::fromLatin1(kCameraDeviceBusy),
                                         _input.source + QStringLiteral(": still in use by another capture")))});
    _started.finish();
    _startAnswered = true;
  } else {
    try {
      capture();
    } catch (...) {
      std::exception_ptr error = std::current_exception();
      bool reportFailure = false;
      {
        std::lock_guard lock(_mutex);
        // Before the first frame the error is the answer of started(); after it that future is
        // used up, so the failed callback carries the error.
        if (!_startAnswered) {
          _started.addResult(Outcome<bool>{{}, error});
          _started.finish();
          _startAnswered = true;
        } else {
          reportFailure = true;
        }
      }
      // Called without the lock, since finishRecording() takes _mutex itself. It precedes the
      // failed callback so that the result is already in _orphan when the listener reacts.
      if (_writer) finishRecording(false);
      if (reportFailure && !_stopRequested.load() && _callbacks.failed) {
        QString code = QString::fromLatin1(kCameraFailed);
        try {
          std::rethrow_exception(error);
        } catch (const PlatformException& platform) {
          code = platform.code();
          _callbacks.failed(code, platform.message());
        } catch (const std::exception& other) {
          _callbacks.failed(code, QString::fromUtf8(other.what()));
        }
      }
    }
    // By now capture() has unwound and its InputPtr has closed the device, so the next capture let
    // in by the gate can open it.
    DeviceGate::release(_input.source);
  }
  // Cleared before answerAll() takes the lock: a command that still saw true was queued under the
  // mutex earlier and is answered there, and a later one is answered on the spot. In the other
  // order a command could be queued after the last answers and wait forever.
  _running.store(false);
  answerAll();
}

// Answers what is still queued once the thread no longer runs.
void CameraCapture::answerAll() {
  std::lock_guard lock(_mutex);
  // Reached when a stop came before the first frame: the loop then ended without an error and
  // nothing has answered started() yet.
  if (!_startAnswered) {
    _started.addResult(Outcome<bool>{{},
                                     std::make_exception_ptr(PlatformException(QString::fromLatin1(kCameraFailed),
                                                                               QStringLiteral("camera stopped")))});
    _started.finish();
    _startAnswered = true;
  }
  if (_pendingStart) {
    _pendingStart->answer->addResult(false);
    _pendingStart->answer->finish();
    _pendingStart.reset();
  }
  for (auto& stop : _pendingStops) {
    if (_orphan) {
      stop->addResult(*_orphan);
      _orphan.reset();
    } else {
      stop->addResult(Outcome<std::optional<CameraRecordingResult>>{std::optional<CameraRecordingResult>{}, {}});
    }
    stop->finish();
  }
  _pendingStops.clear();
}

// Needs _writer set and _mutex not held. A writer exception becomes the outcome's error, so the
// stop learns of it. With answerStop the queued stops all get the same outcome; without it, or
// with none queued, the outcome is kept in _orphan.
void CameraCapture::finishRecording(bool answerStop) {
  Outcome<std::optional<CameraRecordingResult>> outcome;
  try {
    outcome.value = _writer->finish();
  } catch (...) {
    outcome.error = std::current_exception();
  }
  _writer.reset();
  _recording.store(false);
  std::lock_guard lock(_mutex);
  if (answerStop && !_pendingStops.empty()) {
    for (auto& stop : _pendingStops) {
      stop->addResult(outcome);
      stop->finish();
    }
    _pendingStops.clear();
  } else {
    _orphan = std::move(outcome);
  }
}

void CameraCapture::handleCommands(int width, int height, AVRational rate) {
  std::optional<StartCommand> start;
  bool stop = false;
  {
    std::lock_guard lock(_mutex);
    start = std::move(_pendingStart);
    // A moved-from optional still holds a value: without the reset the same start would be seen
    // again and new ones refused.
    _pendingStart.reset();
    // Recording from here on for every stop that asks, even while the writer is being made.
    if (start) _recording.store(true);
    stop = !_pendingStops.empty();
  }
  if (start) {
    bool ok = false;
    try {
      // Made outside the lock, so creating the file does not hold up latestFrame(). If it throws,
      // _writer stays null and a stop queued behind this start gets an empty value.
      _writer = std::make_unique<Mp4H264Writer>(start->path, width, height, rate);
      ok = true;
    } catch (const std::exception& error) {
      _recording.store(false);
      qWarning("camera: cannot record to %s: %s", qUtf8Printable(start->path), error.what());
    }
    start->answer->addResult(ok);
    start->answer->finish();
  }
  if (stop) {
    if (_writer) {
      finishRecording(true);
    } else {
      std::lock_guard lock(_mutex);
      for (auto& pending : _pendingStops) {
        pending->addResult(Outcome<std::optional<CameraRecordingResult>>{std::optional<CameraRecordingResult>{}, {}});
        pending->finish();
      }
      _pendingStops.clear();
    }
  }
}

void CameraCapture::capture() {
  registerDevices();
  const AVInputFormat* format = av_find_input_format(_input.format.toUtf8().constData());
  if (!format) {
    throw PlatformException(QString::fromLatin1(kCameraFailed),
                            QStringLiteral("unknown input format ") + _input.format);
  }
  AVDictionary* options = nullptr;
  if (_input.size) {
    av_dict_set(&options, "video_size",
                QStringLiteral("%1x%2").arg(_input.size->width()).arg(_input.size->height()).toUtf8().constData(), 0);
  }
  for (const auto& [name, value] : _input.options) {
    av_dict_set(&options, name.toUtf8().constData(), value.toUtf8().constData(), 0);
  }
  AVFormatContext* raw = nullptr;
  // On failure avformat_open_input() leaves no context to free, so raw needs no owner until it
  // succeeds. The dictionary then holds the options it did not use and must be freed either way.
  int status = avformat_open_input(&raw, _input.source.toUtf8().constData(), format, &options);
  av_dict_free(&options);
  if (status < 0) throw openError(_input, status);
  InputPtr input(raw);
  status = avformat_find_stream_info(input.get(), nullptr);
  if (status < 0) throw openError(_input, status);
  const int streamIndex = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (streamIndex < 0) {
    throw PlatformException(QString::fromLatin1(kCameraNoDevice), _input.source + QStringLiteral(": no video"));
  }
  AVStream* stream = input->streams[streamIndex];
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!codec) throw PlatformException(QString::fromLatin1(kCameraFailed), QStringLiteral("no decoder for the camera"));
  CodecPtr decoder(avcodec_alloc_context3(codec));
  if (!decoder) throw std::bad_alloc();
  avcodec_parameters_to_context(decoder.get(), stream->codecpar);
  status = avcodec_open2(decoder.get(), codec, nullptr);
  if (status < 0) throw openError(_input, status);
  AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
  PacketPtr packet(av_packet_alloc());
  FramePtr frame(av_frame_alloc());
  if (!packet || !frame) throw std::bad_alloc();
  ScalerPtr previewScaler;
  qint64 paceStartUs = -1;
  qint64 anchorUs = std::numeric_limits<qint64>::max();
  qint64 firstPtsUs = AV_NOPTS_VALUE;

  while (!_stopRequested.load()) {
    status = av_read_frame(input.get(), packet.get());
    if (status == AVERROR(EAGAIN)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      // Commands are served here too, so that a start or stop does not have to wait for the next
      // frame.
      handleCommands(decoder->width, decoder->height, rate);
      continue;
    }
    if (status < 0)
      throw PlatformException(codeFor(status), _input.source + QStringLiteral(": ") + avErrorText(status));
    if (packet->stream_index != streamIndex) {
      av_packet_unref(packet.get());
      continue;
    }
    qint64 arrivalUs = steadyMicros();
    const int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    qint64 ptsUs = pts != AV_NOPTS_VALUE ? av_rescale_q(pts, stream->time_base, AVRational{1, 1000000}) : arrivalUs;
    if (_input.paced) {
      // A synthetic source: each frame is "captured" when its timestamp comes due.
      if (firstPtsUs == AV_NOPTS_VALUE) firstPtsUs = ptsUs;
      if (paceStartUs < 0) paceStartUs = arrivalUs;
      // With the first timestamp at 0 and pacing begun at 5,000,000, a frame stamped 33,333 is due
      // at 5,033,333. The sleeps below are capped at 5 ms so that a stop is noticed soon.
      const qint64 dueUs = paceStartUs + (ptsUs - firstPtsUs);
      while (!_stopRequested.load() && steadyMicros() < dueUs) {
        std::this_thread::sleep_for(std::chrono::microseconds(std::min<qint64>(dueUs - steadyMicros(), 5000)));
      }
      arrivalUs = dueUs;
    }
    qint64 captureUs;
    // A frame stamped 10,000,000 that arrives at 10,030,000 is 30 ms apart, well within the limit,
    // so its own stamp is used.
    if (!_input.paced && std::llabs(ptsUs - arrivalUs) < kSameClockUs) {
      captureUs = ptsUs;  // stamped by the driver on the steady clock
    } else {
      // Another clock: the frame was captured no later than it arrived, so the earliest
      // arrival-minus-timestamp seen is the tightest anchor of its clock on ours.
      anchorUs = std::min(anchorUs, arrivalUs - ptsUs);
      // Arrivals 1,000,000 and 1,050,000 for timestamps 0 and 33,333 differ by 1,000,000 and
      // 1,016,667; the smaller stays the anchor and dates the second frame 1,033,333, leaving out
      // its extra delay. For a paced input the difference is constant, so this gives dueUs.
      captureUs = anchorUs + ptsUs;
    }
    status = avcodec_send_packet(decoder.get(), packet.get());
    av_packet_unref(packet.get());
    if (status < 0 && status != AVERROR(EAGAIN)) {
      qWarning("camera: a frame could not be decoded: %s", qUtf8Printable(avErrorText(status)));
      continue;
    }
    while (avcodec_receive_frame(decoder.get(), frame.get()) == 0) {
      // sws_getCachedContext() returns the old context when size and format are unchanged, else
      // frees it and makes a new one. The handle must therefore let go first, or it would free the
      // context a second time.
      previewScaler.reset(sws_getCachedContext(previewScaler.release(), frame->width, frame->height,
                                               AVPixelFormat(frame->format), frame->width, frame->height,
                                               AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr));
      if (!previewScaler) throw PlatformException(QString::fromLatin1(kCameraFailed), QStringLiteral("cannot convert"));
      QImage picture(frame->width, frame->height, QImage::Format_RGB32);
      uint8_t* planes[4] = {picture.bits(), nullptr, nullptr, nullptr};
      int strides[4] = {int(picture.bytesPerLine()), 0, 0, 0};
      sws_scale(previewScaler.get(), frame->data, frame->linesize, 0, frame->height, planes, strides);
      // Runs before the write, so the frame that picks up a start is the first one recorded and
      // gives the writer its size, and a stop found here leaves this frame out.
      handleCommands(frame->width, frame->height, rate);
      if (_writer) {
        try {
          _writer->write(frame.get(), captureUs);
        } catch (const std::exception& error) {
          // The disk filled or the file went: finish what was written so far.
          qWarning("camera: recording stopped: %s", error.what());
          finishRecording(false);
        }
      }
      {
        std::lock_guard lock(_mutex);
        _latest = std::move(picture);
        if (!_startAnswered) {
          _started.addResult(Outcome<bool>{true, {}});
          _started.finish();
          _startAnswered = true;
        }
      }
      // The exchange returns the old flag, so one notification is outstanding until frameTaken();
      // frames in between only replace _latest.
      if (!_framePosted.exchange(true) && _callbacks.frameReady) _callbacks.frameReady();
      av_frame_unref(frame.get());
    }
  }
  // Stopped: a recording still running is finalised and answered (a stop queued with the
  // destroy gets it; otherwise it waits for the next stop).
  if (_writer) finishRecording(true);
}

}  // namespace vantelo::camera
