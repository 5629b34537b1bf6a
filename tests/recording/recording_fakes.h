#pragma once

// Fakes of a follow recording: a clock moved by hand, a gate a fake operation waits at until the
// test opens it, a camera handle, a reference player whose position runs with the clock, and a
// take repository that copies the camera file into a library folder.

#include <QDir>
#include <QFile>
#include <algorithm>
#include <coroutine>
#include <vector>

#include "core/errors.h"
#include "core/ports/follow_cam_handle.h"
#include "core/ports/recording_clock.h"
#include "features/recording/domain/take_repository.h"
#include "support/fake_media_player.h"

namespace vantelo::test {

class ManualRecordingClock final : public RecordingClock {
 public:
  ~ManualRecordingClock() override {
    while (!_sleepers.empty()) advance(std::chrono::hours(24));
  }
  qint64 wallMicros() const override { return 1'767'200'000'000'000 + _nowUs; }
  qint64 steadyMicros() const override { return 5'000'000'000 + _nowUs; }
  QCoro::Task<void> sleepFor(std::chrono::milliseconds duration) override {
    co_await Wait{this, _nowUs + duration.count() * 1000};
  }
  void advance(std::chrono::milliseconds duration) {
    const qint64 target = _nowUs + duration.count() * 1000;
    while (true) {
      auto due = std::min_element(_sleepers.begin(), _sleepers.end(),
                                  [](const Sleeper& a, const Sleeper& b) { return a.deadline < b.deadline; });
      if (due == _sleepers.end() || due->deadline > target) break;
      const Sleeper next = *due;
      _sleepers.erase(due);
      _nowUs = std::max(_nowUs, next.deadline);
      next.handle.resume();
    }
    _nowUs = target;
  }
  // Advances in small steps, so polls that sleep a few milliseconds each run through.
  void run(std::chrono::milliseconds duration, std::chrono::milliseconds step = std::chrono::milliseconds(1)) {
    for (auto done = std::chrono::milliseconds(0); done < duration; done += step) advance(step);
  }

 private:
  struct Sleeper {
    qint64 deadline;
    std::coroutine_handle<> handle;
  };
  struct Wait {
    ManualRecordingClock* clock;
    qint64 deadline;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) { clock->_sleepers.push_back({deadline, handle}); }
    void await_resume() const noexcept {}
  };
  qint64 _nowUs = 0;
  std::vector<Sleeper> _sleepers;
};

// Closed gates hold whoever waits at them until open().
class Gate {
 public:
  bool closed = false;
  auto wait() {
    struct Awaiter {
      Gate* gate;
      bool await_ready() const noexcept { return !gate->closed; }
      void await_suspend(std::coroutine_handle<> handle) { gate->_waiters.push_back(handle); }
      void await_resume() const noexcept {}
    };
    return Awaiter{this};
  }
  void open() {
    closed = false;
    std::vector<std::coroutine_handle<>> waiters = std::move(_waiters);
    for (auto handle : waiters) handle.resume();
  }
  int waiting() const { return int(_waiters.size()); }

 private:
  std::vector<std::coroutine_handle<>> _waiters;
};

class FakeCam : public FollowCamHandle {
 public:
  bool ready = true;
  bool recording = false;
  bool refuseStart = false;
  bool stopThrows = false;
  // What a stop writes: a file with this content (empty: an empty file), or none at all.
  std::optional<QByteArray> writes = QByteArray("mp4 data");
  // Whether the camera keeps recording when its stop fails or leaves nothing.
  bool recordingAfterFailedStop = false;
  QString startedPath;
  int starts = 0;
  int stops = 0;
  Gate startGate;
  std::optional<qint64> firstFrameCaptureUs;

  bool isReady() const override { return ready; }
  bool isRecording() const override { return recording; }
  QCoro::Task<void> startRecording(QString path) override {
    ++starts;
    co_await startGate.wait();
    if (refuseStart) throw StateError(QStringLiteral("recordVideo 返回 false"));
    startedPath = path;
    recording = true;
  }
  QCoro::Task<std::optional<FollowCamRecording>> stopRecording() override {
    ++stops;
    if (stopThrows) {
      recording = recordingAfterFailedStop;
      throw PlatformException(QStringLiteral("camera_failed"), QStringLiteral("stop failed"));
    }
    recording = false;
    if (!writes) {
      recording = recordingAfterFailedStop;
      co_return std::nullopt;
    }
    QFile file(startedPath);
    if (!file.open(QIODevice::WriteOnly)) co_return std::nullopt;
    file.write(*writes);
    file.close();
    if (writes->isEmpty()) co_return std::nullopt;  // what the camera handle answers for an empty file
    co_return FollowCamRecording{startedPath, firstFrameCaptureUs, 0};
  }
};

// A reference whose position runs with a manual clock (anything with steadyMicros()) while it
// plays, at its speed.
template <class Clock>
class ClockedPlayerOn : public FakeMediaPlayer {
 public:
  explicit ClockedPlayerOn(Clock* clock, std::chrono::microseconds duration = std::chrono::seconds(60))
      : FakeMediaPlayer(QStringLiteral("primary")), _clock(clock) {
    initialized = true;
    durationValue = duration;
  }
  std::chrono::microseconds position() const override {
    if (!playing) return positionValue;
    return positionValue + std::chrono::microseconds(qint64(double(_clock->steadyMicros() - _playedAtUs) * speedValue));
  }
  QCoro::Task<void> play() override {
    _playedAtUs = _clock->steadyMicros();
    ++plays;
    co_await FakeMediaPlayer::play();
  }
  QCoro::Task<void> pause() override {
    positionValue = position();
    co_await FakeMediaPlayer::pause();
  }
  QCoro::Task<std::chrono::microseconds> samplePosition() override { co_return position(); }
  int plays = 0;

 private:
  Clock* _clock;
  qint64 _playedAtUs = 0;
};

using ClockedPlayer = ClockedPlayerOn<ManualRecordingClock>;

class FakeTakeRepository : public TakeRepository {
 public:
  explicit FakeTakeRepository(QString library) : _library(std::move(library)) { QDir().mkpath(_library); }
  bool failing = false;
  Gate saveGate;
  int saves = 0;
  QList<PracticeTake> stored;

  QCoro::Task<PracticeTake> save(PracticeTake take) override {
    ++saves;
    co_await saveGate.wait();
    if (failing) throw FileSystemError(QStringLiteral("disk full"));
    const QFileInfo source(take.videoPath());
    if (!source.isFile() || source.size() == 0) throw FileSystemError(QStringLiteral("录像文件不存在或为空"));
    const QString target = _library + '/' + take.id() + QStringLiteral(".mp4");
    QFile::remove(target);
    QFile::copy(take.videoPath(), target);
    PracticeTake kept = take.copyWith({.videoPath = target});
    stored.append(kept);
    co_return kept;
  }
  QCoro::Task<PracticeTake> update(PracticeTake take) override { co_return take; }
  QCoro::Task<void> deleteTake(QString) override { co_return; }
  QCoro::Task<void> deleteForPack(QString, bool) override { co_return; }
  QCoro::Task<QList<PracticeTake>> listForPack(QString) override {
    // A copy: QCoro 0.8 moves from a non-const lvalue given to co_return.
    QList<PracticeTake> copy = stored;
    co_return copy;
  }
  QCoro::Task<qint64> ownedStorageBytesForPack(QString) override { co_return 0; }

 private:
  QString _library;
};

}  // namespace vantelo::test
