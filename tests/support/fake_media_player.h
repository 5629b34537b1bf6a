#pragma once

// Fakes of the player interfaces for tests of any area (header-only).
//
// FakeMediaPlayer stands in for a MediaPlayerController (a screen's player): its state is set
// directly by the test, every operation is recorded in a call log (which several fakes can share
// to show the order of calls across players), and each operation can be made to fail, to take
// some milliseconds, or to run a hook when it is issued.
//
// FakeVideoPlayerComponent stands in for the platform's player component under the adapter;
// FakeVideoPlayerComponentFactory creates them and keeps the last one for inspection.

#include <QColor>
#include <QLabel>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>
#include <vector>

#include "core/errors.h"
#include "core/ports/media_player_controller.h"
#include "core/ports/media_player_factory.h"
#include "core/ports/video_player_component.h"

namespace vantelo::test {

// Entries look like "primary.pause", "ghost.seek:1500000" (microseconds), "secondary.setSpeed:0.5".
struct FakeCallLog {
  QStringList calls;
  void clear() { calls.clear(); }
  // Entries of one player, without its name prefix.
  QStringList of(const QString& player) const {
    QStringList out;
    const QString prefix = player + '.';
    for (const QString& call : calls)
      if (call.startsWith(prefix)) out << call.mid(prefix.size());
    return out;
  }
};

class FakeMediaPlayer : public MediaPlayerController {
 public:
  explicit FakeMediaPlayer(QString name = QStringLiteral("player"), std::shared_ptr<FakeCallLog> log = {})
      : _name(std::move(name)), _log(log ? std::move(log) : std::make_shared<FakeCallLog>()) {}
  ~FakeMediaPlayer() override { delete _view; }

  // --- State the test controls ---
  std::chrono::microseconds positionValue{0};
  std::chrono::microseconds durationValue{0};
  bool playing = false;
  bool initialized = false;
  bool muted = true;
  double speedValue = 1.0;
  std::optional<QString> error;
  std::optional<double> aspectRatio;
  // When set, samplePosition() answers this instead of positionValue.
  std::optional<std::chrono::microseconds> livePositionValue;
  // When set, sampleHeardPosition() answers this (the sound reaching the speaker), else what
  // samplePosition() answers.
  std::optional<std::chrono::microseconds> heardPositionValue;
  // What startSoundShift() answers.
  StartSoundShift startSoundShiftValue;
  // Operation names ("play", "seek", …) that throw a StateError("<name> failed").
  QSet<QString> failing;
  // Milliseconds each operation waits before it completes (0: completes at once).
  int delayMs = 0;
  // Called when an operation is issued (before it waits), with the operation's name.
  std::function<void(const QString& op)> onCall;
  // Whether the transport calls change the state above like a real player would.
  bool simulate = true;
  QString openedPath;
  int releaseCount = 0;
  int cancelPendingOpenCount = 0;
  VideoStageTransform stageTransform;
  bool lastMirrored = false;
  // Every loop handed to the player to keep by itself, in order (not in the call log).
  std::vector<std::optional<SeamlessLoop>> seamlessLoops;

  const QString& name() const { return _name; }
  FakeCallLog& log() { return *_log; }
  std::shared_ptr<FakeCallLog> sharedLog() const { return _log; }
  // Emits changed() as a tick would.
  void tick() { Q_EMIT changed(); }

  std::chrono::microseconds position() const override { return positionValue; }
  std::chrono::microseconds duration() const override { return durationValue; }
  bool isPlaying() const override { return playing; }
  bool isInitialized() const override { return initialized; }
  double speed() const override { return speedValue; }
  bool isMuted() const override { return muted; }
  std::optional<QString> lastError() const override { return error; }
  std::optional<double> sourceAspectRatio() const override { return aspectRatio; }

