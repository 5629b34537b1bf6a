// The count-ins of the parts before a start ("5, 6, 7, 8" of the beats part): each count on its
// beat of the steady clock, shown where the preparation countdown is shown and cancelled as it is.

#include <algorithm>

#include "features/practice/presentation/controller/practice_clock.h"
#include "features/practice/presentation/controller/practice_controller.h"

namespace vantelo {

QCoro::Task<bool> PracticeController::_runLeadIns(bool loopPass, ContinuationCheck stillWanted) {
  QPointer<PracticeController> self(this);
  for (const auto& part : parts()) {
    const std::optional<std::chrono::microseconds> beat = part->leadInBeat(loopPass);
    if (!beat || beat->count() <= 0) continue;
    PracticePart* leading = part.get();
    const int prep = ++_prepToken;
    // Deadlines from one start, so that the rounding of each wait does not add up.
    const qint64 start = _clock.steadyMicros();
    for (int count = 5; count <= 9; ++count) {
      if (count <= 8) {
        _prepRemaining = count;
        leading->leadInCount(count);
        bumpUiTick();
      }
      if (count == 9) break;
      const qint64 due = start + (count - 4) * beat->count();
      const qint64 waitMs = std::max<qint64>(0, (due - _clock.steadyMicros() + 500) / 1000);
      QCoro::Task<void> wait = _clock.sleepFor(std::chrono::milliseconds(waitMs));
      co_await std::move(wait);
      // A press cancelled it, the workspace closed, or (in a loop pass) the return was abandoned.
      if (!self || _prepToken != prep || (stillWanted && !stillWanted())) {
        if (self && _prepToken == prep && _prepRemaining != 0) {
          _prepRemaining = 0;
          bumpUiTick();
        }
        co_return false;
      }
    }
    _prepRemaining = 0;
    bumpUiTick();
  }
  co_return true;
}

}  // namespace vantelo
