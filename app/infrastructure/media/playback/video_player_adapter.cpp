#include "infrastructure/media/playback/video_player_adapter.h"

#include <QFileInfo>
#include <QVariantMap>

#include "core/async/run_detached.h"
#include "core/channel/channel_registry.h"
#include "core/errors.h"
#include "core/logging.h"
#include "core/ports/media_player_factory.h"
#include "core/ports/video_source_rejected.h"
#include "infrastructure/media/playback/playback_messages.h"
#include "infrastructure/media/playback/video_stage_view.h"

namespace vantelo {

using std::chrono::microseconds;

VideoPlayerAdapter::VideoPlayerAdapter(std::optional<bool> preferPlatformView, VideoPlayerComponentFactory* components,
                                       ChannelRegistry* channels, QObject* parent)
    : MediaPlayerController(parent),
      _preferPlatformView(preferPlatformView),
      _components(components),
      _channels(channels) {}

VideoPlayerAdapter::~VideoPlayerAdapter() {
  // The view goes with the adapter even when a screen has reparented it; the player's own view
  // inside it goes with the player.
  if (_player) {
    disconnect(_player.get(), nullptr, this, nullptr);
    _player->dispose();  // completes synchronously for every implementation
    _player.reset();
  }
  delete _view.data();
}

VideoViewType VideoPlayerAdapter::viewType() const {
  return _preferPlatformView.value_or(true) ? VideoViewType::platformView : VideoViewType::textureView;
}

microseconds VideoPlayerAdapter::position() const { return _player ? _player->value().position : microseconds{0}; }

microseconds VideoPlayerAdapter::duration() const { return _player ? _player->value().duration : microseconds{0}; }

bool VideoPlayerAdapter::isPlaying() const { return _player && _player->value().isPlaying; }

bool VideoPlayerAdapter::isInitialized() const { return _player && _player->value().isInitialized; }

std::optional<QString> VideoPlayerAdapter::lastError() const {
  if (_openError) return _openError;
  if (_player) return _player->value().errorDescription;
  return std::nullopt;
}

std::optional<double> VideoPlayerAdapter::sourceAspectRatio() const {
  if (!_player) return std::nullopt;
  const QSize size = _player->value().size;
  if (size.width() <= 0 || size.height() <= 0) return std::nullopt;
  return double(size.width()) / double(size.height());
}

std::optional<double> VideoPlayerAdapter::frameRate() const {
  if (!_player) return std::nullopt;
  return _player->value().frameRate;
}

void VideoPlayerAdapter::_notify() {
  if (_view) originalView(_transform.mirrored);
  if (!_released) Q_EMIT changed();
}

void VideoPlayerAdapter::_failOpen(const QString& message) {
  _openError = message;
  _notify();
}

QCoro::Task<void> VideoPlayerAdapter::_disposePlayer() {
  if (!_player) co_return;
  std::unique_ptr<VideoPlayerComponent> old = std::move(_player);
  disconnect(old.get(), nullptr, this, nullptr);
  if (_view) originalView(_transform.mirrored);
  co_await old->dispose();
  // `old` (and its view inside ours) is deleted here, after its disposal completed.
}

QCoro::Task<void> VideoPlayerAdapter::_configureTiming(qint64 playerId) {
  if (!_channels) throw MissingPluginException(QStringLiteral("No channel registry for ") + kPlaybackTimingChannel);
  QVariantMap arguments{
      {QStringLiteral("playerId"), playerId},
      {QStringLiteral("presentationHistory"), false},
      {QStringLiteral("keepSeekConsumer"), false},
      {QStringLiteral("lowLatency"), false},
  };
  const QVariant reply = co_await _channels->invoke(QString::fromLatin1(kPlaybackTimingChannel),
                                                    QString::fromLatin1(kConfigureLocalPlaybackMethod), arguments);
  if (!reply.isValid() || reply.isNull()) co_return;
  if (reply.typeId() != QMetaType::QVariantMap)
    throw FormatError(QStringLiteral("configureLocalPlayback reply is not a map"));
  const QVariant supports = reply.toMap().value(QStringLiteral("supportsPresentationHistory"));
  if (supports.isValid() && !supports.isNull() && supports.typeId() != QMetaType::Bool)
    throw FormatError(QStringLiteral("supportsPresentationHistory is not a boolean"));
}

QCoro::Task<void> VideoPlayerAdapter::open(QString path) {
  QPointer<VideoPlayerAdapter> self(this);
  const quint64 generation = ++_openGeneration;
  ++_speedGeneration;

  co_await _disposePlayer();
  if (!self) co_return;                          // the adapter was destroyed while its old player was disposed
  if (generation != _openGeneration) co_return;  // a newer open or a cancel took over

  _released = false;
  _openError.reset();

  const QFileInfo info(path);
  if (!info.isFile()) {
    const QString message = QStringLiteral("视频文件不存在：") + path;
    _failOpen(message);
    throw StateError(message);
  }
  if (info.size() == 0) {
    const QString message = QStringLiteral("视频文件为空：") + path;
    _failOpen(message);
    throw StateError(message);
  }

  VideoPlayerComponent* created = nullptr;
  bool initializeReturned = false;
  bool volumeTold = false;  // told before the load
  bool superseded = false;
  std::exception_ptr failure;
  // Ends the open quietly when the adapter went away or a newer open / cancel took over; the
  // newer open (or release) disposes whatever this one left behind.
  const auto stillCurrent = [&] {
    if (!self || generation != _openGeneration || _player.get() != created) {
      superseded = true;
      return false;
    }
    return true;
  };

  try {
    VideoPlayerComponentFactory* factory = _components ? _components : videoPlayerComponentFactory();
    if (!factory) throw StateError(kNoVideoPlayerComponent);
    co_await factory->prepare();
    // Gone, or a newer open or a cancel took over during the wait: nothing was made yet.
    if (!self || generation != _openGeneration) co_return;
    _player = factory->create(path, viewType());
    created = _player.get();
    connect(created, &VideoPlayerComponent::valueChanged, this, [this] { _notify(); });
    if (_view) {
      created->setStageTransform(_playerTransform());
      // Where the picture will be shown once loaded (the last picture's shape, 16:9 for the
      // first): the player readies its first frame at that size.
      if (_view->isVisible()) created->setExpectedViewSize(_view->videoRect().size() * _view->devicePixelRatioF());
      originalView(_transform.mirrored);
    }
    _applyOverlay();

    // The volume is told before the file is loaded: it does not depend on the file, and the
    // player sends it ahead of the load instead of waiting a round trip behind the first frame.
    // The timing channel stays after the load: only a player that opened is registered there.
    co_await created->setVolume(_muted ? 0.0 : 1.0);
    volumeTold = true;
    if (!superseded && stillCurrent()) {
      co_await created->initialize();
      initializeReturned = true;
    }
    if (!superseded && stillCurrent()) {
      const VideoPlayerValue& value = created->value();
      if (!value.isInitialized || value.errorDescription)
        throw VideoSourceRejected(value.errorDescription.value_or(QStringLiteral("播放器未能打开视频")));
      co_await created->setLooping(false);
    }
    if (!superseded && stillCurrent()) co_await _configureTiming(created->playerId());
    if (!superseded && stillCurrent()) co_await created->setPlaybackSpeed(_speed);
    if (!superseded && stillCurrent()) co_await created->seekTo(microseconds{0});
    if (!superseded && stillCurrent() && _seamlessLoop) co_await created->setSeamlessLoop(_seamlessLoop);
    if (!superseded && stillCurrent() && !_videoEnabled) co_await created->setVideoEnabled(false);
    if (!superseded && stillCurrent()) {
      if (const auto& description = created->value().errorDescription) throw StateError(*description);
    }
  } catch (...) {
    failure = std::current_exception();
  }

  if (!self) {
    if (failure) std::rethrow_exception(failure);
    co_return;  // the adapter is gone: nothing left to report to
  }
  // A newer open or a cancel took over: the state now belongs to it, and a failure of this
  // superseded player (often its disposal by the newer open) is nobody's concern.
  if (generation != _openGeneration || (created && _player.get() != created)) co_return;
  if (failure) {
    _openError = QStringLiteral("无法打开视频：") + errorText(failure);
    // A player that failed being told its volume, or whose initialising returned, is ours to
    // dispose; one whose initialising threw was disposed or failed on its own.
    if ((initializeReturned || !volumeTold) && created && _player.get() == created) co_await _disposePlayer();
    if (!self) std::rethrow_exception(failure);  // destroyed during the disposal
    _notify();
    std::rethrow_exception(failure);
  }
  if (superseded) co_return;
  _notify();
}

QCoro::Task<void> VideoPlayerAdapter::play() {
  QPointer<VideoPlayerAdapter> self(this);
  if (_player) co_await _player->play();
  if (!self) co_return;  // destroyed while the player started
  _notify();
}

QCoro::Task<void> VideoPlayerAdapter::pause() {
  QPointer<VideoPlayerAdapter> self(this);
  ++_speedGeneration;
  if (_player) co_await _player->pause();
  if (!self) co_return;  // destroyed while the player paused
  _notify();
}

QCoro::Task<void> VideoPlayerAdapter::seek(microseconds to) {
  if (_player) co_await _player->seekTo(to);
}

QCoro::Task<void> VideoPlayerAdapter::setSpeed(double rate) {
  QPointer<VideoPlayerAdapter> self(this);
  const quint64 generation = ++_speedGeneration;
  _speed = rate;
  if (!_player) co_return;
  co_await _player->setPlaybackSpeed(rate);
  if (!self) co_return;  // destroyed while the rate changed
  // A pause, open or newer rate change since then has announced its own state.
  if (generation == _speedGeneration && !_released) _notify();
}

QCoro::Task<void> VideoPlayerAdapter::setMuted(bool muted) {
  _muted = muted;
  if (_player) co_await _player->setVolume(muted ? 0.0 : 1.0);
}

QCoro::Task<void> VideoPlayerAdapter::setSeamlessLoop(std::optional<SeamlessLoop> loop) {
  _seamlessLoop = loop;
  if (_player && _player->value().isInitialized) co_await _player->setSeamlessLoop(loop);
}

QCoro::Task<microseconds> VideoPlayerAdapter::samplePosition() {
  QPointer<VideoPlayerAdapter> self(this);
  if (!_player) co_return microseconds{0};
  const std::optional<microseconds> live = co_await _player->livePosition();
  if (!self) co_return live.value_or(microseconds{0});  // destroyed while asking
  co_return live.value_or(position());
}

QCoro::Task<microseconds> VideoPlayerAdapter::sampleHeardPosition() {
  QPointer<VideoPlayerAdapter> self(this);
  if (!_player) co_return microseconds{0};
  const std::optional<microseconds> heard = co_await _player->heardPosition();
  if (!self) co_return heard.value_or(microseconds{0});  // destroyed while asking
  co_return heard.value_or(position());
}

QCoro::Task<microseconds> VideoPlayerAdapter::capturePausedPosition() { co_return position(); }

void VideoPlayerAdapter::cancelPendingOpen() { ++_openGeneration; }

QCoro::Task<void> VideoPlayerAdapter::release() {
  QPointer<VideoPlayerAdapter> self(this);
  _released = true;
  co_await _disposePlayer();
  if (!self) co_return;  // destroyed during the disposal
  if (_view) originalView(_transform.mirrored);
}

QWidget* VideoPlayerAdapter::originalView(bool mirrored) {
  if (!_view) {
    _view = new VideoStageView;
    _view->setZoom(_transform.zoom, _transform.focus);
    // The view decides which part of the picture it shows (its size, the zoom, the aspect).
    connect(_view, &VideoStageView::cropChanged, this, [this] {
      if (_player) _player->setStageTransform(_playerTransform());
    });
  }
  if (mirrored != _transform.mirrored) {
    _transform.mirrored = mirrored;
    if (_player) _player->setStageTransform(_playerTransform());
  }
  if (const auto error = lastError()) {
    _view->showError(*error);
  } else if (_player && _player->value().isInitialized) {
    _view->showVideo(_player->view(), _player->value().aspectRatio());
  } else {
    _view->showLoading();
  }
  return _view;
}

VideoStageTransform VideoPlayerAdapter::_playerTransform() const {
  VideoStageTransform transform = _transform;
  // The crop is of the picture as shown; a mirrored picture is flipped after cropping.
  const QRectF shown = _view ? _view->crop() : QRectF();
  transform.crop = transform.mirrored ? mirroredCrop(shown) : shown;
  return transform;
}

void VideoPlayerAdapter::setStageTransform(const VideoStageTransform& transform) {
  _transform = transform;
  if (_view) _view->setZoom(_transform.zoom, _transform.focus);
  if (_player) _player->setStageTransform(_playerTransform());
}

void VideoPlayerAdapter::setOverlay(MediaPlayerController* overlay, const VideoOverlayStyle& style) {
  auto* adapter = qobject_cast<VideoPlayerAdapter*>(overlay);
  if (overlay && !adapter) qCWarning(lcPlayback) << "an overlay needs a player of the same kind; none is drawn";
  if (adapter != _overlay) {
    disconnect(_overlayChanged);
    _overlay = adapter;
    // The overlay's player is made anew by each of its opens.
    if (adapter) _overlayChanged = connect(adapter, &MediaPlayerController::changed, this, [this] { _applyOverlay(); });
  }
  _overlayStyle = style;
  _overlayApplied = false;
  _applyOverlay();
}

void VideoPlayerAdapter::_applyOverlay() {
  if (!_player) return;
  VideoPlayerComponent* component = _overlay ? _overlay->component() : nullptr;
  if (_overlayApplied && _appliedPlayer == _player.get() && _appliedOverlay == component) return;
  _overlayApplied = true;
  _appliedPlayer = _player.get();
  _appliedOverlay = component;
  _player->setOverlay(component, _overlayStyle);
}

void VideoPlayerAdapter::setVideoEnabled(bool enabled) {
  if (enabled == _videoEnabled) return;
  _videoEnabled = enabled;
  if (_player && _player->value().isInitialized)
    runDetached(_player->setVideoEnabled(enabled), lcPlayback, "turning the video frames on or off");
}

}  // namespace vantelo
