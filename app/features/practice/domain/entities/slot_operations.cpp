/*
 * Works out new slots and packs from the values passed in, which it leaves untouched. An edit runs
 * from slotEditorSetup, which gives the editor its opening values, to slotFromEditor, which builds
 * the slot from the answer, and on to packWithNewSlot or packWithReplacedSlot, which put it into a
 * copy of the pack. Slots are matched by id, so an edited slot has to keep its id. The functions
 * share no state, and a change exists only in the returned value.
 */
#include "features/practice/domain/entities/slot_operations.h"

#include "features/media_library/domain/entities/dance_pack.h"

namespace vantelo {

std::optional<double> matchingSlotSpeedPreset(double speed) {
  for (double preset : kSlotSpeedPresets) {
    if (sameSpeed(preset, speed)) return preset;
  }
  return std::nullopt;
}

QString newSlotId(qint64 nowMs) { return QStringLiteral("slot_") + QString::number(nowMs); }

QString defaultNewSlotName(const QList<PracticeSlot>& slots) {
  const QString whole = QStringLiteral("整段");
  if (slots.size() == 1 && slots[0].name == whole) return QStringLiteral("副歌");
  qsizetype named = 0;
  for (const PracticeSlot& s : slots) {
    // The number comes from a count, not from the highest number in use: the slots 整段, 副歌 and 难点2
    // hold two other names, which gives 难点3.
    if (s.name != whole) ++named;
  }
  return QStringLiteral("难点") + QString::number(named + 1);
}

QString slotNameOrDefault(const QString& text) {
  const QString trimmed = text.trimmed();
  return trimmed.isEmpty() ? QStringLiteral("未命名段") : trimmed;
}

std::optional<PracticeSlot> slotById(const QList<PracticeSlot>& slots, const std::optional<QString>& id) {
  if (!id) return std::nullopt;
  for (const PracticeSlot& s : slots) {
    if (s.id == *id) return s;
  }
  return std::nullopt;
}

bool slotLoopEnabled(std::optional<qint64> aMs, std::optional<qint64> bMs) { return aMs && bMs && *aMs < *bMs; }

SlotEditorSetup slotEditorSetup(const QList<PracticeSlot>& slots, const std::optional<PracticeSlot>& existing,
                                bool forceCaptureAb, double currentSpeed) {
  SlotEditorSetup setup;
  setup.isNew = !existing;
  setup.name = existing ? existing->name : defaultNewSlotName(slots);
  setup.speed = existing ? existing->speed : std::nullopt;
  // Without forceCaptureAb a missing speed stays missing here; for a new slot slotFromEditor later
  // falls back to the current speed if none was chosen.
  if (!setup.speed && forceCaptureAb) setup.speed = currentSpeed;
  if (setup.speed) {
    // The preset replaces a nearly equal value, so 0.8004 opens as 0.8, while 1.1 matches none and
    // stays.
    if (const auto preset = matchingSlotSpeedPreset(*setup.speed)) setup.speed = preset;
  }
  setup.captureAb = setup.isNew || forceCaptureAb;
  return setup;
}

PracticeSlot slotFromEditor(const SlotEditorResult& r) {
  PracticeSlot slot;
  slot.name = slotNameOrDefault(r.nameText);
  // With captureAb an absent session mark leaves that end absent, even where the existing slot had
  // one.
  if (r.captureAb) {
    slot.aMs = r.sessionStartMs;
    slot.bMs = r.sessionEndMs;
  } else if (r.existing) {
    slot.aMs = r.existing->aMs;
    slot.bMs = r.existing->bMs;
  }
  if (r.existing) {
    slot.id = r.existing->id;
    slot.speed = r.chosenSpeed;
  } else {
    slot.id = r.newId;
    slot.speed = r.chosenSpeed.value_or(r.currentSpeed);
  }
  return slot;
}

DancePack packWithNewSlot(const DancePack& pack, const PracticeSlot& slot) {
  QList<PracticeSlot> slots = pack.slots;
  slots.append(slot);
  return pack.copyWith({.lastSlotId = slot.id, .slots = std::move(slots)});
}

DancePack packWithReplacedSlot(const DancePack& pack, const PracticeSlot& slot) {
  QList<PracticeSlot> slots = pack.slots;
  // The slot's id must already be in the pack: without a match the list stays the same, yet
  // lastSlotId still takes that id.
  for (PracticeSlot& s : slots) {
    if (s.id == slot.id) s = slot;
  }
  return pack.copyWith({.lastSlotId = slot.id, .slots = std::move(slots)});
}

std::optional<DancePack> packWithRenamedSlot(const DancePack& pack, const QString& slotId, const QString& name) {
  const QString trimmed = name.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  QList<PracticeSlot> slots = pack.slots;
  bool found = false;
  for (PracticeSlot& s : slots) {
    if (s.id == slotId) {
      s = s.copyWith({.name = trimmed});
      found = true;
    }
  }
  if (!found) return std::nullopt;
  return pack.copyWith({.slots = std::move(slots)});
}

std::optional<SlotDeletion> deleteSlotFromPack(const DancePack& pack, const QString& slotId,
                                               const std::optional<QString>& activeId) {
  // Tested before the id is looked at, so a pack of one slot gives nothing for any slotId.
  if (pack.slots.size() <= 1) return std::nullopt;
  QList<PracticeSlot> remaining;
  for (const PracticeSlot& s : pack.slots) {
    if (s.id != slotId) remaining.append(s);
  }
  // With slots a, b, c and b active, deleting b makes a the next one, while deleting c keeps b.
  std::optional<QString> next = activeId;
  if (activeId && *activeId == slotId) {
    next = remaining.isEmpty() ? std::nullopt : std::optional<QString>(remaining.first().id);
  }
  return SlotDeletion{pack.copyWith({.lastSlotId = next, .slots = std::move(remaining)}), next};
}

DancePack packWithActiveSlotBounds(const DancePack& pack, const QString& activeId, std::optional<qint64> startMs,
                                   std::optional<qint64> endMs, double currentSpeed, bool clear) {
  QList<PracticeSlot> slots = pack.slots;
  bool found = false;
  for (PracticeSlot& s : slots) {
    if (s.id != activeId) continue;
    found = true;
    // Clearing needs the explicit flags, because an absent mark given to copyWith keeps the stored
    // one.
    s = clear ? s.copyWith({.clearA = true, .clearB = true})
              : s.copyWith({.aMs = startMs, .bMs = endMs, .speed = currentSpeed});
    break;
  }
  // lastSlotId stays as it was too, so an id without a slot is not recorded.
  if (!found) return pack;
  return pack.copyWith({.lastSlotId = activeId, .slots = std::move(slots)});
}

QList<PracticeSlot> slotsWithCurrentAb(const QList<PracticeSlot>& slots, const std::optional<QString>& activeId,
                                       std::optional<qint64> startMs, std::optional<qint64> endMs,
                                       double currentSpeed) {
  if (!activeId) return slots;
  QList<PracticeSlot> out = slots;
  for (PracticeSlot& s : out) {
    if (s.id != *activeId) continue;
    // Plain assignment, unlike the copyWith in packWithActiveSlotBounds, lets an absent mark erase
    // the stored one.
    s.aMs = startMs;
    s.bMs = endMs;
    s.speed = currentSpeed;
    break;
  }
  return out;
}

}  // namespace vantelo
