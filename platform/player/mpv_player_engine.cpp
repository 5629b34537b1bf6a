#include "mpv_player_engine.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMetaObject>
#include <QTimer>
#include <clocale>
#include <cmath>
#include <cstring>
#include <mpv/client.h>

#include "mpv_properties.h"
#include "pitch_keeping_filter.h"

namespace vantelo {

namespace {

enum ObservedId : quint64 { kObsTimePos = 1, kObsDuration, kObsPause, kObsEof, kObsWidth, kObsHeight, kObsIdle };
constexpr quint64 kFirstRequestId = 100;
// The reply that tells whether a recycled core is idle yet (below the request ids).
constexpr quint64 kIdleQueryId = 99;
// The replies about a loaded file's announced picture: this bit, the load's count shifted by
// two, and the field in the lowest two bits.
constexpr quint64 kAnnouncedQueryBit = quint64(1) << 62;
enum AnnouncedField : quint64 { kAnnouncedWidth, kAnnouncedHeight, kAnnouncedAspect, kAnnouncedRotation };
constexpr int kAnnouncedFields = 4;

void setOption(mpv_handle* mpv, const char* name, const char* value) { mpv_set_option_string(mpv, name, value); }

}  // namespace

QString mpvErrorDescription(int error) {
  switch (error) {
    case MPV_ERROR_UNKNOWN_FORMAT:
      return QStringLiteral("无法识别的文件格式");
    case MPV_ERROR_LOADING_FAILED:
      return QStringLiteral("文件无法读取");
    case MPV_ERROR_NOTHING_TO_PLAY:
      return QStringLiteral("文件里没有可播放的内容");
    case MPV_ERROR_UNSUPPORTED:
      return QStringLiteral("不支持的视频格式");
    default:
      return QString::fromUtf8(mpv_error_string(error));
  }
}

MpvPlayerEngine::MpvPlayerEngine(const MpvEngineOptions& options, QObject* parent) : QObject(parent) {
  _nextId = kFirstRequestId;
  _pitchCorrection = options.pitchCorrection;
  // libmpv refuses to start under a numeric locale other than "C" (the application object sets
  // the user's locale; the host resets it once, this covers programs that did not).
  if (const char* current = std::setlocale(LC_NUMERIC, nullptr); !current || std::strcmp(current, "C") != 0)
    std::setlocale(LC_NUMERIC, "C");
  _mpv = mpv_create();
  if (!_mpv) {
    _startError = QStringLiteral("mpv_create failed");
    return;
  }
  setOption(_mpv, mpv::kConfig, "no");
  setOption(_mpv, mpv::kTerminal, "no");
  setOption(_mpv, mpv::kInputDefaultBindings, "no");
  setOption(_mpv, mpv::kOsc, "no");
  setOption(_mpv, mpv::kLoadScripts, "no");
  setOption(_mpv, mpv::kYtdl, "no");
  setOption(_mpv, mpv::kAudioDisplay, "no");
  setOption(_mpv, mpv::kIdle, "yes");
  // A player opens one local video and nothing it refers to: no playlists, reference files,
  // archives or side files that could make it open other files or network addresses.
  setOption(_mpv, mpv::kAccessReferences, "no");
  setOption(_mpv, mpv::kAutoloadFiles, "no");
  setOption(_mpv, mpv::kVo, mpv::kVoLibmpv);
  setOption(_mpv, mpv::kKeepOpen, "yes");
  setOption(_mpv, mpv::kHrSeek, "yes");
  setOption(_mpv, mpv::kLoopFile, "no");
  setOption(_mpv, mpv::kHwdec, mpv::kHwdecAutoSafe);
  // mpv's software renderer builds its scaler once per thread for every new output size: with
  // a thread per core the first 1080p frame at 960×540 took 15–25 ms, with two threads 6–9 ms,
  // and two threads still render the following ones in about 1.5 ms. Bicubic filters (instead of
  // Lanczos) cost less to build and to run: the first frame 5 ms, the following ones 1.3 ms.
  setOption(_mpv, mpv::kZimgThreads, "2");
  setOption(_mpv, mpv::kZimgScaler, "bicubic");
  setOption(_mpv, mpv::kVideoRotate, "no");
  // Each frame is handed to the view when it is due, not ahead of time: the views render a
  // frame as soon as mpv hands it over (never waiting for its display time), and mpv reports a
  // frame's time as the position from the moment it hands it over. With mpv's default head
  // start of 50 ms a frame came up to a whole frame early, and the position ran ahead of the
  // picture by an amount that depends on the frame's duration (a third of a frame for a 30 fps
  // video at normal speed, a whole frame at 1.4x): two players kept in step by their positions
  // showed pictures 20 ms apart, and every picture came before the time mpv set for it.
  setOption(_mpv, mpv::kVideoTimingOffset, mpv::kNoFrameHeadStart);
  setOption(_mpv, mpv::kPause, "yes");  // a player opens paused on its first frame
  setOption(_mpv, mpv::kAudioPitchCorrection, options.pitchCorrection ? "yes" : "no");
  // Pitch correction alone stretches with the core's default filter; the one chosen keeps drum
  // hits in place. It is put in only at rates other than 1 (the player does that): at normal
  // speed the sound goes through unfiltered. Tried here once, so that a core built without it
  // keeps the default one.
  if (options.pitchCorrection) {
    if (const int error = mpv_set_option_string(_mpv, mpv::kAudioFilters, kPitchKeepingFilter); error < 0) {
      qWarning().noquote() << "The pitch-keeping stretcher" << kPitchKeepingFilter
                           << "is not available, the player's default one is used:" << mpv_error_string(error);
    } else {
      _pitchKeepingFilter = true;
    }
    mpv_set_option_string(_mpv, mpv::kAudioFilters, "");
  }
  for (const auto& [name, value] : options.extra)
    mpv_set_option_string(_mpv, name.toUtf8().constData(), value.toUtf8().constData());

  if (const int error = mpv_initialize(_mpv); error < 0) {
    _startError = QString::fromUtf8(mpv_error_string(error));
    mpv_terminate_destroy(_mpv);
    _mpv = nullptr;
    return;
  }
  mpv_observe_property(_mpv, kObsTimePos, mpv::kTimePos, MPV_FORMAT_DOUBLE);
  mpv_observe_property(_mpv, kObsDuration, mpv::kDuration, MPV_FORMAT_DOUBLE);
  mpv_observe_property(_mpv, kObsPause, mpv::kPause, MPV_FORMAT_FLAG);
  mpv_observe_property(_mpv, kObsEof, mpv::kEofReached, MPV_FORMAT_FLAG);
  mpv_observe_property(_mpv, kObsWidth, mpv::kWidth, MPV_FORMAT_INT64);
  mpv_observe_property(_mpv, kObsHeight, mpv::kHeight, MPV_FORMAT_INT64);
  mpv_observe_property(_mpv, kObsIdle, mpv::kIdleActive, MPV_FORMAT_FLAG);
  // Runs on an mpv thread: only post to the UI thread. Queued calls to a deleted engine are
  // dropped by Qt, and shutDown() removes the callback before the object goes.
  mpv_set_wakeup_callback(
      _mpv,
      [](void* context) {
        QMetaObject::invokeMethod(static_cast<MpvPlayerEngine*>(context), "_drainEvents", Qt::QueuedConnection);
      },
      this);
}

MpvPlayerEngine::~MpvPlayerEngine() { shutDown(); }

void MpvPlayerEngine::shutDown() {
  if (!_mpv) return;
  Q_EMIT shutDownRequested();
  // After this returns the callback is not running and will not run again.
  mpv_set_wakeup_callback(_mpv, nullptr, nullptr);
  mpv_handle* mpv = _mpv;
  _mpv = nullptr;
  mpv_terminate_destroy(mpv);
  _failPending();
}

void MpvPlayerEngine::_failPending() {
  const Outcome gone{kShutDownError, {}};
  const auto pending = _pending;
  _pending.clear();
  for (const WaiterPtr& waiter : pending) {
    waiter->outcome = gone;
    waiter->done = true;
    _resume(waiter);
  }
  auto events = std::move(_eventWaiters);
  _eventWaiters.clear();
  for (auto& [event, waiter] : events) {
    waiter->outcome = gone;
    waiter->done = true;
    _resume(waiter);
  }
}

bool MpvPlayerEngine::recycle() {
  if (!_mpv) return false;
  // Synchronous on purpose (a short wait for the core): the settings must be back before the
  // next player issues anything. Replies still on their way find no waiter and are dropped.
  const char* stop[] = {mpv::kStop, nullptr};
  if (mpv_command(_mpv, stop) < 0) return false;
  int yes = 1;
  double normal = 1.0, full = 100.0;
  if (mpv_set_property(_mpv, mpv::kPause, MPV_FORMAT_FLAG, &yes) < 0 ||
      mpv_set_property(_mpv, mpv::kSpeed, MPV_FORMAT_DOUBLE, &normal) < 0 ||
      mpv_set_property_string(_mpv, mpv::kAudioFilters, "") < 0 ||
      mpv_set_property(_mpv, mpv::kVolume, MPV_FORMAT_DOUBLE, &full) < 0 ||
      mpv_set_property_string(_mpv, mpv::kLoopFile, "no") < 0)
    return false;
  // The old player may have changed the frames' head start by a request still queued (the
  // waits above overtake queued requests): this one is queued behind it.
  const char* noHeadStart = mpv::kNoFrameHeadStart;
  if (mpv_set_property_async(_mpv, 0, mpv::kVideoTimingOffset, MPV_FORMAT_STRING, &noHeadStart) < 0) return false;
  _failPending();
  // Not idle until the core says no file is loaded, after the stop (the last events of the old
  // file come before that): its answer to this query, or the change of the property later.
  _idle = false;
  mpv_get_property_async(_mpv, kIdleQueryId, mpv::kIdleActive, MPV_FORMAT_FLAG);
  _timePos.reset();
  _duration.reset();
  _paused = true;
  _eofReached = false;
  _width = _height = 0;
  _error.reset();
  _announced = {};
  ++_loadCount;  // replies still coming about the old file are stale
  return true;
}

QSize MpvPlayerEngine::announcedSize() const {
  if (_announced.replies < kAnnouncedFields || _announced.width <= 0 || _announced.height <= 0) return {};
  // Widened or heightened as mpv turns a non-square pixel aspect into its display size.
  qint64 width = _announced.width, height = _announced.height;
  const double aspect = _announced.pixelAspect;
  if (std::isfinite(aspect) && aspect > 1.0) width = std::llround(double(width) * aspect);
  if (std::isfinite(aspect) && aspect > 0.0 && aspect < 1.0) height = std::llround(double(height) / aspect);
  if (width > 65536 || height > 65536) return {};
  return QSize(int(width), int(height));
}

std::optional<int> MpvPlayerEngine::announcedRotation() const {
  if (_announced.replies < kAnnouncedFields) return std::nullopt;
  return _announced.rotation;
}

void MpvPlayerEngine::_queryAnnounced() {
  _announced = {};
  ++_loadCount;
  const quint64 base = kAnnouncedQueryBit | (_loadCount << 2);
  mpv_get_property_async(_mpv, base | kAnnouncedWidth, mpv::kDemuxWidth, MPV_FORMAT_INT64);
  mpv_get_property_async(_mpv, base | kAnnouncedHeight, mpv::kDemuxHeight, MPV_FORMAT_INT64);
  mpv_get_property_async(_mpv, base | kAnnouncedAspect, mpv::kDemuxPixelAspect, MPV_FORMAT_DOUBLE);
  mpv_get_property_async(_mpv, base | kAnnouncedRotation, mpv::kDemuxRotation, MPV_FORMAT_INT64);
}

// True when the reply was one of these queries (stale or not); the picture is announced when
// its last reply came. A query that failed (a file without the value) leaves its default.
bool MpvPlayerEngine::_takeAnnounced(quint64 id, const mpv_event_property* property, int error) {
  if (!(id & kAnnouncedQueryBit)) return false;
  if (((id & ~kAnnouncedQueryBit) >> 2) != _loadCount) return true;
  const bool has = error >= 0 && property && property->data;
  switch (id & 3) {
    case kAnnouncedWidth:
      if (has && property->format == MPV_FORMAT_INT64) _announced.width = *static_cast<int64_t*>(property->data);
      break;
    case kAnnouncedHeight:
      if (has && property->format == MPV_FORMAT_INT64) _announced.height = *static_cast<int64_t*>(property->data);
      break;
    case kAnnouncedAspect:
      if (has && property->format == MPV_FORMAT_DOUBLE) _announced.pixelAspect = *static_cast<double*>(property->data);
      break;
    case kAnnouncedRotation:
      if (has && property->format == MPV_FORMAT_INT64)
        _announced.rotation = int(*static_cast<int64_t*>(property->data));
      break;
  }
  ++_announced.replies;
  return true;
}

MpvPlayerEngine::WaiterPtr MpvPlayerEngine::_request(quint64* id) {
  auto waiter = std::make_shared<Waiter>();
  *id = _nextId++;
  _pending.insert(*id, waiter);
  return waiter;
}

namespace {
MpvPlayerEngine::WaiterPtr failed(int error) {
  auto waiter = std::make_shared<MpvPlayerEngine::Waiter>();
  waiter->done = true;
  waiter->outcome.error = error;
  return waiter;
}
}  // namespace

MpvPlayerEngine::WaiterPtr MpvPlayerEngine::command(const QStringList& args) {
  if (!_mpv) return failed(kShutDownError);
  std::vector<QByteArray> utf8;
  utf8.reserve(args.size());
  for (const QString& arg : args) utf8.push_back(arg.toUtf8());
  std::vector<const char*> argv;
  for (const QByteArray& arg : utf8) argv.push_back(arg.constData());
  argv.push_back(nullptr);
  quint64 id = 0;
  WaiterPtr waiter = _request(&id);
  if (const int error = mpv_command_async(_mpv, id, argv.data()); error < 0) {
    _pending.remove(id);
    return failed(error);
  }
  return waiter;
}

MpvPlayerEngine::WaiterPtr MpvPlayerEngine::setFlag(const char* name, bool value) {
  if (!_mpv) return failed(kShutDownError);
  int flag = value ? 1 : 0;
  quint64 id = 0;
  WaiterPtr waiter = _request(&id);
  if (const int error = mpv_set_property_async(_mpv, id, name, MPV_FORMAT_FLAG, &flag); error < 0) {
    _pending.remove(id);
    return failed(error);
  }
  return waiter;
}

MpvPlayerEngine::WaiterPtr MpvPlayerEngine::setDouble(const char* name, double value) {
  if (!_mpv) return failed(kShutDownError);
  quint64 id = 0;
  WaiterPtr waiter = _request(&id);
  if (const int error = mpv_set_property_async(_mpv, id, name, MPV_FORMAT_DOUBLE, &value); error < 0) {
    _pending.remove(id);
    return failed(error);
  }
  return waiter;
}

MpvPlayerEngine::WaiterPtr MpvPlayerEngine::getDouble(const char* name) {
  if (!_mpv) return failed(kShutDownError);
  quint64 id = 0;
  WaiterPtr waiter = _request(&id);
  if (const int error = mpv_get_property_async(_mpv, id, name, MPV_FORMAT_DOUBLE); error < 0) {
    _pending.remove(id);
    return failed(error);
  }
  return waiter;
}

MpvPlayerEngine::WaiterPtr MpvPlayerEngine::getInt(const char* name) {
  if (!_mpv) return failed(kShutDownError);
  quint64 id = 0;
  WaiterPtr waiter = _request(&id);
  if (const int error = mpv_get_property_async(_mpv, id, name, MPV_FORMAT_INT64); error < 0) {
    _pending.remove(id);
    return failed(error);
  }
  return waiter;
}

MpvPlayerEngine::WaiterPtr MpvPlayerEngine::expect(Event event) {
  if (!_mpv) return failed(kShutDownError);
  auto waiter = std::make_shared<Waiter>();
  _eventWaiters.emplace_back(event, waiter);
  return waiter;
}

void MpvPlayerEngine::_resume(const WaiterPtr& waiter) {
  if (!waiter->handle) return;  // not suspended yet: await_ready sees `done`
  std::coroutine_handle<> handle = std::exchange(waiter->handle, {});
  // Resumed from the event loop, never from inside the event drain or shutDown(), so the
  // resumed flow may freely issue requests or delete this engine.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
}

void MpvPlayerEngine::expireAfter(const WaiterPtr& waiter, int ms) {
  std::weak_ptr<Waiter> weak = waiter;
  QTimer::singleShot(ms, this, [this, weak] {
    const WaiterPtr waiter = weak.lock();
    if (!waiter || waiter->done) return;
    waiter->outcome = Outcome{kTimeoutError, {}};
    waiter->done = true;
    _pending.removeIf([&](const auto& entry) { return entry.value() == waiter; });
    std::erase_if(_eventWaiters, [&](const auto& entry) { return entry.second == waiter; });
    _resume(waiter);
  });
}

void MpvPlayerEngine::finish(const WaiterPtr& waiter) {
  if (!waiter || waiter->done) return;
  waiter->outcome = Outcome{};
  waiter->done = true;
  std::erase_if(_eventWaiters, [&](const auto& entry) { return entry.second == waiter; });
  _resume(waiter);
}

void MpvPlayerEngine::_complete(quint64 id, Outcome outcome) {
  const WaiterPtr waiter = _pending.take(id);
  if (!waiter) return;
  waiter->outcome = std::move(outcome);
  waiter->done = true;
  _resume(waiter);
}

void MpvPlayerEngine::_completeEvent(Event event, Outcome outcome) {
  std::vector<std::pair<Event, WaiterPtr>> keep;
  for (auto& [kind, waiter] : _eventWaiters) {
    // An error ends every wait: neither a load nor a seek will finish any more.
    if (kind == event || outcome.error != 0) {
      waiter->outcome = outcome;
      waiter->done = true;
      _resume(waiter);
    } else {
      keep.emplace_back(kind, waiter);
    }
  }
  _eventWaiters = std::move(keep);
}

void MpvPlayerEngine::_drainEvents() {
  bool changed = false;
  while (_mpv) {
    mpv_event* event = mpv_wait_event(_mpv, 0);
    if (event->event_id == MPV_EVENT_NONE) break;
    switch (event->event_id) {
      case MPV_EVENT_PROPERTY_CHANGE: {
        auto* property = static_cast<mpv_event_property*>(event->data);
        const bool has = property->format != MPV_FORMAT_NONE && property->data;
        switch (event->reply_userdata) {
          case kObsTimePos:
            _timePos = has ? std::optional(*static_cast<double*>(property->data)) : std::nullopt;
            break;
          case kObsDuration:
            _duration = has ? std::optional(*static_cast<double*>(property->data)) : std::nullopt;
            break;
          case kObsPause:
            _paused = has ? *static_cast<int*>(property->data) != 0 : true;
            break;
          case kObsEof:
            _eofReached = has && *static_cast<int*>(property->data) != 0;
            break;
          case kObsWidth:
            _width = has ? *static_cast<int64_t*>(property->data) : 0;
            break;
          case kObsHeight:
            _height = has ? *static_cast<int64_t*>(property->data) : 0;
            break;
          case kObsIdle:
            _idle = has && *static_cast<int*>(property->data) != 0;
            break;
          default:
            break;
        }
        changed = true;
        break;
      }
      case MPV_EVENT_GET_PROPERTY_REPLY: {
        auto* property = static_cast<mpv_event_property*>(event->data);
        if (event->reply_userdata == kIdleQueryId) {
          _idle = event->error >= 0 && property->data && *static_cast<int*>(property->data) != 0;
          changed = true;
          break;
        }
        if (_takeAnnounced(event->reply_userdata, property, event->error)) {
          if (_announced.replies == kAnnouncedFields) changed = true;
          break;
        }
        Outcome outcome{event->error, {}};
        if (event->error >= 0 && property->data) {
          if (property->format == MPV_FORMAT_DOUBLE) outcome.data = *static_cast<double*>(property->data);
          if (property->format == MPV_FORMAT_INT64) outcome.data = qint64(*static_cast<int64_t*>(property->data));
        }
        _complete(event->reply_userdata, std::move(outcome));
        break;
      }
      case MPV_EVENT_SET_PROPERTY_REPLY:
      case MPV_EVENT_COMMAND_REPLY:
        _complete(event->reply_userdata, Outcome{event->error, {}});
        break;
      case MPV_EVENT_FILE_LOADED:
        _error.reset();
        // Asked at once: the answers come while the first frame is being decoded.
        _queryAnnounced();
        _completeEvent(Event::fileLoaded, {});
        changed = true;
        break;
      case MPV_EVENT_PLAYBACK_RESTART:
        _completeEvent(Event::playbackRestart, {});
        break;
      case MPV_EVENT_END_FILE: {
        auto* end = static_cast<mpv_event_end_file*>(event->data);
        if (end->reason == MPV_END_FILE_REASON_REDIRECT) {
          // The file was a playlist: refuse to follow it (its entries would be played next).
          const char* stop[] = {mpv::kStop, nullptr};
          mpv_command_async(_mpv, 0, stop);
          _error = QStringLiteral("文件是播放列表，不是视频");
          _completeEvent(Event::fileLoaded, Outcome{MPV_ERROR_UNKNOWN_FORMAT, {}});
          changed = true;
        } else if (end->reason == MPV_END_FILE_REASON_ERROR) {
          _error = mpvErrorDescription(end->error);
          _completeEvent(Event::fileLoaded, Outcome{end->error < 0 ? end->error : MPV_ERROR_GENERIC, {}});
          changed = true;
        }
        break;
      }
      case MPV_EVENT_SHUTDOWN:
        break;
      default:
        break;
    }
  }
  if (changed) Q_EMIT stateChanged();
}

}  // namespace vantelo
