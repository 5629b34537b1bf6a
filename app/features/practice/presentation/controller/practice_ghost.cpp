/*
 * Plays a recorded take in a second player that is held at the place in the take matching the
 * primary player's position. toggleGhost finds the take, opens and positions a player for it, and
 * installs that player in _ghost only once it is ready; switchOff hands it to a detached release.
 * While it runs, softSyncGhost corrects drift by seeks or small rate changes, and
 * observeGhostFrame adds measurements for the latter. _ghostTake and _ghostOffsetSec form the
 * shared mapping, and a changed _epoch tells a suspended coroutine that its ghost has since been
 * switched off.
 */
#include "features/practice/presentation/controller/practice_ghost.h"

#include <QFileInfo>
#include <algorithm>

#include "core/async/run_detached.h"
#include "core/errors.h"
#include "core/logging.h"
#include "core/ports/media_player_controller.h"
#include "features/practice/presentation/controller/compare_rules.h"
#include "features/practice/presentation/controller/practice_clock.h"
#include "features/practice/presentation/controller/practice_state.h"
#include "features/practice/presentation/controller/take_compare_rules.h"
#include "features/recording/domain/take_repository.h"

namespace vantelo {

using std::chrono::milliseconds;

namespace {

const char* const kNeedsRecording = "Ghost 需要先有一条跟拍录像（跟拍 → 录制）";
constexpr milliseconds kCalibrationDelay{400};

// Truncates towards zero: 1999 µs gives 1 ms.
qint64 millis(std::chrono::microseconds t) { return std::chrono::duration_cast<milliseconds>(t).count(); }

// The coroutine frame owns the player until its asynchronous release has ended, so callers can let
// go of it at once. A failed release is logged and the player is still deleted.
QCoro::Task<void> releaseLater(std::unique_ptr<MediaPlayerController> player) {
  try {
    co_await player->release();
  } catch (...) {
    logCaught(lcPractice, "releasing the ghost player");
  }
  // This is unique_ptr's release, which only gives up ownership. deleteLater then deletes the
  // player from the event loop, not inside a call that may still come from the player itself.
  player.release()->deleteLater();
}

}  // namespace

PracticeGhost::PracticeGhost(PracticeWorkspace& workspace, QObject* parent) : PracticePart(workspace, parent) {}

PracticeGhost::~PracticeGhost() {
  ++_epoch;
  if (_ghost) releaseLater(std::move(_ghost));
}

// The result can lie outside the clip: toggleGhost and setGhostOffset clamp it before they seek,
// and a negative value leaves a newly opened ghost paused.
qint64 PracticeGhost::ghostPosition(qint64 referenceMs) const {
  return followerPositionMs(_ghostTake, _ghostOffsetSec, referenceMs);
}

double PracticeGhost::ghostSpeed() const {
  MediaPlayerController* primary = workspace().primary();
  return followerSpeed(primary ? primary->speed() : workspace().session().speed, _ghostTake);
}

QCoro::Task<void> PracticeGhost::toggleGhost() {
  QPointer<PracticeGhost> self(this);
  PracticeWorkspace& ws = workspace();
  if (_ghost) {
    switchOff(true);
    ws.flash(QStringLiteral("Ghost 已关"));
    co_return;
  }
  // A toggle while a player is still being opened is dropped, not queued.
  if (_opening) co_return;
  QList<PracticeTake> takes;
  if (TakeRepository* repo = ws.takeRepository(); repo && ws.pack()) {
    try {
      QCoro::Task<QList<PracticeTake>> list = repo->listForPack(ws.pack()->id);
      takes = co_await std::move(list);
    } catch (...) {
      // The temporary take of the last recording still shows it.
      logCaught(lcPractice, "reading the takes for the ghost");
    }
    if (!self) co_return;
  }
  const std::optional<QString> lastFollow = ws.pack() ? ws.pack()->lastFollowRecordingPath : std::nullopt;
  const std::optional<PracticeTake> take = resolveGhostTake(lastFollow, ws.pack(), takes, _ghostOffsetSec,
                                                            DateTime::now());
  const QString path = take ? take->videoPath() : lastFollow.value_or(QString());
  if (!take || path.isEmpty() || !QFileInfo(path).isFile()) {
    ws.snack(QString::fromUtf8(kNeedsRecording));
    co_return;
  }
  MediaPlayerController* primary = ws.primary();
  std::unique_ptr<MediaPlayerController> adapter = ws.makeFollowerPlayer();
  if (!adapter || !primary) co_return;
  _opening = true;
  const int epoch = ++_epoch;
  std::exception_ptr failure;
  try {
    co_await adapter->open(path);
    if (!self) co_return;
    co_await adapter->setMuted(true);
    if (!self) co_return;
    // The take and offset are set before the player is installed, because ghostSpeed and
    // ghostPosition below read these members.
    _ghostTake = take;
    _ghostOffsetSec = clampCompareOffset(take->manualOffsetSec());
    co_await adapter->setSpeed(ghostSpeed());
    if (!self) co_return;
    // With a clip of 8000 ms, a mapped position of -300 seeks to 0 and one of 9500 seeks to 8000.
    const qint64 at = std::clamp<qint64>(ghostPosition(ws.primaryPositionMs()), 0,
                                         std::max<qint64>(0, millis(adapter->duration())));
    co_await adapter->seek(milliseconds(at));
    if (!self) co_return;
    // The position is mapped again, since the primary may have moved during the seek. Below 0 the
    // reference has not reached the take's start, so the ghost waits on its first frame.
    if (primary->isPlaying() && ghostPosition(ws.primaryPositionMs()) >= 0) {
      co_await adapter->play();
      if (!self) co_return;
    }
  } catch (...) {
    logCaught(lcPractice, "opening the ghost");
    failure = std::current_exception();
  }
  if (!self) {
    if (adapter) releaseLater(std::move(adapter));
    co_return;
  }
  _opening = false;
  // The epoch differs when switchOff ran during the opening, for instance because takeDeleted
  // matched the take set above. The new player is then dropped without a message; only a real
  // failure is shown.
  if (failure || epoch != _epoch) {
    releaseLater(std::move(adapter));
    _ghostTake.reset();
    if (failure) ws.snack(QStringLiteral("Ghost 无法打开：") + errorText(failure));
    co_return;
  }
  _ghost = std::move(adapter);
  // Measurements taken from an earlier ghost must not steer this one.
  _nudge.reset();
  connect(_ghost.get(), &MediaPlayerController::changed, this, &PracticeGhost::observeGhostFrame);
  ws.flash(QStringLiteral("实验叠影已开（难对齐属正常；对照请优先用「并排」）"));
  ws.requestRebuild();
}

void PracticeGhost::switchOff(bool writeCalibration) {
  // A QCoro task runs at once up to its first suspension, so the take and offset are copied before
  // _ghostTake is reset below. Moving this call after the reset would lose the last calibration.
  if (writeCalibration && _ghostTake)
    runDetached(persistGhostCalibration(), lcPractice, "the ghost's calibration on switching off");
  ++_epoch;
  // Outdates a calibrateLater that is still sleeping, so it wakes without writing.
  ++_calibrationToken;
  _calibrationPending = false;
  _ghostSyncing = false;
  if (_ghost) releaseLater(std::move(_ghost));
  _ghostTake.reset();
  workspace().requestRebuild();
}

QCoro::Task<void> PracticeGhost::setGhostOffset(double seconds) {
  QPointer<PracticeGhost> self(this);
  PracticeWorkspace& ws = workspace();
  _ghostOffsetSec = clampCompareOffset(seconds);
  if (_ghost) {
    // Set before the seek so that softSyncGhost reports a correction in progress and
    // observeGhostFrame ignores frames from the jump.
    _ghostSyncing = true;
    _ghostSyncAtMs = ws.clock().steadyMicros() / 1000;
    const qint64 at = std::clamp<qint64>(ghostPosition(ws.primaryPositionMs()), 0,
                                         std::max<qint64>(0, millis(_ghost->duration())));
    co_await seekGhost(at, _epoch);
    if (!self) co_return;
  }
  if (_ghostTake && !isEphemeralGhostTake(*_ghostTake)) {
    const int token = ++_calibrationToken;
    _calibrationPending = true;
    runDetached(calibrateLater(token), lcPractice, "the ghost's calibration");
  }
  // A repaint, not a rebuild: the offset bar being dragged must stay the same widget.
  ws.requestRepaint();
}

QCoro::Task<void> PracticeGhost::calibrateLater(int token) {
  QPointer<PracticeGhost> self(this);
  co_await workspace().clock().sleepFor(kCalibrationDelay);
  // Only the newest change writes. With changes at 0 and 250 ms, the first wakes at 400 with an
  // outdated token and ends, and the second writes at about 650.
  if (!self || token != _calibrationToken) co_return;
  co_await persistGhostCalibration();
}

QCoro::Task<void> PracticeGhost::persistGhostCalibration() {
  QPointer<PracticeGhost> self(this);
  _calibrationPending = false;
  TakeRepository* repo = workspace().takeRepository();
  // A temporary take stands for a recording without a stored take: nothing to write.
  if (!repo || !_ghostTake || isEphemeralGhostTake(*_ghostTake)) co_return;
  const PracticeTake changed = withManualOffset(*_ghostTake, _ghostOffsetSec);
  try {
    QCoro::Task<PracticeTake> update = repo->update(changed);
    const PracticeTake stored = co_await std::move(update);
    // During the write the ghost may have been switched off or given another take, so the answer
    // is adopted only for the same id. An offset moved meanwhile is not lost, as it lives in
    // _ghostOffsetSec.
    if (self && _ghostTake && _ghostTake->id() == stored.id()) _ghostTake = stored;
  } catch (...) {
    logCaught(lcPractice, "writing the ghost's calibration");
  }
}

QCoro::Task<void> PracticeGhost::seekGhost(qint64 targetMs, int epoch) {
  QPointer<PracticeGhost> self(this);
  try {
    co_await _ghost->seek(milliseconds(targetMs));
  } catch (...) {
    logCaught(lcPractice, "aligning the ghost");
  }
  // The flag is cleared after a failed seek too, or later corrections would see one still running.
  // A changed epoch means the flag no longer belongs to this seek's ghost.
  if (self && _epoch == epoch) _ghostSyncing = false;
}

void PracticeGhost::softSyncGhost() {
  PracticeWorkspace& ws = workspace();
  MediaPlayerController* primary = ws.primary();
  // During a coordinated transport change or a loop's return, positions jump for reasons other
  // than drift, so nothing is corrected and the measurements so far are discarded.
  if (ws.transportBusy() || ws.loopReturning() || !_ghost || !_ghost->isInitialized() || !primary) {
    _nudge.reset();
    return;
  }
  GhostSyncInput in;
  in.targetMs = ghostPosition(ws.primaryPositionMs());
  in.ghostPositionMs = millis(_ghost->position());
  in.ghostDurationMs = millis(_ghost->duration());
  in.primaryPlaying = primary->isPlaying();
  in.ghostPlaying = _ghost->isPlaying();
  in.correcting = _ghostSyncing;
  in.lastCorrectionAtMs = _ghostSyncAtMs;
  in.nowMs = ws.clock().steadyMicros() / 1000;
  const GhostSyncDecision decision = ghostSyncDecision(in);
  if (decision.pauseGhost) runDetached(_ghost->pause(), lcPractice, "pausing the ghost");
  if (decision.playGhost) runDetached(_ghost->play(), lcPractice, "starting the ghost");
  if (decision.correct) {
    _ghostSyncing = true;
    _ghostSyncAtMs = in.nowMs;
    runDetached(seekGhost(in.targetMs, _epoch), lcPractice, "correcting the ghost's drift");
  }
  // In step between the seek corrections: the rate takes a small drift away.
  const bool inStep = in.primaryPlaying && in.ghostPlaying && !in.correcting && !decision.correct &&
                      !decision.pauseGhost && in.targetMs >= 0 && in.targetMs <= in.ghostDurationMs;
  if (!inStep) {
    _nudge.reset();
    return;
  }
  // Positive means the ghost is ahead: at 5040 ms with a target of 5000 it observes +40.
  _nudge.observe(in.ghostPositionMs - in.targetMs, in.nowMs);
  // The nudge gets both the nominal rate and the player's present one; an empty answer leaves the
  // speed untouched.
  const std::optional<double> rate = _nudge.decide(ghostSpeed(), _ghost->speed(), in.nowMs);
  if (rate) runDetached(_ghost->setSpeed(*rate), lcPractice, "nudging the ghost's rate");
}

void PracticeGhost::observeGhostFrame() {
  // The ghost's own frames between the primary's ticks, for the rate nudge's measure.
  PracticeWorkspace& ws = workspace();
  MediaPlayerController* primary = ws.primary();
  // This slot only measures. Changing the rate stays with softSyncGhost, which also resets the
  // nudge when the two are out of step.
  if (_ghostSyncing || !_ghost || !primary || !primary->isPlaying() || !_ghost->isPlaying() || ws.transportBusy() ||
      ws.loopReturning())
    return;
  _nudge.observe(millis(_ghost->position()) - ghostPosition(ws.primaryPositionMs()), ws.clock().steadyMicros() / 1000);
}

void PracticeGhost::takeDeleted(const QString& takeId) {
  // The calibration is not written, because its take has just been deleted. _ghostTake is also set
  // during an opening, so this can cancel one.
  if (_ghostTake && _ghostTake->id() == takeId) switchOff(false);
}

void PracticeGhost::stopActivities() {
  // Leaving or the background: the ghost is released and its calibration written.
  if (_ghost) switchOff(true);
}

void PracticeGhost::addFollowers(PracticeFollowers& followers) const {
  if (!_ghost) return;
  followers.ghost = _ghost.get();
  // The mapping is copied with the current offset, so the function below does not depend on this
  // object and keeps that offset even if the bar is moved later.
  const PracticeTake take = _ghostTake ? withManualOffset(*_ghostTake, _ghostOffsetSec)
                                       : PracticeTake(PracticeTakeFields{.id = QStringLiteral("ghost"),
                                                                         .createdAt = DateTime::now(),
                                                                         .alignmentKnown = false,
                                                                         .manualOffsetSec = _ghostOffsetSec});
  followers.ghostPosition = [take](std::chrono::microseconds p) -> std::optional<std::chrono::microseconds> {
    return std::chrono::microseconds(take.mappedPositionUs(millis(p)));
  };
  followers.ghostReferenceSpeed = take.referenceSpeed();
}

void PracticeGhost::describe(PracticeState& state) const {
  PracticeGhostState& s = state.ghost;
  s.on = bool(_ghost);
  s.drawn = s.on && workspace().session().mode != PracticeMode::compare;
  s.player = _ghost.get();
  s.offsetSec = _ghostOffsetSec;
  s.label = QStringLiteral("实验叠影");
  if (_ghostTake && _ghostTake->referenceSpeed() != 1.0)
    s.label += QStringLiteral(" · ") + QString::number(_ghostTake->referenceSpeed()) + QStringLiteral("×");
}

}  // namespace vantelo
