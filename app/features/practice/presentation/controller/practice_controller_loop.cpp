// Loops and scrubbing: the primary tick, the return to A, marks A and B, the loop range sheet and
// the begin/preview/end steps of both sliders.

#include <QDebug>
#include <algorithm>
#include <cmath>

#include "core/errors.h"
#include "core/ports/media_player_controller.h"
#include "features/practice/presentation/controller/practice_clock.h"
#include "features/practice/presentation/controller/practice_controller.h"
#include "features/practice/presentation/controller/practice_slots.h"
#include "core/async/run_detached.h"
#include "core/logging.h"
#include "features/practice/presentation/screens/practice_format.h"
#include "features/practice/presentation/screens/practice_messages.h"
#include "features/practice/presentation/widgets/loop_range_sheet.h"

namespace vantelo {

namespace {
constexpr qint64 kUiTickMicros = 250'000;
constexpr qint64 kArmedMarginMs = 500;
// A B this close to the video's end is left to the tick's return: the player stops at the end
// by itself there.
constexpr qint64 kSeamlessEndMarginMs = 100;
}  // namespace

void PracticeController::_onPrimaryTick() {
  if (!mounted() || !_primary) return;
  // A player that fails after it opened (its tick carries the error) shows the error page, as a
  // failed open does, instead of a practice layout over a dead picture.
  bool partOpens = false;
  for (const auto& part : parts()) partOpens = partOpens || part->opensReference();
  if (_ready && !_openError && !partOpens) {
    if (const std::optional<QString> failure = _primary->lastError()) {
      qCWarning(lcPractice).noquote() << "The practice video's player failed:" << *failure;
      _openError = QString::fromUtf8(kPlayerCannotOpenFile);
      rebuild();
      return;
    }
  }
  // Silent: the tick repaints through the counters below, never the whole screen.
  const qint64 positionMs = primaryPositionMs();
  _vm.updatePlayback(positionMs, _primary->speed());
  // The parts follow the tick (the training runner ends its steps here).
  for (const auto& part : parts()) part->primaryTicked();
  const auto range = activeLoopRange();
  const auto duration = _primary->duration();
  const bool playing = _primary->isPlaying();
  const bool atEnd = duration.count() >= 1 && _primary->position() >= duration;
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
  bool held = false;
  for (const auto& part : parts()) held = held || part->holdsLoop();
  _syncSeamlessLoop(playing && !held ? range : std::nullopt);
  if (auto target = held ? std::nullopt : _vm.loopSeekTarget(_loopWrapPositionMs(positionMs, range), mayWrap);
      target && !_loopReturning) {
    runDetached(_returnToLoopStart(*target), lcPractice, "return to the loop start");
  }
  // Throttled repaint of the transport areas, with the progress write.
  const std::pair<bool, bool> status{_primary->isPlaying(), _transportBusy || _loopReturning};
  const qint64 now = _clock.steadyMicros();
  if (!_lastPlaybackStatus || status != *_lastPlaybackStatus || !_lastUiTickAt ||
      now - *_lastUiTickAt >= kUiTickMicros) {
    _lastUiTickAt = now;
    bumpUiTick();
    schedulePersist();
  }
  _lastPlaybackStatus = status;
}

qint64 PracticeController::_loopWrapPositionMs(qint64 positionMs, const std::optional<LoopRange>& range) const {
  // The tick's return starts on the loop's last frame, as a player keeping the loop by itself
  // does: the pause and the exact seek to A then overlap that frame's showing instead of starting
  // once B is on screen (the position names the frame shown). Not while the player keeps the
  // loop (its own return would race this one), not for a loop of a couple of frames (it would
  // turn back at A again at once), and not without a known frame rate.
  if (!range || _seamlessLoop || !_primary || !_primary->isPlaying()) return positionMs;
  const double fps = _primary->frameRate().value_or(0.0);
  if (!(fps > 0)) return positionMs;
  const double frameMs = 1000.0 / fps;
  if (double(range->endMs - range->startMs) <= 2 * frameMs || positionMs <= range->startMs) return positionMs;
  // The frame shown is the last one when the next one would start at B or later (one
  // millisecond for the position's rounding to whole milliseconds).
  return double(positionMs) + frameMs + 1 >= double(range->endMs) ? range->endMs : positionMs;
}

void PracticeController::_syncSeamlessLoop(std::optional<LoopRange> range) {
  // A primary playing alone returns at B by itself, without the pause, seek and start below
  // (each a round trip with the player). With followers the tick's return stays: they are
  // positioned through their mappings when the players start again.
  const PracticeFollowers f = followers();
  std::optional<SeamlessLoop> wanted;
  if (range && !f.secondary && !f.ghost && _primary->keepsSeamlessLoops() && range->endMs > range->startMs &&
      range->endMs + kSeamlessEndMarginMs < primaryDurationMs()) {
    wanted = SeamlessLoop{std::chrono::milliseconds(range->startMs), std::chrono::milliseconds(range->endMs)};
  }
  // A part that counts in before every pass (the beats part's count-in) needs the tick's return,
  // which runs the count-in between B and A.
  for (const auto& part : parts()) {
    if (wanted && part->leadInBeat(true)) wanted.reset();
  }
  if (wanted == _seamlessLoop) return;
  _seamlessLoop = wanted;
  // Should the player refuse, the tick's return below still brings it back from B.
  runDetached(_primary->setSeamlessLoop(wanted), lcPractice, "hand the loop to the player");
}

QCoro::Task<void> PracticeController::_returnToLoopStart(qint64 targetMs) {
  QPointer<PracticeController> self(this);
  interruptPlayback();
  _loopReturning = true;
  const int token = ++_loopToken;
  const auto range = activeLoopRange();
  auto stillValid = [self, token, range] {
    return self && self->mounted() && self->_loopToken == token && self->activeLoopRange() == range;
  };
  try {
    const PracticeFollowers f = followers();
    QCoro::Task<void> pause = _coordinator.setPlaying(f.ghost, mode(), false, _primary.get(), f.secondary);
    co_await std::move(pause);
    // Only the primary seeks here; followers are positioned by the start through their mappings.
    if (stillValid()) {
      QCoro::Task<void> seek = _primary->seek(std::chrono::milliseconds(targetMs));
      co_await std::move(seek);
      bool counted = true;
      if (stillValid()) {
        QCoro::Task<bool> lead = _runLeadIns(true, stillValid);
        counted = co_await std::move(lead);
      }
      if (counted && stillValid()) {
        const PracticeFollowers now = followers();
        SetPlayingOptions options{now.secondaryPosition, now.ghostPosition, stillValid};
        QCoro::Task<void> start = _coordinator.setPlaying(now.ghost, mode(), true, _primary.get(), now.secondary,
                                                          options);
        co_await std::move(start);
      }
    }
  } catch (...) {
    if (!self) co_return;  // the workspace closed during the return
    if (_loopToken != token) {
      _loopReturning = false;
      co_return;
    }
    runDetached(loopReturnFailed(self), lcPractice, "stop after a failed loop return");
    co_return;
  }
  if (self) _loopReturning = false;
}

QCoro::Task<void> PracticeController::loopReturnFailed(QPointer<PracticeController> self) {
  std::exception_ptr pauseFailure;
  try {
    const PracticeFollowers f = self->followers();
    QCoro::Task<void> pause = self->_coordinator.setPlaying(f.ghost, self->mode(), false, self->_primary.get(),
                                                            f.secondary);
    co_await std::move(pause);
  } catch (...) {
    pauseFailure = std::current_exception();
  }
  if (!self) co_return;  // closed while pausing
  self->_loopReturning = false;
  if (pauseFailure) co_return;
  self->_loopArmed = false;
  self->flash(QString::fromUtf8("循环回跳失败，请重新播放"));
}

QCoro::Task<void> PracticeController::markA() {
  cancelTraining();
  cancelPreparation();
  if (recordingActive()) co_return;
  const qint64 pos = std::max<qint64>(0, primaryPositionMs());
  _vm.markStart(pos);
  rebuild();
  flash(QString::fromUtf8("已设 A ") + formatClock(pos));
  co_await updateActiveSlotBounds(false);
}

QCoro::Task<void> PracticeController::markB() {
  cancelTraining();
  cancelPreparation();
  if (recordingActive()) co_return;
  const qint64 pos = primaryPositionMs();
  const auto a = session().startMs;
  if (!a) {
    flash(QString::fromUtf8("请先打 A 点"));
    co_return;
  }
  if (*a < pos) {
    _vm.markEnd(pos);
    rebuild();
    flash(QString::fromUtf8("循环 ") + formatClock(*a) + QString::fromUtf8(" – ") + formatClock(pos) +
          QString::fromUtf8(" · 可拖「循环内」条"));
    co_await updateActiveSlotBounds(false);
    co_return;
  }
  flash(QString::fromUtf8("B 须晚于 A（当前 A ") + formatClock(*a) + QString::fromUtf8("）"));
}

QCoro::Task<void> PracticeController::clearAb() {
  if (recordingActive()) co_return;
  _vm.clearLoop();
  rebuild();
  flash(QString::fromUtf8("已清除 A/B"));
  co_await updateActiveSlotBounds(true);
}

QCoro::Task<void> PracticeController::updateActiveSlotBounds(bool clear) {
  // The active slot takes the new marks (or loses them) in the stored pack.
  QCoro::Task<void> update = _slotsPart->updateActiveSlotBounds(clear);
  co_await std::move(update);
}

QCoro::Task<void> PracticeController::editLoopRange() {
  QPointer<PracticeController> self(this);
  cancelTraining();
  if (recordingActive()) co_return;
  cancelPreparation();
  const qint64 dur = primaryDurationMs();
  if (dur <= 0) co_return;
  const qint64 pos = std::clamp<qint64>(primaryPositionMs(), 0, dur);
  const LoopRangeProposal proposal = proposeLoopRange(dur, pos, session().startMs, session().endMs);
  if (!_dialogParent) co_return;
  QCoro::Task<std::optional<LoopRange>> sheet = showLoopRangeSheet(_dialogParent.data(), dur, proposal.startMs,
                                                                   proposal.endMs, pos);
  const std::optional<LoopRange> answer = co_await std::move(sheet);
  if (!self || !answer) co_return;  // cancelled, or the workspace closed while the sheet was open
  if (answer->startMs < 0) {
    co_await clearAb();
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
  co_await persistProgress();
}

void PracticeController::beginScrub() {
  if (recordingActive() || !_primary) return;
  // A drag during a drag keeps the earlier resume decision.
  if (_primary->isPlaying()) {
    _resumeAfterScrub = true;
  } else if (!_scrubPreview) {
    _resumeAfterScrub = false;
  }
  _scrubToken = ++_playToken;
  ++_loopToken;
  _loopArmed = false;
  _transportBusy = true;
  _scrubPreview = primaryPositionMs();
  // Started here, awaited by the end of the drag.
  _scrubPause.emplace(pausePlayers());
}

void PracticeController::previewScrub(qint64 positionMs) {
  if (recordingActive()) return;
  _scrubPreview = positionMs;
  bumpUiTick();
}

QCoro::Task<void> PracticeController::endScrub(qint64 positionMs) {
  if (recordingActive() || !_primary) co_return;
  QPointer<PracticeController> self(this);
  const bool resume = _resumeAfterScrub;
  const int token = _scrubToken;
  bool failed = false;
  try {
    if (_scrubPause) {
      QCoro::Task<void> pause = std::move(*_scrubPause);
      _scrubPause.reset();
      co_await std::move(pause);
    }
    if (!self || _playToken != token) co_return;  // a newer request took over during the drag
    co_await _primary->seek(std::chrono::milliseconds(std::max<qint64>(0, positionMs)));
    if (!self || _playToken != token) co_return;
    if (resume) {
      co_await _resumePlayers(token);
    } else if (const PracticeFollowers f = followers(); f.secondary && mode() == PracticeMode::compare) {
      // Paused: the compare partner shows the moment the drag ended on, when its video has it.
      const std::chrono::microseconds at = std::chrono::milliseconds(std::max<qint64>(0, positionMs));
      const auto to = f.secondaryPosition ? f.secondaryPosition(at).value_or(at) : at;
      if (to >= std::chrono::microseconds{0} && to <= f.secondary->duration()) co_await f.secondary->seek(to);
    }
  } catch (...) {
    failed = true;
  }
  if (failed) {
    if (!self || _playToken != token) co_return;
    std::exception_ptr pauseFailure;
    try {
      co_await pausePlayers();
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
    flash(QString::fromUtf8("定位失败，请重试"));
  }
  if (!self || _playToken != token) co_return;
  _scrubPreview.reset();
  _transportBusy = false;
  bumpUiTick();
}

}  // namespace vantelo
