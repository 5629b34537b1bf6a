// Transport: play/pause with the preparation countdown, pausing and resuming all players of the
// mode, the frame step and the reference seek.

#include "core/errors.h"
#include "core/ports/media_player_controller.h"
#include "features/practice/presentation/controller/practice_clock.h"
#include "features/practice/presentation/controller/practice_controller.h"
#include "core/async/run_detached.h"
#include "core/logging.h"
#include "features/practice/presentation/controller/practice_training.h"
#include "features/practice/presentation/screens/practice_format.h"

namespace vantelo {

QCoro::Task<void> PracticeController::togglePlay() {
  QPointer<PracticeController> self(this);
  if (!_primary) co_return;
  const bool playing = _primary->isPlaying();
  if (playing || _transportBusy || _loopReturning) interruptPlayback();
  bool stop = false;
  if (_loopReturning) {
    // A return to A is running: the press stops playback.
    stop = true;
  } else if (_transportBusy) {
    // A start, scrub or offset change is still running: the press cancels it.
    _scrubPreview.reset();
    _resumeAfterScrub = false;
    _transportBusy = false;
    ++_playToken;
    stop = true;
  }
  if (stop) {
    // The stop path.
    ++_loopToken;
    _loopArmed = false;
    const PracticeFollowers f = followers();
    QCoro::Task<void> pause = _coordinator.setPlaying(f.ghost, mode(), false, _primary.get(), f.secondary);
    co_await std::move(pause);
    if (self) bumpUiTick();
    co_return;
  }
  const int token = ++_playToken;
  ++_loopToken;
  if (playing) _loopArmed = false;
  // While recording nothing starts; a press during a training advance ends the run.
  if (recordingActive()) co_return;
  if (_trainingPart && _trainingPart->advancing()) {
    cancelTraining();
    co_return;
  }
  // A second press during the countdown cancels it.
  if (_prepRemaining >= 1) {
    cancelPreparation();
    co_return;
  }
  // The preparation countdown before a start.
  const int preparation = _pack ? _pack->preparationSeconds : 0;
  if (!playing && preparation > 0) {
    const int prep = ++_prepToken;
    for (int n = preparation; n >= 1; --n) {
      _prepRemaining = n;
      bumpUiTick();
      QCoro::Task<void> second = _clock.sleepFor(std::chrono::seconds(1));
      co_await std::move(second);
      if (!self || _prepToken != prep) co_return;  // cancelled, or the workspace closed
    }
    _prepRemaining = 0;
  }
  _transportBusy = true;
  bumpUiTick();
  try {
    const PracticeFollowers f = followers();
    SetPlayingOptions options{f.secondaryPosition, f.ghostPosition, tokenCheck(token)};
    QCoro::Task<void> start = _coordinator.setPlaying(f.ghost, mode(), !playing, _primary.get(), f.secondary, options);
    co_await std::move(start);
  } catch (...) {
    // Only a failure of the current request is reported.
    if (self && _playToken == token) {
      runDetached(pausePlayers(), lcPractice, "pause after a failed start");
      flash(QString::fromUtf8("播放未能启动，录像已保留。请重试"));
      snack(QString::fromUtf8("播放未能启动，录像已保留。请重试"));
    }
  }
  if (!self) co_return;  // the workspace closed while starting
  if (_playToken == token) _transportBusy = false;
  bumpUiTick();
}

QCoro::Task<void> PracticeController::pausePlayers() {
  interruptPlayback();
  if (!_primary) co_return;
  const PracticeFollowers f = followers();
  QCoro::Task<void> pause = _coordinator.setPlaying(f.ghost, mode(), false, _primary.get(), f.secondary);
  co_await std::move(pause);
}

QCoro::Task<void> PracticeController::_resumePlayers(int token) {
  QPointer<PracticeController> self(this);
  if (!_primary) co_return;
  try {
    const PracticeFollowers f = followers();
    SetPlayingOptions options{f.secondaryPosition, f.ghostPosition, tokenCheck(token)};
    QCoro::Task<void> start = _coordinator.setPlaying(f.ghost, mode(), true, _primary.get(), f.secondary, options);
    co_await std::move(start);
  } catch (...) {
    if (self && _playToken == token) {
      runDetached(pauseThenNotice(self, QString::fromUtf8("画面未能完成对齐，请重试")), lcPractice,
                  "pause after a failed resume");
    }
  }
}

QCoro::Task<void> PracticeController::pauseThenNotice(QPointer<PracticeController> self, QString notice) {
  try {
    co_await self->pausePlayers();
  } catch (...) {
    logCaught(lcPractice, "pausing");
  }
  if (self) self->flash(notice);
}

QCoro::Task<void> PracticeController::stepFrame(int direction) {
  QPointer<PracticeController> self(this);
  if (recordingActive() || !_primary) co_return;
  const auto target = frameStepTarget(_primary->position(), _primary->duration(), direction, _primary->frameRate());
  // The primary pauses and moves by one frame; the compare partner follows below.
  co_await _primary->pause();
  if (!self) co_return;
  co_await _primary->seek(target);
  if (!self) co_return;
  // A paused follower would keep its old picture (soft sync moves only playing ones): it is
  // put where the new frame maps to, unless that lies outside its video.
  const PracticeFollowers f = followers();
  if (f.secondary && mode() == PracticeMode::compare) {
    const auto to = f.secondaryPosition ? f.secondaryPosition(target).value_or(target) : target;
    if (to >= std::chrono::microseconds{0} && to <= f.secondary->duration()) {
      co_await f.secondary->pause();
      if (!self) co_return;
      co_await f.secondary->seek(to);
      if (!self) co_return;
    }
  }
  bumpUiTick();
}

QCoro::Task<void> PracticeController::seekReference(qint64 positionMs) {
  beginScrub();
  previewScrub(positionMs);
  QCoro::Task<void> end = endScrub(positionMs);
  co_await std::move(end);
}

}  // namespace vantelo
