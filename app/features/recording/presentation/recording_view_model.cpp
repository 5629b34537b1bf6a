#include "features/recording/presentation/recording_view_model.h"

#include <QtDebug>
#include <algorithm>

#include "core/async/run_detached.h"
#include "core/async/worker.h"
#include "core/errors.h"
#include "core/fs/durable_file.h"
#include "core/fs/library_bounds.h"
#include "core/fs/paths.h"
#include "core/logging.h"
#include "core/time/local_date_time.h"

namespace vantelo {

namespace {

using std::chrono::duration_cast;
using std::chrono::milliseconds;

qint64 wholeMs(std::chrono::microseconds value) { return duration_cast<milliseconds>(value).count(); }

// Takes at least this long get a second correlation sample at their stop when the timed one
// has not come yet.
constexpr qint64 kShortestSampleGapUs = 500'000;

QCoro::Task<void> removeCameraFile(QString folder, QString file) {
  auto remove = [folder, file] {
    // Only the camera's own files: a take may point anywhere (an old recording of the user's).
    if (!liesInsideRoot(folder, file)) return;
    if (fs::isFile(file)) fs::removeFile(file);
  };
  co_await runOnWorker(std::move(remove));
}

}  // namespace

RecordingViewModel::RecordingViewModel(std::shared_ptr<TakeRepository> takes, QObject* parent)
    : RecordingViewModel(std::move(takes), Options{}, parent) {}

RecordingViewModel::RecordingViewModel(std::shared_ptr<TakeRepository> takes, Options options, QObject* parent)
    : QObject(parent), _takes(std::move(takes)), _options(std::move(options)) {}

RecordingViewModel::~RecordingViewModel() { dispose(); }

bool RecordingViewModel::active() const {
  switch (_status) {
    case RecordingStatus::recording:
    case RecordingStatus::countdown:
    case RecordingStatus::starting:
    case RecordingStatus::stopping:
    case RecordingStatus::saving:
      return true;
    default:
      return false;
  }
}

void RecordingViewModel::_notify() {
  if (_disposed) return;
  Q_EMIT changed();
}

QCoro::Task<void> RecordingViewModel::start(RecordingStartRequest request) {
  const auto refuse = [this](auto error) {
    _error = error.message();
    _notify();
    throw error;
  };
  if (active() || (_pendingTake && _status == RecordingStatus::saveFailed)) {
    refuse(StateError(QString::fromUtf8(kRecordingBusy)));
  }
  if (!request.handle || !request.handle->isReady() || !request.player || !request.player->isInitialized()) {
    refuse(StateError(QString::fromUtf8(kRecordingNotReady)));
  }
  const qint64 durationMs = wholeMs(request.player->duration());
  if (request.startMs < 0 || request.startMs >= request.endMs || request.endMs > durationMs) {
    refuse(ArgumentError(QString::fromUtf8(kRecordingInvalidRange)));
  }
  const int gen = ++_startGeneration;
  _lastSavedTake.reset();
  _handle = request.handle;
  _player = request.player;
  _endMs = request.endMs;
  _error.reset();
  _samples.clear();
  _status = RecordingStatus::countdown;
  _notify();
  co_await _start(std::move(request), gen);
}

QCoro::Task<void> RecordingViewModel::_start(RecordingStartRequest request, int gen) {
  QPointer<RecordingViewModel> self(this);
  std::exception_ptr failure;
  try {
    co_await request.player->pause();
    if (!self) co_return;  // the screen and its recorder went
    if (request.player) co_await request.player->seek(milliseconds(request.startMs));
    if (!self || !_current(gen)) co_return;  // cancelled or disposed: nothing was started
    for (int n = 3; n >= 1; --n) {
      _countdownSeconds = n;
      Q_EMIT changed();
      co_await _options.clock->sleepFor(std::chrono::seconds(1));
      if (!self || !_current(gen)) co_return;  // the countdown was cancelled
    }
    _countdownSeconds = 0;
    _status = RecordingStatus::starting;
    _notify();
    const qint64 nowUs = _options.clock->wallMicros();
    PracticeTakeFields fields;
    fields.id = QStringLiteral("take_%1_%2").arg(nowUs).arg(_takeCounter++);
    fields.packId = request.packId;
    fields.videoPath = request.path;
    fields.referencePath = request.referencePath;
    fields.createdAt = DateTime::fromMicros(nowUs);
    fields.referenceStartMs = request.startMs;
    fields.referenceEndMs = request.endMs;
    fields.referenceSpeed = request.player ? request.player->speed() : 1.0;
    fields.referenceMirrored = request.referenceMirrored;
    fields.selfieMirrored = request.selfieMirrored;
    _pendingTake.emplace(fields);
    co_await request.handle->startRecording(request.path);
    if (!self) co_return;  // disposed and deleted: the camera's owner stops it
    if (_current(gen) && request.player) {
      co_await request.player->play();
      if (!self) co_return;  // deleted while the reference started
      _status = RecordingStatus::recording;
      if (_current(gen)) {
        _notify();
        runDetached(_sampleAlignment(gen), lcPractice, "sampling the reference clock");
        co_return;
      }
    } else {
      _status = RecordingStatus::recording;
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    if (!self) std::rethrow_exception(failure);  // nothing left to update
    co_await _failStart(failure);
    co_return;
  }
  // Cancelled or disposed while the camera or the reference started: save what was recorded.
  try {
    co_await stop();
  } catch (...) {
    logCaught(lcPractice, "saving a recording whose start was cancelled");
  }
}

QCoro::Task<void> RecordingViewModel::_failStart(std::exception_ptr failure) {
  QPointer<RecordingViewModel> self(this);
  _error = QString::fromUtf8(kRecordingStartFailed);
  std::shared_ptr<FollowCamHandle> handle = _handle;
  if (handle && handle->isRecording()) {
    std::optional<FollowCamRecording> salvaged;
    bool stopFailed = false;
    try {
      salvaged = co_await handle->stopRecording();
    } catch (...) {
      logCaught(lcPractice, "stopping the camera after a failed start");
      stopFailed = true;
    }
    if (!self) std::rethrow_exception(failure);  // deleted meanwhile
    if (stopFailed) {
      _status = RecordingStatus::failed;
    } else if (salvaged && _pendingTake) {
      _pendingTake = _pendingTake->copyWith({.videoPath = salvaged->path});
      _status = RecordingStatus::saveFailed;
    } else {
      // Nothing was written: a pending take would point at no file and block every later
      // recording, so it is dropped.
      _pendingTake.reset();
      _status = RecordingStatus::failed;
    }
  } else {
    _pendingTake.reset();
    _status = RecordingStatus::failed;
  }
  _countdownSeconds = 0;
  _notify();
  std::rethrow_exception(failure);
}

QCoro::Task<void> RecordingViewModel::_sampleAlignment(int gen) {
  QPointer<RecordingViewModel> self(this);
  co_await _options.clock->sleepFor(_options.alignmentSettleDelay);
  if (!self || !_current(gen) || _status != RecordingStatus::recording) co_return;  // ended meanwhile
  const double speed = _player ? _player->speed() : 1.0;
  // One sample after another for as long as the recording runs: the take keeps the pair that
  // agrees best, so one sample caught by a busy moment does not cost the take its alignment.
  while (true) {
    std::optional<ReferenceClockSample> sample = co_await sampleReferenceClockSteadily(
        _player, _options.clock, speed, _options.alignmentSampleChanges, this);
    // The recording ended or another began while the reference was sampled.
    if (!self || !_current(gen) || _status != RecordingStatus::recording) co_return;
    if (sample) {
      _samples.push_back(*sample);
    } else {
      qCDebug(lcPractice) << "the reference did not move while it was sampled";
    }
    co_await _options.clock->sleepFor(_options.alignmentSampleDelay);
    if (!self || !_current(gen) || _status != RecordingStatus::recording) co_return;  // ended meanwhile
  }
}

QCoro::Task<std::optional<PracticeTake>> RecordingViewModel::stop() {
  if (_pendingStop.running() || _status == RecordingStatus::recording) {
    auto run = [this] { return _stop(); };
    co_return co_await _pendingStop.run(std::move(run));
  }
  co_return std::nullopt;
}

QCoro::Task<std::optional<PracticeTake>> RecordingViewModel::_stop() {
  QPointer<RecordingViewModel> self(this);
  _status = RecordingStatus::stopping;
  _notify();
  std::shared_ptr<FollowCamHandle> handle = _handle;
  QPointer<MediaPlayerController> player = _player;
  bool dropped = false;
  try {
    if (!_pendingTake) throw StateError(QString::fromUtf8(kRecordingNothingPending));
    if (player) {
      const qint64 positionMs = wholeMs(player->position());
      const qint64 endMs = std::clamp(positionMs, _pendingTake->referenceStartMs(), _pendingTake->referenceEndMs());
      _pendingTake = _pendingTake->copyWith({.referenceEndMs = endMs});
      if (_samples.size() == 1 && player->isPlaying() &&
          _options.clock->steadyMicros() - _samples.front().hostUs >= kShortestSampleGapUs) {
        // Fewer frame changes than while recording: the reference and the camera run on until
        // this sample is taken.
        std::optional<ReferenceClockSample> second = co_await sampleReferenceClockSteadily(
            player, _options.clock, player->speed(), std::min(4, _options.alignmentSampleChanges), this);
        if (!self) co_return std::nullopt;  // deleted while sampling
        if (second) _samples.push_back(*second);
      }
      if (player) co_await player->pause();
      if (!self) co_return std::nullopt;  // deleted while the reference paused
    }
    std::optional<FollowCamRecording> recorded;
    if (handle) recorded = co_await handle->stopRecording();
    if (!self) co_return std::nullopt;  // deleted while the camera finished the file
    if (!recorded) {
      if (!handle || !handle->isRecording()) {
        // The camera stopped and left nothing: a take without a file can never be saved.
        dropped = true;
        _pendingTake.reset();
        _status = RecordingStatus::failed;
        _error = QString::fromUtf8(kRecordingNothingWritten);
        _notify();
        throw StateError(QString::fromUtf8(kRecordingNothingWritten));
      }
      throw StateError(QString::fromUtf8(kRecordingNoFile));
    }
    PracticeTakeFields fields = _pendingTake->fields();
    fields.videoPath = recorded->path;
    const std::optional<std::pair<ReferenceClockSample, ReferenceClockSample>> pair = steadiestPair(
        _samples, fields.referenceSpeed, kShortestSampleGapUs);
    if (recorded->firstFrameCaptureUs && pair) {
      fields.alignment = alignmentFromSamples(*recorded->firstFrameCaptureUs, recorded->firstFrameFileUs,
                                              fields.referenceSpeed, pair->first, pair->second);
    } else {
      // The take keeps the estimated mapping; say which part of the correlation was missing.
      qCDebug(lcPractice) << "a take without a clock alignment: capture stamp"
                          << recorded->firstFrameCaptureUs.has_value() << "samples" << _samples.size();
    }
    _pendingTake.emplace(fields);
    PracticeTake saved = co_await retrySave();
    co_return saved;
  } catch (...) {
    if (self && !dropped && _status != RecordingStatus::saveFailed) {
      _status = handle && handle->isRecording() ? RecordingStatus::recording : RecordingStatus::saveFailed;
      _error = QString::fromUtf8(kRecordingStopFailed);
      _notify();
    }
    throw;
  }
}

QCoro::Task<PracticeTake> RecordingViewModel::retrySave() {
  auto run = [this] { return _save(); };
  co_return co_await _pendingSave.run(std::move(run));
}

QCoro::Task<PracticeTake> RecordingViewModel::_save() {
  QPointer<RecordingViewModel> self(this);
  if (!_pendingTake) {
    _error = QString::fromUtf8(kRecordingNothingPending);
    throw StateError(QString::fromUtf8(kRecordingNothingPending));
  }
  _status = RecordingStatus::saving;
  _error.reset();
  _notify();
  const PracticeTake pending = *_pendingTake;
  std::shared_ptr<TakeRepository> takes = _takes;
  try {
    PracticeTake stored = co_await takes->save(pending);
    // The repository holds the take now; a recorder deleted meanwhile has nothing to update.
    if (!self) co_return stored;
    _pendingTake.reset();
    _lastSavedTake = stored;
    _status = RecordingStatus::idle;
    _notify();
    _deleteCameraFile(pending.videoPath(), stored.videoPath());
    co_return stored;
  } catch (...) {
    if (self) {
      _status = RecordingStatus::saveFailed;
      _error = QString::fromUtf8(kRecordingSaveFailed);
      _notify();
    }
    throw;
  }
}

// The take's copy is durable once the repository answers (copied, flushed, indexed), so the
// camera's file is a second copy of it.
void RecordingViewModel::_deleteCameraFile(const QString& path, const QString& kept) {
  if (_options.cameraFolder.isEmpty() || path::equals(path, kept)) return;
  runDetached(removeCameraFile(_options.cameraFolder, path), lcPractice, "deleting the camera's recording file");
}

void RecordingViewModel::cancelCountdown() {
  if (_status != RecordingStatus::countdown) return;
  ++_startGeneration;
  _countdownSeconds = 0;
  _status = RecordingStatus::idle;
  _notify();
}

void RecordingViewModel::cancelStart() {
  if (_status == RecordingStatus::countdown) {
    cancelCountdown();
  } else if (_status == RecordingStatus::starting) {
    ++_startGeneration;
  }
}

void RecordingViewModel::dispose() {
  if (_disposed) return;
  _disposed = true;
  ++_startGeneration;
}

}  // namespace vantelo
