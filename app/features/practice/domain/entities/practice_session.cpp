/*
 * Supplies the practice session's copy-and-change step, the check that turns its loop marks into a
 * usable range, and the text names of the loop modes. The two name functions must stay inverse to
 * each other, or a stored mode would not be recognised when read back.
 */
#include "features/practice/domain/entities/practice_session.h"

namespace vantelo {

QString practiceLoopModeName(PracticeLoopMode mode) {
  switch (mode) {
    case PracticeLoopMode::none:
      return QStringLiteral("none");
    case PracticeLoopMode::ab:
      return QStringLiteral("ab");
    case PracticeLoopMode::eightCount:
      return QStringLiteral("eightCount");
  }
  // Reached only by a value outside the enumerators; without a default case, compilers can warn
  // about a mode left out above.
  return QStringLiteral("none");
}

std::optional<PracticeLoopMode> practiceLoopModeFromName(const QString& name) {
  if (name == QLatin1String("none")) return PracticeLoopMode::none;
  if (name == QLatin1String("ab")) return PracticeLoopMode::ab;
  if (name == QLatin1String("eightCount")) return PracticeLoopMode::eightCount;
  return std::nullopt;
}

PracticeSession PracticeSession::copyWith(const PracticeSessionChange& c) const {
  PracticeSession next = *this;
  if (c.mode) next.mode = *c.mode;
  if (c.loopMode) next.loopMode = *c.loopMode;
  if (c.startMs) next.startMs = c.startMs;
  if (c.endMs) next.endMs = c.endMs;
  if (c.slotId) next.slotId = c.slotId;
  if (c.mirrored) next.mirrored = *c.mirrored;
  if (c.positionMs) next.positionMs = *c.positionMs;
  if (c.speed) next.speed = *c.speed;
  // The clears come after the assignments, which is what lets them win.
  if (c.clearStart) next.startMs.reset();
  if (c.clearEnd) next.endMs.reset();
  if (c.clearSlot) next.slotId.reset();
  return next;
}

std::optional<LoopRange> PracticeSession::activeLoopRange() const {
  if (loopMode == PracticeLoopMode::none || !startMs || !endMs) return std::nullopt;
  // A range of no length is refused too: marks 5000 and 5000 give no loop.
  if (*startMs < 0 || *startMs >= *endMs) return std::nullopt;
  return LoopRange{*startMs, *endMs};
}

}  // namespace vantelo
