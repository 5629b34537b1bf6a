// The count-ins of the parts before a start ("5, 6, 7, 8" of the beats part): each count on its
// beat of the steady clock, shown where the preparation countdown is shown and cancelled as it is.
//
// The clicks are handed to the output a little ahead of their beats with the exact delay to the
// beat, so they sound on the output's own clock and the timer's wake-up jitter does not reach
// them; the start of playback follows on the beat after "8".

#include <QScopeGuard>
#include <algorithm>

#include "features/practice/presentation/controller/practice_clock.h"
#include "features/practice/presentation/controller/practice_controller.h"

namespace vantelo {

namespace {
// How far ahead of its beat a click is handed over (and the first beat lies after the press).
constexpr qint64 kClickLeadMicros = 100'000;
}  // namespace

QCoro::Task<bool> PracticeController::_runLeadIns(bool loopPass, ContinuationCheck stillWanted) {
  QPointer<PracticeController> self(this);
  bool led = false;
  for (const auto& part : parts()) {
    const std::optional<std::chrono::microseconds> beat = part->leadInBeat(loopPass);
    if (!beat || beat->count() <= 0) continue;
    led = true;
    PracticePart* leading = part.get();
    const int prep = ++_prepToken;
    _leadInRunning = true;
    // Cleared on every way out, unless a newer preparation took over meanwhile.
    auto running = qScopeGuard([self, prep] {
      if (self && self->_prepToken == prep) self->_leadInRunning = false;
    });
    // Deadlines from one start, so that the rounding of each wait does not add up.
    const qint64 first = _clock.steadyMicros() + kClickLeadMicros;
    const auto waitUntil = [this](qint64 due) {
      const qint64 waitMs = std::max<qint64>(0, (due - _clock.steadyMicros() + 999) / 1000);
      return _clock.sleepFor(std::chrono::milliseconds(waitMs));
    };
    const auto cancelled = [&] { return !self || _prepToken != prep || (stillWanted && !stillWanted()); };
    for (int k = 0; k <= 4; ++k) {
      const qint64 due = first + k * beat->count();
      // The next click goes out ahead of its beat, and so does the start's beat; the last wait
      // ends on the start's beat. The first click goes out at once (its beat lies a lead ahead of
      // the press).
      if (due - kClickLeadMicros > _clock.steadyMicros()) {
        QCoro::Task<void> ahead = waitUntil(due - kClickLeadMicros);
        co_await std::move(ahead);
        if (cancelled()) break;
      }
      const double toBeatMs = double(due - _clock.steadyMicros()) / 1000.0;
      if (k < 4) {
        leading->leadInCount(5 + k, toBeatMs);
      } else {
        leading->leadInStart(toBeatMs);
      }
      QCoro::Task<void> onBeat = waitUntil(due);
      co_await std::move(onBeat);
      if (cancelled()) break;
      if (k < 4) {
        _prepRemaining = 5 + k;
        bumpUiTick();
      } else {
        _prepRemaining = 0;
        bumpUiTick();
        continue;
      }
    }
    if (cancelled()) {
      // A press cancelled it, the workspace closed, or (in a loop pass) the return was abandoned.
      if (self && _prepToken == prep && _prepRemaining != 0) {
        _prepRemaining = 0;
        bumpUiTick();
      }
      co_return false;
    }
  }
  if (!led && !loopPass) {
    std::chrono::milliseconds wait{0};
    for (const auto& part : parts()) wait = std::max(wait, part->startingWithoutLeadIn());
    if (wait.count() > 0) {
      QCoro::Task<void> pause = _clock.sleepFor(wait);
      co_await std::move(pause);
      if (!self || (stillWanted && !stillWanted())) co_return false;
    }
  }
  co_return true;
}

}  // namespace vantelo
