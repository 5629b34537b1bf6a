/*
 * Holds the practice session and changes it by replacing it with an edited copy. The setters and
 * mark methods go through replace(), which stores the copy and emits changed(); updatePlayback()
 * stores without the signal. A session is first derived from a pack, and loopSeekTarget() then
 * tells the caller when to jump back.
 */
#include "features/practice/presentation/view_models/practice_view_model.h"

#include <cmath>

#include "core/errors.h"
#include "features/media_library/domain/entities/dance_pack.h"

namespace vantelo {

PracticeSession sessionFromPack(const DancePack& pack, bool resume) {
  const PracticeSlot* slot = nullptr;
  if (pack.lastSlotId) {
    for (const auto& s : pack.slots) {
      if (s.id == *pack.lastSlotId) {
        slot = &s;
        break;
      }
    }
  }
  // An unknown or missing last slot falls back to the first one; a pack without slots leaves the
  // session without slot and marks.
  if (!slot && !pack.slots.empty()) slot = &pack.slots.front();

  PracticeSession session;
  // Marks 1000 and 5000 can loop; 4000 and 4000 cannot, yet both are still copied into the session
  // below.
  bool looped = slot && slot->aMs && slot->bMs && *slot->aMs >= 0 && *slot->aMs < *slot->bMs &&
                pack.lastLoopMode != QLatin1String("none");
  if (looped) {
    session.loopMode = pack.lastLoopMode == QLatin1String("eightCount") ? PracticeLoopMode::eightCount
                                                                        : PracticeLoopMode::ab;
  }
  if (slot) {
    session.slotId = slot->id;
    session.startMs = slot->aMs;
    session.endMs = slot->bMs;
  }
  session.mirrored = pack.mirrorDefault;
  session.positionMs = resume && pack.lastPositionMs >= 1 ? pack.lastPositionMs : 0;
  // A stored speed that is NaN, infinite, zero or negative becomes 1.0.
  session.speed = resume && std::isfinite(pack.lastSpeed) && pack.lastSpeed > 0 ? pack.lastSpeed : 1.0;
  session.mode = PracticeMode::solo;
  return session;
}

void PracticeViewModel::replace(const PracticeSession& next) {
  _session = next;
  Q_EMIT changed();
}

void PracticeViewModel::restore(const PracticeSession& session) { replace(session); }

void PracticeViewModel::restoreFromPack(const DancePack& pack, bool resume) { replace(sessionFromPack(pack, resume)); }

void PracticeViewModel::setMode(PracticeMode mode) { replace(_session.copyWith({.mode = mode})); }

void PracticeViewModel::setMirror(bool mirrored) { replace(_session.copyWith({.mirrored = mirrored})); }

void PracticeViewModel::setLoop(PracticeLoopMode mode, bool enabled) {
  if (enabled) {
    replace(_session.copyWith({.loopMode = mode}));
  } else if (_session.loopMode == mode) {
    replace(_session.copyWith({.loopMode = PracticeLoopMode::none}));
  }
}

void PracticeViewModel::setStart(std::optional<qint64> ms) {
  // The clear flag accompanies an empty value, so that "no mark" is passed explicitly.
  replace(_session.copyWith({.startMs = ms, .clearStart = !ms.has_value()}));
}

void PracticeViewModel::setEnd(std::optional<qint64> ms) {
  replace(_session.copyWith({.endMs = ms, .clearEnd = !ms.has_value()}));
}

void PracticeViewModel::setSlot(std::optional<QString> slotId) {
  replace(_session.copyWith({.slotId = slotId, .clearSlot = !slotId.has_value()}));
}

void PracticeViewModel::markStart(qint64 ms) {
  if (ms < 0) throw ArgumentError(QStringLiteral("Invalid value: %1").arg(ms), QStringLiteral("startMs"));
  // With B at 5000, A at 2000 starts an A–B loop; A at 5000 or later drops B and turns the loop
  // off.
  if (_session.endMs && ms < *_session.endMs) {
    replace(_session.copyWith({.loopMode = PracticeLoopMode::ab, .startMs = ms}));
  } else {
    replace(_session.copyWith({.loopMode = PracticeLoopMode::none, .startMs = ms, .clearEnd = true}));
  }
}

void PracticeViewModel::markEnd(qint64 ms) {
  // Throws before touching the session, so a rejected B leaves the old loop in place.
  if (!_session.startMs || *_session.startMs >= ms) {
    throw ArgumentError(QStringLiteral("B must follow A"), QStringLiteral("endMs"));
  }
  replace(_session.copyWith({.loopMode = PracticeLoopMode::ab, .endMs = ms}));
}

void PracticeViewModel::clearLoop() {
  replace(_session.copyWith({.loopMode = PracticeLoopMode::none, .clearStart = true, .clearEnd = true}));
}

void PracticeViewModel::enableEightCount(qint64 startMs, qint64 endMs) {
  if (startMs < 0 || startMs >= endMs) throw ArgumentError(QStringLiteral("Invalid eight-count range"));
  replace(_session.copyWith({.loopMode = PracticeLoopMode::eightCount, .startMs = startMs, .endMs = endMs}));
}

std::optional<qint64> PracticeViewModel::loopSeekTarget(qint64 positionMs, bool mayWrap) const {
  if (!mayWrap) return std::nullopt;
  auto range = _session.activeLoopRange();
  // The end itself counts as reached: for a range of 1000 to 5000, position 4999 gives nothing and
  // 5000 gives 1000.
  if (!range || positionMs < range->endMs) return std::nullopt;
  return range->startMs;
}

void PracticeViewModel::updatePlayback(qint64 positionMs, double speed) {
  // Listeners of changed() are not told about these position and speed updates.
  _session = _session.copyWith({.positionMs = positionMs, .speed = speed});
}

}  // namespace vantelo
