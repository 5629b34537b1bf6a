// Progress write-back: position, speed, loop mode, slot and mirror go back into the pack, merged
// over the stored pack so that what other parts of the screen wrote meanwhile survives.

#include "core/ports/media_player_controller.h"
#include "features/practice/presentation/controller/practice_controller.h"
#include "features/practice/presentation/controller/practice_clock.h"
#include "core/async/run_detached.h"
#include "core/logging.h"

namespace vantelo {

namespace {

// The active slot's marks follow the session (an absent mark clears the slot's) and its speed
// the primary's; without an active slot the list stays as it is.
QList<PracticeSlot> slotsWithCurrentAb(const DancePack& pack, const PracticeSession& session, double speed) {
  if (!session.slotId) return pack.slots;
  QList<PracticeSlot> slotsCopy = pack.slots;
  for (auto& slot : slotsCopy) {
    if (slot.id != *session.slotId) continue;
    slot = slot.copyWith({.aMs = session.startMs,
                          .bMs = session.endMs,
                          .speed = speed,
                          .clearA = !session.startMs.has_value(),
                          .clearB = !session.endMs.has_value()});
  }
  return slotsCopy;
}

}  // namespace

void PracticeController::schedulePersist() {
  // One pending write at a time: later requests neither restart nor add a wait.
  if (_persistPending || !mounted()) return;
  _persistPending = true;
  runDetached(_persistLater(++_persistToken), lcPractice, "periodic progress write");
}

QCoro::Task<void> PracticeController::_persistLater(int token) {
  QPointer<PracticeController> self(this);
  co_await _clock.sleepFor(std::chrono::milliseconds(1000));
  if (!self || _persistToken != token) co_return;  // gone, or a forced write took over
  _persistPending = false;
  // A failing periodic write is not shown; the next one carries the same values again.
  co_await persistProgress();
}

DancePack PracticeController::progressPack(const DancePack& base) const {
  const PracticeSession& s = _vm.session();
  const bool initialised = _primary && _primary->isInitialized();
  const qint64 position = initialised ? primaryPositionMs() : (_pack ? _pack->lastPositionMs : base.lastPositionMs);
  const double speed = _primary ? _primary->speed() : s.speed;
  DancePackChange change;
  change.lastPositionMs = position;
  change.lastSpeed = speed;
  change.lastLoopMode = practiceLoopModeName(s.loopMode);
  change.muted = _compareListen == QLatin1String("mute");
  change.mirrorDefault = s.mirrored;
  change.compareOffsetSec = _compareOffsetSec;
  change.compareListen = _compareListen;
  if (s.slotId) change.lastSlotId = s.slotId;
  change.slots = slotsWithCurrentAb(base, s, speed);
  if (_pack && _pack->lastFollowRecordingPath) change.lastFollowRecordingPath = _pack->lastFollowRecordingPath;
  for (const auto& part : parts()) part->addProgress(change);
  return base.copyWith(change);
}

QCoro::Task<void> PracticeController::persistProgress(bool force) {
  if (!_pack || !_services.upsertPack || !_ready) co_return;
  if (!(_primary && _primary->isInitialized()) && !force) co_return;
  // Re-read the stored pack so that this write merges rather than overwrites.
  DancePack base = _services.packById ? _services.packById(_pack->id).value_or(*_pack) : *_pack;
  DancePack next = progressPack(base);
  // The in-memory pack keeps the new values even when the write fails: the next one retries.
  _pack = next;
  co_await _services.upsertPack(std::move(next));
}

}  // namespace vantelo