  QCoro::Task<void> open(QString path) override {
    co_await step(QStringLiteral("open"), path);
    if (simulate) {
      openedPath = path;
      initialized = true;
      positionValue = std::chrono::microseconds{0};
      error.reset();
    }
    Q_EMIT changed();
  }
  QCoro::Task<void> play() override {
    co_await step(QStringLiteral("play"));
    if (simulate) playing = true;
    Q_EMIT changed();
  }
  QCoro::Task<void> pause() override {
    co_await step(QStringLiteral("pause"));
    if (simulate) playing = false;
    Q_EMIT changed();
  }
  QCoro::Task<void> seek(std::chrono::microseconds to) override {
    co_await step(QStringLiteral("seek"), QString::number(to.count()));
    if (simulate) positionValue = to;
  }
  QCoro::Task<void> setSpeed(double rate) override {
    co_await step(QStringLiteral("setSpeed"), QString::number(rate));
    if (simulate) speedValue = rate;
    Q_EMIT changed();
  }
  QCoro::Task<void> setMuted(bool value) override {
    co_await step(QStringLiteral("setMuted"), value ? QStringLiteral("true") : QStringLiteral("false"));
    if (simulate) muted = value;
  }
  QCoro::Task<std::chrono::microseconds> samplePosition() override {
    co_await step(QStringLiteral("samplePosition"));
    co_return livePositionValue.value_or(positionValue);
  }
  StartSoundShift startSoundShift() const override { return startSoundShiftValue; }
  QCoro::Task<std::chrono::microseconds> sampleHeardPosition() override {
    co_await step(QStringLiteral("sampleHeardPosition"));
    co_return heardPositionValue.value_or(livePositionValue.value_or(positionValue));
  }
  QCoro::Task<std::chrono::microseconds> capturePausedPosition() override {
    co_await step(QStringLiteral("capturePausedPosition"));
    co_return positionValue;
  }
  void cancelPendingOpen() override {
    _log->calls << _name + QStringLiteral(".cancelPendingOpen");
    ++cancelPendingOpenCount;
  }
  QCoro::Task<void> release() override {
    co_await step(QStringLiteral("release"));
    ++releaseCount;
    if (simulate) {
      initialized = false;
      playing = false;
      positionValue = durationValue = std::chrono::microseconds{0};
    }
  }
  QWidget* originalView(bool mirrored) override {
    lastMirrored = mirrored;
    if (!_view) {
      auto* label = new QLabel(_name);
      label->setObjectName(QStringLiteral("fake_video_view_") + _name);
      _view = label;
    }
    return _view;
  }
  void setStageTransform(const VideoStageTransform& transform) override { stageTransform = transform; }
  QCoro::Task<void> setSeamlessLoop(std::optional<SeamlessLoop> loop) override {
    seamlessLoops.push_back(loop);
    co_return;
  }
  bool keepsLoops = true;  // what keepsSeamlessLoops() answers
  bool keepsSeamlessLoops() const override { return keepsLoops; }
  // The player drawn over this one and how (null: none), and whether frames are decoded.
  QPointer<MediaPlayerController> overlay;
  VideoOverlayStyle overlayStyle;
  int overlayCalls = 0;
  bool videoOn = true;
  void setOverlay(MediaPlayerController* player, const VideoOverlayStyle& style) override {
    overlay = player;
    overlayStyle = style;
    ++overlayCalls;
  }
  void setVideoEnabled(bool enabled) override { videoOn = enabled; }
  bool videoEnabled() const override { return videoOn; }

 private:
  QCoro::Task<void> step(QString op, QString argument = {}) {
    _log->calls << (argument.isEmpty() ? _name + '.' + op : _name + '.' + op + ':' + argument);
    if (onCall) onCall(op);
    if (delayMs > 0) {
      QPointer<QObject> self(this);
      co_await QCoro::sleepFor(std::chrono::milliseconds(delayMs));
      if (!self) throw StateError(QStringLiteral("player deleted"));  // deleted while waiting
    }
    if (failing.contains(op)) throw StateError(op + QStringLiteral(" failed"));
  }

  QString _name;
  std::shared_ptr<FakeCallLog> _log;
  QPointer<QWidget> _view;
};

// A player component whose value the test drives.
class FakeVideoPlayerComponent : public VideoPlayerComponent {
 public:
  FakeVideoPlayerComponent(QString path, VideoViewType viewType, qint64 id, std::shared_ptr<FakeCallLog> log)
      : path(std::move(path)), viewType(viewType), _id(id), _log(std::move(log)) {}
  ~FakeVideoPlayerComponent() override { delete _view; }

  const QString path;
  const VideoViewType viewType;
  VideoPlayerValue current;
  // What initialize() leads to: initialised with this value, or an error description.
  std::optional<QString> initializeError;
  bool initializeThrows = false;
  VideoPlayerValue afterInitialize = [] {
    VideoPlayerValue v;
    v.isInitialized = true;
    v.size = QSize(1280, 720);
    v.duration = std::chrono::seconds(10);
    return v;
  }();
  std::optional<std::chrono::microseconds> live;
  QSet<QString> failing;
  int delayMs = 0;
  std::function<void(const QString& op)> onCall;
  // Called when dispose() is issued (before the component counts as disposed).
  std::function<void()> onDispose;
  double volume = 1.0;
  double rate = 1.0;
  bool looping = true;
  bool disposed = false;
  VideoStageTransform stageTransform;
  // Every expected view size given, in order, with whether initialize() had been called then.
  std::vector<std::pair<QSize, bool>> expectedViewSizes;
  bool initializeCalled = false;
  // Every loop handed to the component to keep by itself, in order (not in the call log).
  std::vector<std::optional<SeamlessLoop>> seamlessLoops;

  // Changes the value and notifies, as a playback tick does.
  void emitValue(const VideoPlayerValue& v) {
    current = v;
    Q_EMIT valueChanged();
  }

  qint64 playerId() const override { return _id; }
  const VideoPlayerValue& value() const override { return current; }

