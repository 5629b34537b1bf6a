// Loops and scrubbing: the primary tick, the return to A, marks A and B, the loop range sheet and
// the begin/preview/end steps of both sliders.

#include <QDebug>
#include <algorithm>

#include "core/errors.h"
#include "core/logging.h"
#include "core/ports/media_player_controller.h"
#include "core/time/clock.h"
#include "features/practice/presentation/screens/practice_format.h"
#include "features/practice/presentation/screens/practice_messages.h"
#include "features/practice/presentation/screens/practice_screen.h"
#include "features/practice/presentation/screens/practice_slots.h"
#include "features/practice/presentation/screens/practice_training.h"
#include "features/practice/presentation/widgets/loop_range_sheet.h"

namespace vantelo {

namespace {
constexpr qint64 kUiTickMicros = 250'000;
constexpr qint64 kArmedMarginMs = 500;
}  // namespace

void PracticeScreen::_onPrimaryTick() {
  // Nothing to do before the screen shows a player.
  if (!mounted() || !_primary) return;
  // A player that fails after it opened (its tick carries the error) shows the error page, as a
  // failed open does, instead of a practice layout over a dead picture.
  if (_ready && !_openError) {
    if (const std::optional<QString> failure = _primary->lastError()) {
      qCWarning(lcPractice).noquote() << QStringLiteral("The practice video's player failed:") << *failure;
      _openError = QString::fromUtf8(kPlayerCannotOpenFile);
      rebuild();
      return;
    }
  }
  // Silent: the tick repaints through the counters below, never the whole screen.
  const qint64 positionMs = primaryPositionMs();
  _vm.updatePlayback(positionMs, _primary->speed());
  // (follow auto-finish) belongs to a later mode.
  // The training run watches the same tick.
  if (_trainingPart) _trainingPart->_trainingTick();
  // The range that loops now, if any.
  const auto range = activeLoopRange();
  // Where playback stands.
  const auto duration = _primary->duration();
  const bool playing = _primary->isPlaying();
  const bool atEnd = duration.count() >= 1 && _primary->position() >= duration;
  // Arm the loop while playing inside it; return to its start once B is passed.
  if (!range) {
    _loopArmed = false;
  } else if (playing) {
    _loopArmed = true;
  } else if (!_loopReturning && primaryDurationMs() - positionMs > kArmedMarginMs) {
    _loopArmed = false;
  }
  // The loop wraps only at B; a paused player never wraps unless it stopped by itself at the
  // media end while loop playback ran (B at the end of the video).
  const bool mayWrap = playing ? true : (atEnd ? _loopArmed : false);
  // While a training run is in progress there is no target: step ends are the run's business.
  const bool trainingRuns = _trainingPart && _trainingPart->running();
  if (auto target = trainingRuns ? std::nullopt : _vm.loopSeekTarget(positionMs, mayWrap); target && !_loopReturning) {
    runDetached(_returnToLoopStart(*target));
  }
  // (soft sync of followers, live count) belong to later modes.
  // Throttled repaint of the transport areas, with the progress write.
  const std::pair<bool, bool> status{_primary->isPlaying(), _transportBusy || _loopReturning};
  const qint64 now = steadyMicros();
  if (!_lastPlaybackStatus || status != *_lastPlaybackStatus || !_lastUiTickAt ||
      now - *_lastUiTickAt >= kUiTickMicros) {
    _lastUiTickAt = now;
    bumpUiTick();
    _schedulePersist();
  }
  _lastPlaybackStatus = status;
}

QCoro::Task<void> PracticeScreen::_returnToLoopStart(qint64 targetMs) {
  QPointer<PracticeScreen> self(this);
  // The return takes over: beat cues pause and a new loop token starts.
  _suspendBeatCues();
  _loopReturning = true;
  const int token = ++_loopToken;
  const auto range = activeLoopRange();
  auto stillValid = [self, token, range] {
    return self && self->mounted() && self->_loopToken == token && self->activeLoopRange() == range;
  };
  try {
    // Pause, seek back to A and play again, each step checked against the token.
    co_await _coordinator.setPlaying(_ghost, mode(), false, _primary.get(), _secondary);
    // Only the primary seeks here: followers are not part of the solo workspace yet.
    if (stillValid()) {
      co_await _primary->seek(std::chrono::milliseconds(targetMs));
      if (stillValid()) {
        // Play on from A.
        SetPlayingOptions options{comparisonMapping(), ghostMapping(), stillValid};
        co_await _coordinator.setPlaying(ghostIfOn(), mode(), true, _primary.get(), _secondary, options);
      }
    }
  } catch (...) {
    logCaught(lcPractice, "returning to the loop start");
    if (!self) co_return;  // the screen closed during the return
    if (_loopToken != token) {
      _loopReturning = false;
      co_return;
    }
    runDetached(loopReturnFailed(self));
    co_return;
  }
  // The return is over, whatever happened.
  if (self) _loopReturning = false;
}

QCoro::Task<void> PracticeScreen::loopReturnFailed(QPointer<PracticeScreen> self) {
  std::exception_ptr pauseFailure;
  try {
    co_await self->_coordinator.setPlaying(self->_ghost, self->mode(), false, self->_primary.get(), self->_secondary);
  } catch (...) {
    pauseFailure = std::current_exception();
  }
  if (!self) co_return;  // closed while pausing
  self->_loopReturning = false;
  if (pauseFailure) co_return;
  self->_loopArmed = false;
  self->_flashAb(QString::fromUtf8("循环回跳失败，请重新播放"));
}

QCoro::Task<void> PracticeScreen::_markA() {
  _cancelTraining();
  _cancelPreparation();
  if (recordingActive()) co_return;
  const qint64 pos = std::max<qint64>(0, primaryPositionMs());
  _vm.markStart(pos);
  rebuild();
  _flashAb(QString::fromUtf8("已设 A ") + formatClock(pos));
  co_await updateActiveSlotBounds(false);
}

QCoro::Task<void> PracticeScreen::_markB() {
  _cancelTraining();
  _cancelPreparation();
  if (recordingActive()) co_return;
  const qint64 pos = primaryPositionMs();
  const auto a = session().startMs;
  if (!a) {
    _flashAb(QString::fromUtf8("请先打 A 点"));
    co_return;
  }
  if (*a < pos) {
    _vm.markEnd(pos);
    rebuild();
    _flashAb(QString::fromUtf8("循环 ") + formatClock(*a) + QString::fromUtf8(" – ") + formatClock(pos) +
             QString::fromUtf8(" · 可拖「循环内」条"));
    co_await updateActiveSlotBounds(false);
    co_return;
  }
  _flashAb(QString::fromUtf8("B 须晚于 A（当前 A ") + formatClock(*a) + QString::fromUtf8("）"));
}

QCoro::Task<void> PracticeScreen::_clearAb() {
  if (recordingActive()) co_return;
  _vm.clearLoop();
  rebuild();
  _flashAb(QString::fromUtf8("已清除 A/B"));
  co_await updateActiveSlotBounds(true);
}

QCoro::Task<void> PracticeScreen::updateActiveSlotBounds(bool clear) {
  // The active slot takes the new marks (or loses them) in the stored pack.
  if (_slotsPart) {
    co_await _slotsPart->_updateActiveSlotBounds(clear);
    co_return;
  }
  const auto slotId = session().slotId;
  if (!slotId || !_pack || !_services.upsertPack) co_return;
  QPointer<PracticeScreen> self(this);
  DancePack base = _services.packById ? _services.packById(_pack->id).value_or(*_pack) : *_pack;
  QList<PracticeSlot> slotsCopy = base.slotList;
  bool found = false;
  for (auto& slot : slotsCopy) {
    if (slot.id != *slotId) continue;
    found = true;
    const auto a = clear ? std::nullopt : session().startMs;
    const auto b = clear ? std::nullopt : session().endMs;
    slot = slot.copyWith({.aMs = a, .bMs = b, .clearA = !a.has_value(), .clearB = !b.has_value()});
  }
  if (!found) co_return;
  DancePack next = base.copyWith({.slotList = slotsCopy});
  try {
    co_await _services.upsertPack(next);
  } catch (...) {
    if (self) _flashAb(QString::fromUtf8("练习段未保存：") + errorText(std::current_exception()));
    co_return;
  }
  if (self) _pack = next;
}

QCoro::Task<void> PracticeScreen::_editLoopRange() {
  QPointer<PracticeScreen> self(this);
  // Marking A/B ends the training run and the countdown; not while recording.
  _cancelTraining();
  if (recordingActive()) co_return;
  _cancelPreparation();
  // Nothing to mark before the video has a duration.
  const qint64 dur = primaryDurationMs();
  if (dur <= 0) co_return;
  // The sheet proposes a range around the current position.
  const qint64 pos = std::clamp<qint64>(primaryPositionMs(), 0, dur);
  const LoopRangeProposal proposal = proposeLoopRange(dur, pos, session().startMs, session().endMs);
  // The sheet answers a range, a clear, or nothing.
  const std::optional<LoopRange> answer = co_await showLoopRangeSheet(this, dur, proposal.startMs, proposal.endMs, pos);
  // Apply the answer.
  if (!self || !answer) co_return;  // cancelled, or the screen closed while the sheet was open
  if (answer->startMs < 0) {
    co_await _clearAb();
    co_return;
  }
  try {
    _vm.markStart(answer->startMs);
    _vm.markEnd(answer->endMs);
  } catch (const ArgumentError&) {
    // The sheet's checks keep this from happening; nothing changes when it does.
    co_return;
  }
  rebuild();
  co_await updateActiveSlotBounds(false);
  if (!self) co_return;
  co_await _persistProgress();
}

void PracticeScreen::_beginScrub() {
  if (recordingActive() || !_primary) return;
  // A drag during a drag keeps the earlier resume decision.
  if (_primary->isPlaying()) {
    _resumeAfterScrub = true;
  } else if (!_scrubPreview) {
    _resumeAfterScrub = false;
  }
  // The drag overtakes every start and loop return.
  _scrubToken = ++_playToken;
  ++_loopToken;
  _loopArmed = false;
  _transportBusy = true;
  // The picture follows the drag; the players pause meanwhile.
  _scrubPreview = primaryPositionMs();
  // Started here, awaited by the end of the drag.
  _scrubPause.emplace(_pausePlayers());
}

void PracticeScreen::_previewScrub(qint64 positionMs) {
  if (recordingActive()) return;
  _scrubPreview = positionMs;
  bumpUiTick();
}

QCoro::Task<void> PracticeScreen::_endScrub(qint64 positionMs) {
  if (recordingActive() || !_primary) co_return;
  QPointer<PracticeScreen> self(this);
  // The drag ends: whether playback resumes was decided when it began.
  const bool resume = _resumeAfterScrub;
  const int token = _scrubToken;
  bool failed = false;
  try {
    // Wait for the pause started with the drag.
    if (_scrubPause) {
      QCoro::Task<void> pause = std::move(*_scrubPause);
      _scrubPause.reset();
      co_await std::move(pause);
    }
    if (!self || _playToken != token) co_return;  // a newer request took over during the drag
    // Seek to where the drag ended, then resume when it was playing.
    co_await _primary->seek(std::chrono::milliseconds(std::max<qint64>(0, positionMs)));
    if (!self || _playToken != token) co_return;
    // Without followers there is no partner to position when not resuming.
    if (resume) co_await _resumePlayers(token);
  } catch (...) {
    logCaught(lcPractice, "seeking");
    failed = true;
  }
  if (failed) {
    // A failed seek or resume leaves both players paused.
    if (!self || _playToken != token) co_return;
    std::exception_ptr pauseFailure;
    try {
      co_await _pausePlayers();
    } catch (...) {
      pauseFailure = std::current_exception();
    }
    if (!self) co_return;
    if (pauseFailure) {
      if (_playToken == token) {
        _scrubPreview.reset();
        _transportBusy = false;
        bumpUiTick();
      }
      std::rethrow_exception(pauseFailure);
    }
    _flashAb(QString::fromUtf8("定位失败，请重试"));
  }
  // The drag is over.
  if (!self || _playToken != token) co_return;
  _scrubPreview.reset();
  _transportBusy = false;
  bumpUiTick();
}

}  // namespace vantelo
