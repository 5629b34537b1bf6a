#pragma once

// For the open benchmark: a player component that forwards every call to an mpv player and
// notes when each call began and ended, so an adapter's open can be taken apart step by step;
// and a factory that makes such players and notes how long making one took.

#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "core/ports/media_player_factory.h"
#include "mpv_frame_source.h"
#include "mpv_video_player.h"
#include "mpv_video_player_factory.h"

namespace vantelo::bench {

// One step of an open: what it was and when it began and ended, in ms since the clock started.
struct TimedStep {
  std::string name;
  double beganMs = 0;
  double endedMs = 0;
};

class OpenTimeline {
 public:
  void start() {
    steps.clear();
    firstFrameMs = firstPaintMs = -1;
    clock.start();
  }
  double now() const { return double(clock.nsecsElapsed()) / 1e6; }
  QElapsedTimer clock;
  std::vector<TimedStep> steps;
  double firstFrameMs = -1;  // the first frame rendered by the frame source
  double firstPaintMs = -1;  // the first paint of the player's view after a frame was rendered
};

class TimedPlayer : public VideoPlayerComponent {
 public:
  TimedPlayer(std::unique_ptr<MpvVideoPlayer> inner, OpenTimeline* timeline)
      : _inner(std::move(inner)), _timeline(timeline) {
    connect(_inner.get(), &VideoPlayerComponent::valueChanged, this, &VideoPlayerComponent::valueChanged);
    if (MpvFrameSource* frames = _inner->frameSource()) {
      connect(frames, &MpvFrameSource::frameRendered, this, [this] {
        if (_timeline->firstFrameMs < 0) _timeline->firstFrameMs = _timeline->now();
      });
    }
  }
  MpvVideoPlayer* inner() const { return _inner.get(); }

  qint64 playerId() const override { return _inner->playerId(); }
  const VideoPlayerValue& value() const override { return _inner->value(); }
  QCoro::Task<void> initialize() override {
    return timed("initialize (load → first frame decoded)", _inner->initialize());
  }
  QCoro::Task<std::optional<std::chrono::microseconds>> livePosition() override { return _inner->livePosition(); }
  QCoro::Task<void> play() override { return _inner->play(); }
  QCoro::Task<void> pause() override { return _inner->pause(); }
  QCoro::Task<void> seekTo(std::chrono::microseconds position) override {
    return timed("seekTo", _inner->seekTo(position));
  }
  QCoro::Task<void> setPlaybackSpeed(double rate) override {
    return timed("setPlaybackSpeed", _inner->setPlaybackSpeed(rate));
  }
  QCoro::Task<void> setVolume(double volume) override { return timed("setVolume", _inner->setVolume(volume)); }
  QCoro::Task<void> setLooping(bool looping) override { return timed("setLooping", _inner->setLooping(looping)); }
  QCoro::Task<void> dispose() override { return _inner->dispose(); }
  QWidget* view() override {
    QWidget* view = _inner->view();
    if (!_watched) {
      _watched = view;
      view->installEventFilter(this);
    }
    return view;
  }
  void setStageTransform(const VideoStageTransform& transform) override { _inner->setStageTransform(transform); }
  void setExpectedViewSize(QSize devicePixels) override { _inner->setExpectedViewSize(devicePixels); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && _timeline->firstPaintMs < 0 && _timeline->firstFrameMs >= 0)
      _timeline->firstPaintMs = _timeline->now();
    return VideoPlayerComponent::eventFilter(watched, event);
  }

 private:
  QCoro::Task<void> timed(std::string name, QCoro::Task<void> task) {
    const double began = _timeline->now();
    OpenTimeline* timeline = _timeline;  // the player may go while the step runs
    co_await std::move(task);
    timeline->steps.push_back({std::move(name), began, timeline->now()});
  }

  std::unique_ptr<MpvVideoPlayer> _inner;
  OpenTimeline* _timeline;
  QPointer<QWidget> _watched;
};

// Over the program's own mpv factory (which keeps the core of a disposed player for the next).
class TimedPlayerFactory : public VideoPlayerComponentFactory {
 public:
  TimedPlayerFactory(MpvVideoPlayerFactory* inner, OpenTimeline* timeline) : _inner(inner), _timeline(timeline) {}
  std::unique_ptr<VideoPlayerComponent> create(const QString& path, VideoViewType viewType) override {
    const double began = _timeline->now();
    const bool reused = _inner->hasSpareCore();
    std::unique_ptr<VideoPlayerComponent> made = _inner->create(path, viewType);
    auto player = std::make_unique<TimedPlayer>(
        std::unique_ptr<MpvVideoPlayer>(static_cast<MpvVideoPlayer*>(made.release())), _timeline);
    _timeline->steps.push_back(
        {reused ? "create (kept mpv core + renderer)" : "create (new mpv core + renderer)", began, _timeline->now()});
    return player;
  }

 private:
  MpvVideoPlayerFactory* _inner;
  OpenTimeline* _timeline;
};

}  // namespace vantelo::bench
