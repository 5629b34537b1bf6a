/*
 * Sets the speed of the primary and its followers through one coordinator call and turns the
 * control's presses into such calls. Presses pass through applyPercent, which limits the percent
 * and holds the busy flag around setSpeed; setSpeed itself works under a transport token and
 * stores the progress afterwards. The part can be destroyed while a coroutine is suspended, so a
 * QPointer is checked before members are touched again.
 */
#include "features/practice/presentation/controller/practice_speed.h"

#include <algorithm>
#include <cmath>

#include "core/ports/media_player_controller.h"
#include "features/practice/presentation/controller/practice_state.h"

namespace vantelo {

namespace {
const char* const kSpeedFailed = "速度切换未能完成，请重试";
}  // namespace

PracticeSpeed::PracticeSpeed(PracticeWorkspace& workspace, QObject* parent) : PracticePart(workspace, parent) {}

double PracticeSpeed::currentSpeed() const {
  MediaPlayerController* primary = workspace().primary();
  return primary ? primary->speed() : workspace().session().speed;
}

// Rounds because binary fractions fall short: 1.15 * 100.0 gives 114.999…, which a plain cast
// would show as 114.
int PracticeSpeed::percent() const { return int(std::lround(currentSpeed() * 100.0)); }

bool PracticeSpeed::controlEnabled() const {
  return !_busy && !workspace().recordingActive() && !workspace().transportBusy();
}

QCoro::Task<void> PracticeSpeed::setSpeed(double speed, bool keepTraining) {
  QPointer<PracticeSpeed> self(this);
  PracticeWorkspace& ws = workspace();
  // Comes before the guard below, so training ends even when recording or a missing primary stops
  // the change.
  if (!keepTraining) ws.cancelTraining();
  MediaPlayerController* primary = ws.primary();
  if (ws.recordingActive() || !primary) co_return;
  const int token = ws.beginTransportRequest();
  // Followers play takes recorded at their own reference speed.
  const PracticeFollowers followers = ws.followers();
  // The failure is carried out of the handler in a flag because co_await is not allowed inside a
  // catch block.
  bool failed = false;
  try {
    QCoro::Task<void> change = ws.coordinator().setSpeed(followers.ghost, primary, followers.secondary,
                                                         followerRate(speed, followers.secondaryReferenceSpeed),
                                                         followerRate(speed, followers.ghostReferenceSpeed), speed);
    co_await std::move(change);
  } catch (...) {
    failed = true;
  }
  if (!self) co_return;  // the workspace closed while the rates changed
  // When a newer request has taken over, the failure stays silent and the players are not paused
  // under it.
  if (failed && ws.transportRequestCurrent(token)) {
    std::exception_ptr pauseFailure;
    try {
      QCoro::Task<void> pause = ws.pausePlayers();
      co_await std::move(pause);
    } catch (...) {
      pauseFailure = std::current_exception();
    }
    if (!self) co_return;
    if (pauseFailure) {
      // The rethrow skips the normal end below, so the token is released here first; applyPercent
      // turns the exception into a snack.
      ws.endTransportRequest(token);
      std::rethrow_exception(pauseFailure);
    }
    ws.flash(QString::fromUtf8(kSpeedFailed));
  }
  ws.endTransportRequest(token);
  QCoro::Task<void> persist = ws.persistProgress();
  co_await std::move(persist);
}

QCoro::Task<void> PracticeSpeed::applyPercent(int percentValue) {
  if (!controlEnabled()) co_return;
  // A step up from 123 asks for 128 and becomes 125; another asks for 130, becomes 125 again and
  // ends at the comparison below.
  const int clamped = std::clamp(percentValue, kMinPercent, kMaxPercent);
  const double next = clamped / 100.0;
  if (std::abs(next - currentSpeed()) < 0.0001) co_return;
  QPointer<PracticeSpeed> self(this);
  // Disables the control through controlEnabled, so further presses are dropped until setSpeed,
  // including its progress write, has finished.
  _busy = true;
  workspace().requestRepaint();
  bool failed = false;
  try {
    QCoro::Task<void> change = setSpeed(next);
    co_await std::move(change);
  } catch (...) {
    failed = true;
  }
  if (!self) co_return;  // the workspace closed meanwhile
  if (failed) workspace().snack(QString::fromUtf8(kSpeedFailed));
  _busy = false;
  workspace().requestRepaint();
}

QCoro::Task<void> PracticeSpeed::step(int direction) {
  QCoro::Task<void> apply = applyPercent(percent() + (direction < 0 ? -kStepPercent : kStepPercent));
  co_await std::move(apply);
}

QCoro::Task<void> PracticeSpeed::normalSpeed() {
  QCoro::Task<void> apply = applyPercent(100);
  co_await std::move(apply);
}

void PracticeSpeed::describe(PracticeState& state) const {
  PracticeSpeedState& s = state.speed;
  s.speed = currentSpeed();
  s.percent = percent();
  s.busy = _busy;
  s.enabled = controlEnabled();
  s.canSlowDown = s.enabled && s.percent > kMinPercent;
  s.canSpeedUp = s.enabled && s.percent < kMaxPercent;
}

}  // namespace vantelo
