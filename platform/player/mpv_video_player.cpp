#include "mpv_video_player.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <atomic>
#include <cmath>
#include <mpv/client.h>

#include "core/async/run_detached.h"
#include "core/errors.h"
#include "core/logging.h"
#include "mpv_gl_frame_source.h"
#include "mpv_properties.h"
#include "pitch_keeping_filter.h"
#include "mpv_software_frame_source.h"
#include "mpv_video_views.h"
#include "stage_geometry.h"

namespace vantelo {

using std::chrono::microseconds;

namespace {

std::atomic<qint64> nextPlayerId{1};

// A seek or a load that mpv never finishes (it should not happen) must not hang its caller.
constexpr int kRestartTimeoutMs = 5000;

microseconds fromSeconds(double seconds) { return microseconds(std::llround(seconds * 1e6)); }

QString mpvText(int error) { return QString::fromUtf8(mpv_error_string(error)); }

// Awaits a request nobody else waits for, so that its failure is logged (a core shut down or
// recycled meanwhile is no failure). Holds nothing of the player.
QCoro::Task<void> settle(MpvPlayerEngine::WaiterPtr reply, const char* what) {
  const MpvPlayerEngine::Outcome outcome = co_await MpvPlayerEngine::wait(std::move(reply));
  if (outcome.error < 0 && outcome.error != MpvPlayerEngine::kShutDownError)
    qCWarning(lcPlayback, "%s: %s", what, qUtf8Printable(mpvText(outcome.error)));
}

}  // namespace

bool mpvPrefersSoftwareRendering() {
  const QByteArray forced = qgetenv("VANTELO_PLAYER_RENDER");
  if (forced == "software") return true;
  if (forced == "opengl") return false;
  return QGuiApplication::platformName() == QLatin1String("offscreen") || !QOpenGLContext::globalShareContext() ||
         openGlRendersInSoftware();
}

std::unique_ptr<MpvFrameSource> makeMpvFrameSource(MpvPlayerEngine& engine, MpvRenderMode mode) {
  if (!engine.isAlive()) return nullptr;
  const bool software = mode == MpvRenderMode::software ||
                        (mode == MpvRenderMode::automatic && mpvPrefersSoftwareRendering());
  if (!software) {
    auto gl = std::make_unique<MpvGlFrameSource>();
    if (gl->attach(engine.handle())) return gl;
  }
  auto sw = std::make_unique<MpvSoftwareFrameSource>();
  if (sw->attach(engine.handle())) return sw;
  return nullptr;
}

MpvVideoPlayer::MpvVideoPlayer(QString path, VideoViewType viewType, const MpvVideoPlayerOptions& options,
                               QObject* parent)
    : MpvVideoPlayer(std::move(path), viewType, options, std::make_unique<MpvPlayerEngine>(options.engine), nullptr,
                     parent) {}

MpvVideoPlayer::MpvVideoPlayer(QString path, VideoViewType viewType, const MpvVideoPlayerOptions& options,
                               std::unique_ptr<MpvPlayerEngine> engine, std::unique_ptr<MpvFrameSource> frames,
                               QObject* parent)
    : VideoPlayerComponent(parent),
      _id(nextPlayerId.fetch_add(1)),
      _path(std::move(path)),
      _viewType(viewType),
      _engine(std::move(engine)),
      _recycleEngine(options.recycleEngine) {
  _parkedTicks.setInterval(100);
  connect(&_parkedTicks, &QTimer::timeout, this, &MpvVideoPlayer::_parkedTick);
  if (!_engine->isAlive()) {
    frames.reset();
    _value.errorDescription = _engine->startError();
    return;
  }
  // A render context made ahead on this core, or handed on from its last player, serves when
  // its source has never rendered (so shows no other file's frame); else one is made now.
  if (frames && frames->isAttached() && frames->frameCount() == 0) _frames = std::move(frames);
  frames.reset();  // freed before another is made (a core has at most one)
  if (!_frames) _frames = makeMpvFrameSource(*_engine, options.render);
  _software = !qobject_cast<MpvGlFrameSource*>(_frames.get());
  if (_frames) {
    // Frames rendered on the CPU gain nothing from a hardware decoder (they would be copied
    // back), and without graphics hardware there is none: probing for one costs every load
    // several milliseconds.
    const bool hardware = !_software && !openGlRendersInSoftware();
    const QStringList hwdecArgs{QStringLiteral("set"), QString::fromLatin1(mpv::kHwdec),
                                QString::fromLatin1(hardware ? mpv::kHwdecAutoSafe : mpv::kHwdecNo)};
    runDetached(settle(_engine->command(hwdecArgs), "choosing the video decoder"), lcPlayback,
                "choosing the video decoder");
    // The render context must go before the core does.
    connect(_engine.get(), &MpvPlayerEngine::shutDownRequested, _frames.get(), &MpvFrameSource::detach);
  }
  connect(_engine.get(), &MpvPlayerEngine::stateChanged, this, &MpvVideoPlayer::_refreshValue);
}

MpvVideoPlayer::~MpvVideoPlayer() {
  _disposed = true;
  delete _view.data();
  if (_frames) _frames->detach();
  if (_engine) _engine->shutDown();
}

void MpvVideoPlayer::_refreshValue() {
  if (_disposed || !_engine) return;
  const bool eof = _engine->eofReached();
  const std::optional<double> length = _engine->duration();
  if (length) _value.duration = fromSeconds(*length);
  if (_parked) {
    // The core stands paused; the player's own clock is its position.
    _value.position = _parkedPosition();
    _value.isPlaying = _parkedPlaying;
    Q_EMIT valueChanged();
    return;
  }
  // At the end mpv keeps showing the last frame and reports its start time; the player stands
  // at the end of the video.
  if (eof && length) {
    _value.position = _value.duration;
  } else if (const auto position = _engine->timePos()) {
    _value.position = fromSeconds(*position);
  }
  _value.isPlaying = !_engine->paused() && !eof;
  _value.isCompleted = eof;
  // mpv reports the picture as stored; the player reports it as shown, turned upright.
  const QSize stored(int(_engine->width()), int(_engine->height()));
  _value.size = displayedSize(stored, _rotation);
  if (_engine->errorDescription() && _value.isInitialized) _value.errorDescription = _engine->errorDescription();
  // Until mpv reports the decoded picture, the container's word for it: the first frame is then
  // rendered at the size it is shown at (a different picture re-renders once reported). The
  // rotation tag comes with it, whichever of the two is known first.
  if (const std::optional<int> rotation = _engine->announcedRotation(); _frames && rotation && !_value.isInitialized)
    _frames->setRotation(*rotation);
  if (_frames && !stored.isEmpty()) {
    _frames->setFrameSize(stored);
  } else if (const QSize announced = _engine->announcedSize(); _frames && !announced.isEmpty()) {
    _frames->setFrameSize(announced);
  }
  _keepLoop();
  Q_EMIT valueChanged();
}

void MpvVideoPlayer::_reject(const QString& description) {
  _value.isInitialized = false;
  _value.errorDescription = description;
  Q_EMIT valueChanged();
}

QCoro::Task<MpvPlayerEngine::Outcome> MpvVideoPlayer::_await(MpvPlayerEngine::WaiterPtr waiter, QString code) {
  QPointer<MpvVideoPlayer> self(this);
  const MpvPlayerEngine::Outcome outcome = co_await MpvPlayerEngine::wait(std::move(waiter));
  // Deleted or disposed while waiting: fail without touching this player any further.
  if (!self || self->_disposed) throw StateError(QStringLiteral("player disposed"));
  if (outcome.error == MpvPlayerEngine::kShutDownError) throw StateError(QStringLiteral("player disposed"));
  if (outcome.error < 0) throw PlatformException(code, mpvText(outcome.error));
  co_return outcome;
}

QCoro::Task<void> MpvVideoPlayer::initialize() {
  if (_disposed) throw StateError(QStringLiteral("player disposed"));
  if (!_engine->isAlive()) {
    _reject(_engine->startError());
    co_return;
  }
  if (!_frames) {
    _reject(QStringLiteral("没有可用的视频渲染方式"));
    co_return;
  }
  QPointer<MpvVideoPlayer> self(this);
  // Both waits start before the load, so neither event can slip by.
  auto loaded = _engine->expect(MpvPlayerEngine::Event::fileLoaded);
  auto restarted = _engine->expect(MpvPlayerEngine::Event::playbackRestart);
  _engine->expireAfter(restarted, kRestartTimeoutMs * 2);
  // The first frame is there when it was rendered (it may come before the coroutine learns the
  // file loaded): the view can show it at once. The playback restart that follows (the sound
  // readied behind it) is not waited for; a failure after that still reaches the player as an
  // error.
  // The frame mpv gives after it (while paused) waits until this coroutine has gone on, else its
  // render (1–2 ms) comes first.
  const QMetaObject::Connection firstFrame = connect(_frames.get(), &MpvFrameSource::newFrameRendered, this,
                                                     [engine = _engine.get(), frames = _frames.get(), restarted] {
                                                       frames->holdFrames();
                                                       engine->finish(restarted);
                                                     });
  // Held until this coroutine is over, whichever way it ends: let go on the playback restart, the
  // frame's render would be posted while the replies below are awaited, and under load it came
  // before initialize() returned.
  struct ReleaseHeldFrames {
    QPointer<MpvFrameSource> frames;
    ~ReleaseHeldFrames() {
      if (frames) frames->releaseFrames();
    }
  } releaseHeld{_frames.get()};
  // An absolute path: mpv reads "scheme://…" at the start of a name as a protocol, and a
  // relative name could begin like one.
  const QStringList loadArgs{QString::fromLatin1(mpv::kLoadFile), QFileInfo(_path).absoluteFilePath()};
  auto loadReply = _engine->command(loadArgs);
  _loadSent = true;
  _rateAtReset = _rate;
  if (MpvPlayerEngine::WaiterPtr volume = std::move(_volumeBeforeLoad))
    co_await _await(std::move(volume), QString::fromLatin1("volume_failed"));
  co_await _await(std::move(loadReply), QString::fromLatin1("load_failed"));

  const MpvPlayerEngine::Outcome load = co_await MpvPlayerEngine::wait(loaded);
  if (!self || _disposed || load.error == MpvPlayerEngine::kShutDownError)
    throw StateError(QStringLiteral("player disposed"));  // disposed while loading
  if (load.error != 0) {
    _reject(_engine->errorDescription().value_or(mpvErrorDescription(load.error)));
    co_return;
  }
  // What the loaded file states is asked now, answered while the first frame is decoded.
  auto durationQuery = _engine->getDouble(mpv::kDuration);
  auto fpsQuery = _engine->getDouble(mpv::kContainerFps);
  auto rotationQuery = _engine->getInt(mpv::kDemuxRotation);
  const MpvPlayerEngine::Outcome restart = co_await MpvPlayerEngine::wait(restarted);
  if (self) disconnect(firstFrame);
  if (!self || _disposed || restart.error == MpvPlayerEngine::kShutDownError)
    throw StateError(QStringLiteral("player disposed"));  // disposed while decoding the first frame
  if (restart.error != 0 && restart.error != MpvPlayerEngine::kTimeoutError) {
    _reject(_engine->errorDescription().value_or(mpvErrorDescription(restart.error)));
    co_return;
  }
  // The decoded picture's size, as observed with the first frame; asked when the observation
  // is still on its way.
  MpvPlayerEngine::Outcome width{0, QVariant(_engine->width())};
  MpvPlayerEngine::Outcome height{0, QVariant(_engine->height())};
  if (_engine->width() <= 0 || _engine->height() <= 0) {
    auto widthQuery = _engine->getInt(mpv::kWidth);
    auto heightQuery = _engine->getInt(mpv::kHeight);
    width = co_await MpvPlayerEngine::wait(widthQuery);
    height = co_await MpvPlayerEngine::wait(heightQuery);
  }
  const auto length = co_await MpvPlayerEngine::wait(durationQuery);
  const auto fps = co_await MpvPlayerEngine::wait(fpsQuery);
  // Unavailable when the file has no rotation tag.
  const auto rotation = co_await MpvPlayerEngine::wait(rotationQuery);
  if (!self || _disposed) throw StateError(QStringLiteral("player disposed"));  // disposed meanwhile
  if (width.error < 0 || height.error < 0 || width.data.toLongLong() <= 0 || height.data.toLongLong() <= 0) {
    _reject(QStringLiteral("文件里没有视频画面"));
    co_return;
  }
  if (length.error >= 0 && length.data.isValid()) _value.duration = fromSeconds(length.data.toDouble());
  _rotation = rotation.error >= 0 && rotation.data.isValid() ? quarterTurnDegrees(double(rotation.data.toLongLong()))
                                                             : 0;
  const QSize stored(int(width.data.toLongLong()), int(height.data.toLongLong()));
  _value.size = displayedSize(stored, _rotation);
  // The stream's nominal rate (frame steps move by one frame of it); none when the file has none.
  _value.frameRate.reset();
  if (fps.error >= 0 && fps.data.isValid() && std::isfinite(fps.data.toDouble()) && fps.data.toDouble() > 0)
    _value.frameRate = fps.data.toDouble();
  _value.position = microseconds{0};
  _value.errorDescription.reset();
  _value.isInitialized = true;
  _atLoadedStart = true;
  _frames->setRotation(_rotation);
  _frames->setFrameSize(stored);
  Q_EMIT valueChanged();
}

QCoro::Task<std::optional<microseconds>> MpvVideoPlayer::livePosition() {
  if (_disposed || !_engine->isAlive()) co_return std::nullopt;
  if (_parked) co_return _parkedPosition();
  QPointer<MpvVideoPlayer> self(this);
  const auto outcome = co_await MpvPlayerEngine::wait(_engine->getDouble(mpv::kTimePos));
  if (!self || _disposed) co_return std::nullopt;  // disposed while asking
  if (_engine->eofReached() && _value.duration > microseconds{0}) co_return _value.duration;
  if (outcome.error < 0 || !outcome.data.isValid()) co_return std::nullopt;
  co_return fromSeconds(outcome.data.toDouble());
}

QCoro::Task<std::optional<microseconds>> MpvVideoPlayer::heardPosition() {
  if (_disposed || !_engine->isAlive()) co_return std::nullopt;
  QPointer<MpvVideoPlayer> self(this);
  // The audio position less the audio output's delay (times the speed), so the media time of
  // the sound being heard. The picture's position (time-pos) is that of the frame on screen,
  // which moves in steps of a frame.
  const auto outcome = co_await MpvPlayerEngine::wait(_engine->getDouble(mpv::kAudioPts));
  if (!self || _disposed) co_return std::nullopt;  // disposed while asking
  if (outcome.error >= 0 && outcome.data.isValid() && !_engine->eofReached()) {
    // The pitch-keeping stretcher's sound lies a little off the core's count.
    const microseconds off = _engine->pitchKeepingFilter() && _rate != 1.0
                                 ? pitchKeepingFilterCorrection(_rateAtReset, _rate)
                                 : microseconds{0};
    co_return fromSeconds(outcome.data.toDouble()) + off;
  }
  // No sound (a silent video) or no answer: the picture's position.
  QCoro::Task<std::optional<microseconds>> live = livePosition();
  co_return co_await std::move(live);
}

StartSoundShift MpvVideoPlayer::startSoundShift() const {
  if (!_engine->pitchKeepingFilter() || _rate == 1.0) return {};
  return pitchKeepingFilterStartShift(_rate);
}

QCoro::Task<void> MpvVideoPlayer::play() {
  if (_disposed) throw StateError(QStringLiteral("player disposed"));
  _atLoadedStart = false;
  if (_parked) {
    _rebaseParked();
    _parkedPlaying = _value.duration <= microseconds{0} || _parkedAt < _value.duration;
    if (_parkedPlaying) _parkedTicks.start();
    _value.isPlaying = _parkedPlaying;
    _value.isCompleted = !_parkedPlaying;
    Q_EMIT valueChanged();
    co_return;
  }
  co_await _await(_engine->setFlag(mpv::kPause, false), QString::fromLatin1("play_failed"));
  _value.isPlaying = !_engine->eofReached();
}

QCoro::Task<void> MpvVideoPlayer::pause() {
  if (_disposed) throw StateError(QStringLiteral("player disposed"));
  if (_parked) {
    _rebaseParked();
    _parkedPlaying = false;
    _parkedTicks.stop();
    _value.isPlaying = false;
    Q_EMIT valueChanged();
    co_return;
  }
  co_await _await(_engine->setFlag(mpv::kPause, true), QString::fromLatin1("pause_failed"));
  _value.isPlaying = false;
}

QCoro::Task<void> MpvVideoPlayer::seekTo(microseconds position) {
  if (_disposed) throw StateError(QStringLiteral("player disposed"));
  if (position < microseconds{0}) position = microseconds{0};
  if (_parked) {
    _parkedAt = _value.duration > microseconds{0} ? std::min(position, _value.duration) : position;
    _parkedSince.restart();
    _value.position = _parkedAt;
    _value.isCompleted = false;
    if (_parkedPlaying) _parkedTicks.start();
    Q_EMIT valueChanged();
    co_return;
  }
  // Just loaded and not moved since: the player already shows the first frame, decoded for
  // this very position; seeking there again would decode it once more.
  if (_atLoadedStart && position == microseconds{0}) co_return;
  _atLoadedStart = false;
  auto restarted = _engine->expect(MpvPlayerEngine::Event::playbackRestart);
  _engine->expireAfter(restarted, kRestartTimeoutMs);
  const QStringList seekArgs{QString::fromLatin1(mpv::kSeek), QString::number(double(position.count()) / 1e6, 'f', 6),
                             QString::fromLatin1(mpv::kSeekAbsoluteExact)};
  auto reply = _engine->command(seekArgs);
  // A seek resets the audio filters: the stretcher starts again at this rate.
  _rateAtReset = _rate;
  // The player stands at the target from now on; ticks confirm it once the frame is decoded.
  _value.position = position;
  _value.isCompleted = false;
  co_await _await(std::move(reply), QString::fromLatin1("seek_failed"));
  QPointer<MpvVideoPlayer> self(this);
  const auto restart = co_await MpvPlayerEngine::wait(restarted);
  if (!self || _disposed || restart.error == MpvPlayerEngine::kShutDownError)
    throw StateError(QStringLiteral("player disposed"));  // disposed while seeking
  // A timeout (a seek onto the very end may not restart) completes the seek as it stands.
}

QCoro::Task<void> MpvVideoPlayer::setPlaybackSpeed(double rate) {
  if (_disposed) throw StateError(QStringLiteral("player disposed"));
  if (!(rate > 0.0) || !std::isfinite(rate))
    throw ArgumentError(QStringLiteral("invalid playback rate"), QStringLiteral("rate"));
  // A core starts (and a kept one is handed on) at normal speed: setting it again would only
  // wait a round trip behind the first frame.
  if (rate == _rate) co_return;
  if (_parked) _rebaseParked();
  // The pitch-keeping filter goes in before a rate other than 1 and out after the return to 1
  // (at normal speed the sound goes through unfiltered); it starts afresh at the new rate.
  const bool filtered = _engine->pitchKeepingFilter();
  if (filtered && _rate == 1.0) {
    const QStringList insert{QStringLiteral("set"), QString::fromLatin1(mpv::kAudioFilters),
                             QString::fromLatin1(kPitchKeepingFilter)};
    co_await _await(_engine->command(insert), QString::fromLatin1("speed_failed"));
    _rateAtReset = rate;
  }
  co_await _await(_engine->setDouble(mpv::kSpeed, rate), QString::fromLatin1("speed_failed"));
  if (filtered && rate == 1.0) {
    const QStringList remove{QStringLiteral("set"), QString::fromLatin1(mpv::kAudioFilters), QString()};
    co_await _await(_engine->command(remove), QString::fromLatin1("speed_failed"));
  }
  _rate = rate;
}

QCoro::Task<void> MpvVideoPlayer::setVolume(double volume) {
  if (_disposed) throw StateError(QStringLiteral("player disposed"));
  // Told before the file is loaded: a core that did not start has no volume, and initialize()
  // reports why it did not start.
  if (!_engine->isAlive()) co_return;
  if (!_loadSent) {
    _volumeBeforeLoad = _engine->setDouble(mpv::kVolume, std::clamp(volume, 0.0, 1.0) * 100.0);
    co_return;
  }
  co_await _await(_engine->setDouble(mpv::kVolume, std::clamp(volume, 0.0, 1.0) * 100.0),
                  QString::fromLatin1("volume_failed"));
}

QCoro::Task<void> MpvVideoPlayer::setLooping(bool looping) {
  if (_disposed) throw StateError(QStringLiteral("player disposed"));
  const QStringList loopArgs{QStringLiteral("set"), QString::fromLatin1(mpv::kLoopFile),
                             looping ? QStringLiteral("inf") : QStringLiteral("no")};
  // A core starts (and a kept one is handed on) without looping.
  if (looping == _looping) co_return;
  auto loopReply = _engine->command(loopArgs);
  co_await _await(std::move(loopReply), QString::fromLatin1("looping_failed"));
  _looping = looping;
}

QCoro::Task<void> MpvVideoPlayer::setSeamlessLoop(std::optional<SeamlessLoop> loop) {
  if (_disposed) throw StateError(QStringLiteral("player disposed"));
  if (loop && loop->end <= loop->start) throw ArgumentError(QStringLiteral("empty loop"), QStringLiteral("loop"));
  _loop = loop;
  _loopArmed = false;  // armed by the next position inside the loop
  // The return's exact seek is issued on the loop's last frame; decoding A from its key frame
  // may take longer than that frame lasts. A player that keeps a loop (it plays alone: no
  // follower keeps step with it) hands its frames over ahead of time again, so the seek starts
  // that much before the last frame is due.
  if (const bool headStart = loop.has_value(); headStart != _loopHeadStart && _engine->isAlive()) {
    _loopHeadStart = headStart;
    const QStringList args{QStringLiteral("set"), QString::fromLatin1(mpv::kVideoTimingOffset),
                           QString::fromLatin1(headStart ? mpv::kLoopFrameHeadStart : mpv::kNoFrameHeadStart)};
    runDetached(settle(_engine->command(args), "the frames' head start"), lcPlayback, "the frames' head start");
  }
  _keepLoop();
  co_return;
}

void MpvVideoPlayer::_keepLoop() {
  if (_parked || !_loop || !_value.isPlaying || !_engine->isAlive()) return;
  const std::optional<double> shown = _engine->timePos();
  if (!shown) return;
  const microseconds position = fromSeconds(*shown);
  const microseconds frame = _value.frameRate ? microseconds(std::llround(1e6 / *_value.frameRate))
                                              : microseconds(33'333);
  // The frame after this one would start at or past B (a quarter frame of rounding allowed):
  // this is the last frame of the loop. The exact seek to A is issued now, while it is shown,
  // so decoding A overlaps its display instead of following it; no frame past B is shown.
  const bool lastFrame = position + frame + frame / 4 >= _loop->end;
  if (!lastFrame) {
    _loopArmed = true;
    return;
  }
  // Played from the last frame or past B on: the player plays on (its caller decides).
  if (!_loopArmed) return;
  _loopArmed = false;
  const QStringList seekArgs{QString::fromLatin1(mpv::kSeek),
                             QString::number(double(_loop->start.count()) / 1e6, 'f', 6),
                             QString::fromLatin1(mpv::kSeekAbsoluteExact)};
  _rateAtReset = _rate;  // the return resets the audio filters
  runDetached(_loopSeek(_engine->command(seekArgs)), lcPlayback, "the loop's return to its start");
}

QCoro::Task<void> MpvVideoPlayer::_loopSeek(MpvPlayerEngine::WaiterPtr reply) {
  co_await _await(std::move(reply), QString::fromLatin1("seek_failed"));
}

QCoro::Task<void> MpvVideoPlayer::dispose() {
  // Synchronous on purpose: callers may dispose from a destructor without awaiting.
  if (_disposed) co_return;
  _disposed = true;
  _parked = false;
  _parkedTicks.stop();
  disconnect(_engine.get(), nullptr, this, nullptr);
  // A core that loaded its file is kept for the next player (unloaded before the render
  // context leaves this player, so the file never plays without it), with the render context
  // handed on to a new source when it can be; any other is freed.
  const bool keep = _recycleEngine && _value.isInitialized && _engine->recycle();
  std::unique_ptr<MpvFrameSource> handedOn;
  if (_frames) {
    disconnect(_engine.get(), nullptr, _frames.get(), nullptr);
    if (keep) handedOn = _frames->handOver();
    _frames->detach();
  }
  if (keep) {
    _recycleEngine(std::move(_engine), std::move(handedOn));
  } else {
    _engine->shutDown();
  }
  const QSize size = _value.size;
  _value = VideoPlayerValue{};
  _value.size = size;
  co_return;
}

QWidget* MpvVideoPlayer::view() {
  if (_view) return _view;
  if (_frames && !_software) {
    auto* gl = new MpvGlVideoView(static_cast<MpvGlFrameSource*>(_frames.get()));
    gl->setStageTransform(_transform);
    _view = gl;
  } else if (_frames) {
    auto* sw = new MpvSoftwareVideoView(static_cast<MpvSoftwareFrameSource*>(_frames.get()));
    sw->setStageTransform(_transform);
    _view = sw;
  } else {
    _view = new QWidget;
  }
  _applyOverlay();
  return _view;
}

void MpvVideoPlayer::setOverlay(VideoPlayerComponent* overlay, const VideoOverlayStyle& style) {
  auto* other = qobject_cast<MpvVideoPlayer*>(overlay);
  if (overlay && !other) qCWarning(lcPlayback) << "an overlay that is not an mpv player is not drawn";
  _overlaySource = other ? other->frameSource() : nullptr;
  _overlayStyle = style;
  // The software view draws software frames only; both players render alike in one process.
  if (other && _software && !other->rendersInSoftware())
    qCWarning(lcPlayback) << "an OpenGL overlay over a software picture is not drawn";
  _applyOverlay();
}

void MpvVideoPlayer::_applyOverlay() {
  if (auto* gl = qobject_cast<MpvGlVideoView*>(_view.data())) gl->setOverlay(_overlaySource, _overlayStyle);
  if (auto* sw = qobject_cast<MpvSoftwareVideoView*>(_view.data())) sw->setOverlay(_overlaySource, _overlayStyle);
}

microseconds MpvVideoPlayer::_parkedPosition() const {
  if (!_parkedPlaying) return _parkedAt;
  const auto elapsed = microseconds(std::llround(double(_parkedSince.nsecsElapsed()) / 1000.0 * _rate));
  const microseconds at = _parkedAt + elapsed;
  return _value.duration > microseconds{0} ? std::min(at, _value.duration) : at;
}

void MpvVideoPlayer::_rebaseParked() {
  _parkedAt = _parkedPosition();
  _parkedSince.restart();
  _value.position = _parkedAt;
}

void MpvVideoPlayer::_parkedTick() {
  if (!_parked || _disposed) {
    _parkedTicks.stop();
    return;
  }
  _rebaseParked();
  if (_parkedPlaying && _value.duration > microseconds{0} && _parkedAt >= _value.duration) {
    _parkedPlaying = false;
    _value.isCompleted = true;
    _parkedTicks.stop();
  }
  _value.position = _parkedAt;
  _value.isPlaying = _parkedPlaying;
  Q_EMIT valueChanged();
}

QCoro::Task<void> MpvVideoPlayer::setVideoEnabled(bool enabled) {
  if (_disposed) throw StateError(QStringLiteral("player disposed"));
  if (enabled != _parked) co_return;  // already so
  if (!enabled) {
    // The clock starts where the core stands, running if it plays.
    _parkedAt = _value.position;
    _parkedPlaying = _value.isPlaying;
    _parkedSince.restart();
    _parked = true;
    if (_parkedPlaying) _parkedTicks.start();
    co_await _await(_engine->setFlag(mpv::kPause, true), QString::fromLatin1("pause_failed"));
    co_return;
  }
  const microseconds at = _parkedPosition();
  const bool playing = _parkedPlaying;
  _parked = false;
  _parkedPlaying = false;
  _parkedTicks.stop();
  co_await seekTo(at);
  if (playing) co_await play();
}

void MpvVideoPlayer::setExpectedViewSize(QSize devicePixels) {
  if (_frames) _frames->setExpectedViewSize(devicePixels);
}

void MpvVideoPlayer::setStageTransform(const VideoStageTransform& transform) {
  _transform = transform;
  if (auto* gl = qobject_cast<MpvGlVideoView*>(_view.data())) gl->setStageTransform(transform);
  if (auto* sw = qobject_cast<MpvSoftwareVideoView*>(_view.data())) sw->setStageTransform(transform);
}

}  // namespace vantelo
