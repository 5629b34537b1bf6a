// Transport: play/pause with the preparation countdown, pausing and resuming all players of the
// mode, the frame step and the reference seek.

#include <qcoro/qcorotimer.h>

#include "core/logging.h"
#include "core/ports/media_player_controller.h"
#include "features/practice/presentation/screens/practice_format.h"
#include "features/practice/presentation/screens/practice_screen.h"
#include "features/practice/presentation/screens/practice_training.h"

namespace vantelo {

QCoro::Task<void> PracticeScreen::_togglePlay() {
  QPointer<PracticeScreen> self(this);
  if (!_primary) co_return;
  const bool playing = _primary->isPlaying();
  // Playing, or a transport change in flight: the press stops.
  if (playing || _transportBusy || _loopReturning) {
    _suspendBeatCues();
    if (_trainingPart) _trainingPart->disarm();
  }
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
    co_await _coordinator.setPlaying(_ghost, mode(), false, _primary.get(), _secondary);
    if (self) bumpUiTick();
    co_return;
  }
  // The start overtakes every earlier request and loop return.
  const int token = ++_playToken;
  ++_loopToken;
  if (playing) _loopArmed = false;
  // The press during a training advance ends the run.
  if (recordingActive()) co_return;
  if (_trainingPart && _trainingPart->advancing()) {
    _cancelTraining();
    co_return;
  }
  // A second press during the countdown cancels it.
  if (_prepRemaining >= 1) {
    _cancelPreparation();
    co_return;
  }
  // The preparation countdown before a start.
  const int preparation = _pack ? _pack->preparationSeconds : 0;
  if (!playing && preparation > 0) {
    const int prep = ++_prepToken;
    for (int n = preparation; n >= 1; --n) {
      _prepRemaining = n;
      bumpUiTick();
      co_await QCoro::sleepFor(std::chrono::seconds(1));
      if (!self || _prepToken != prep) co_return;  // cancelled, or the screen closed
    }
    _prepRemaining = 0;
  }
  // The start is in flight.
  _transportBusy = true;
  bumpUiTick();
  // Start both players together.
  try {
    SetPlayingOptions options{comparisonMapping(), ghostMapping(), tokenCheck(token)};
    co_await _coordinator.setPlaying(ghostIfOn(), mode(), !playing, _primary.get(), _secondary, options);
  } catch (...) {
    // Only a failure of the current request is reported.
    logCaught(lcPractice, "starting or pausing playback");
    if (self && _playToken == token) {
      runDetached(_pausePlayers());
      _flashAb(QString::fromUtf8("播放未能启动，录像已保留。请重试"));
      showSnackBar(this, QString::fromUtf8("播放未能启动，录像已保留。请重试"), 4000);
    }
  }
  if (!self) co_return;  // the screen closed while starting
  // The start is over.
  if (_playToken == token) _transportBusy = false;
  bumpUiTick();
}

QCoro::Task<void> PracticeScreen::_pausePlayers() {
  _suspendBeatCues();
  if (_trainingPart) _trainingPart->disarm();
  if (!_primary) co_return;
  co_await _coordinator.setPlaying(_ghost, mode(), false, _primary.get(), _secondary);
}

QCoro::Task<void> PracticeScreen::_resumePlayers(int token) {
  QPointer<PracticeScreen> self(this);
  if (!_primary) co_return;
  try {
    SetPlayingOptions options{comparisonMapping(), ghostMapping(), tokenCheck(token)};
    co_await _coordinator.setPlaying(ghostIfOn(), mode(), true, _primary.get(), _secondary, options);
  } catch (...) {
    logCaught(lcPractice, "aligning the pictures");
    if (self && _playToken == token) {
      runDetached(pauseThenNotice(self, QString::fromUtf8("画面未能完成对齐，请重试")));
    }
  }
}

QCoro::Task<void> PracticeScreen::pauseThenNotice(QPointer<PracticeScreen> self, QString notice) {
  try {
    co_await self->_pausePlayers();
  } catch (...) {
    logCaught(lcPractice, "pausing before a notice");
  }
  if (self) self->_flashAb(notice);
}

QCoro::Task<void> PracticeScreen::_stepFrame(int direction) {
  QPointer<PracticeScreen> self(this);
  if (recordingActive() || !_primary) co_return;
  const auto target = frameStepTarget(_primary->position(), _primary->duration(), direction, _primary->frameRate());
  // Only the primary moves; followers catch up through their soft sync.
  co_await _primary->pause();
  if (!self) co_return;
  co_await _primary->seek(target);
  if (!self) co_return;
  bumpUiTick();
}

QCoro::Task<void> PracticeScreen::_seekReference(qint64 positionMs) {
  _beginScrub();
  _previewScrub(positionMs);
  co_await _endScrub(positionMs);
}

}  // namespace vantelo