  QCoro::Task<void> initialize() override {
    initializeCalled = true;
    co_await step(QStringLiteral("initialize"));
    if (initializeThrows) throw PlatformException(QStringLiteral("init"), QStringLiteral("initialise failed"));
    if (initializeError) {
      current.errorDescription = initializeError;
    } else {
      current = afterInitialize;
    }
    Q_EMIT valueChanged();
  }
  QCoro::Task<std::optional<std::chrono::microseconds>> livePosition() override {
    co_await step(QStringLiteral("livePosition"));
    co_return live;
  }
  QCoro::Task<void> play() override {
    co_await step(QStringLiteral("play"));
    current.isPlaying = true;
    Q_EMIT valueChanged();
  }
  QCoro::Task<void> pause() override {
    co_await step(QStringLiteral("pause"));
    current.isPlaying = false;
    Q_EMIT valueChanged();
  }
  QCoro::Task<void> seekTo(std::chrono::microseconds to) override {
    co_await step(QStringLiteral("seekTo"), QString::number(to.count()));
    current.position = to;
  }
  QCoro::Task<void> setPlaybackSpeed(double r) override {
    co_await step(QStringLiteral("setPlaybackSpeed"), QString::number(r));
    rate = r;
  }
  QCoro::Task<void> setVolume(double v) override {
    co_await step(QStringLiteral("setVolume"), QString::number(v));
    volume = v;
  }
  QCoro::Task<void> setLooping(bool l) override {
    co_await step(QStringLiteral("setLooping"), l ? QStringLiteral("true") : QStringLiteral("false"));
    looping = l;
  }
  QCoro::Task<void> dispose() override {
    _log->calls << QStringLiteral("component%1.dispose").arg(_id);
    if (onDispose) onDispose();
    disposed = true;
    co_return;
  }
  QWidget* view() override {
    if (!_view) {
      _view = new QWidget;
      _view->setObjectName(QStringLiteral("fake_component_view"));
    }
    return _view;
  }
  void setStageTransform(const VideoStageTransform& t) override { stageTransform = t; }
  void setExpectedViewSize(QSize size) override { expectedViewSizes.emplace_back(size, initializeCalled); }
  QCoro::Task<void> setSeamlessLoop(std::optional<SeamlessLoop> loop) override {
    seamlessLoops.push_back(loop);
    co_return;
  }
  bool keepsLoops = true;  // what keepsSeamlessLoops() answers
  bool keepsSeamlessLoops() const override { return keepsLoops; }
  // The component drawn over this one (null: none), and whether frames are decoded.
  QPointer<VideoPlayerComponent> overlay;
  VideoOverlayStyle overlayStyle;
  int overlayCalls = 0;
  bool videoOn = true;
  void setOverlay(VideoPlayerComponent* component, const VideoOverlayStyle& style) override {
    overlay = component;
    overlayStyle = style;
    ++overlayCalls;
  }
  QCoro::Task<void> setVideoEnabled(bool enabled) override {
    co_await step(QStringLiteral("setVideoEnabled"), enabled ? QStringLiteral("true") : QStringLiteral("false"));
    videoOn = enabled;
  }

 private:
  QCoro::Task<void> step(QString op, QString argument = {}) {
    const QString who = QStringLiteral("component%1.").arg(_id);
    _log->calls << (argument.isEmpty() ? who + op : who + op + ':' + argument);
    if (onCall) onCall(op);
    if (delayMs > 0) {
      QPointer<QObject> self(this);
      co_await QCoro::sleepFor(std::chrono::milliseconds(delayMs));
      // Deleted while the operation was in flight: it fails instead of touching freed state.
      if (!self) throw StateError(QStringLiteral("player disposed"));
    }
    if (failing.contains(op)) throw PlatformException(QStringLiteral("fake"), op + QStringLiteral(" failed"));
  }

  qint64 _id;
  std::shared_ptr<FakeCallLog> _log;
  QPointer<QWidget> _view;
};

class FakeVideoPlayerComponentFactory : public VideoPlayerComponentFactory {
 public:
  std::shared_ptr<FakeCallLog> log = std::make_shared<FakeCallLog>();
  // Applied to every new component before it is handed out.
  std::function<void(FakeVideoPlayerComponent&)> configure;
  // The components handed out, in order (not owned; null once deleted).
  std::vector<QPointer<FakeVideoPlayerComponent>> created;

  // What prepare() awaits (nothing when unset).
  std::function<QCoro::Task<void>()> onPrepare;

  QCoro::Task<void> prepare() override {
    log->calls << QStringLiteral("prepare");
    if (onPrepare) co_await onPrepare();
  }
  std::unique_ptr<VideoPlayerComponent> create(const QString& path, VideoViewType viewType) override {
    auto component = std::make_unique<FakeVideoPlayerComponent>(path, viewType, _nextId++, log);
    if (configure) configure(*component);
    created.emplace_back(component.get());
    log->calls << QStringLiteral("create:") + path;
    return component;
  }
  FakeVideoPlayerComponent* last() const { return created.empty() ? nullptr : created.back().data(); }

 private:
  qint64 _nextId = 1;
};

}  // namespace vantelo::test
