#pragma once

// Pure rules of the practice slots: default names and ids, the speed presets, the slot the
// editor saves, and the pack changes of saving, renaming, deleting and following the A–B marks.
// Each function returns new values; the screen writes the resulting pack through the repository.

#include <QList>
#include <QString>
#include <optional>

#include "features/media_library/domain/entities/dance_pack.h"
#include "features/media_library/domain/entities/practice_slot.h"

namespace vantelo {

// Default speeds offered for a slot, in chip order.
inline constexpr double kSlotSpeedPresets[] = {0.25, 0.5, 0.75, 0.8, 0.9, 1.0};

// The first preset within 0.001 (strictly) of speed, if any.
std::optional<double> matchingSlotSpeedPreset(double speed);
// "slot_" + the given milliseconds since the epoch.
QString newSlotId(qint64 nowMs);
// "副歌" when the only slot is named "整段"; otherwise "难点" + (slots not named "整段") + 1.
QString defaultNewSlotName(const QList<PracticeSlot>& slots);
// The trimmed text, or "未命名段" when blank.
QString slotNameOrDefault(const QString& text);
// The first slot with that id; nothing for no id or no match.
std::optional<PracticeSlot> slotById(const QList<PracticeSlot>& slots, const std::optional<QString>& id);
// An A–B loop runs for a slot exactly when both ends exist and A < B.
bool slotLoopEnabled(std::optional<qint64> aMs, std::optional<qint64> bMs);

// How the slot editor opens.
struct SlotEditorSetup {
  bool isNew = true;
  QString name;                 // the existing slot's name or the default new name
  std::optional<double> speed;  // snapped to a matching preset
  bool captureAb = true;        // new slots always take the session's A–B
};
SlotEditorSetup slotEditorSetup(const QList<PracticeSlot>& slots, const std::optional<PracticeSlot>& existing,
                                bool forceCaptureAb, double currentSpeed);

// What the editor's save answer produces. A and B are the session's marks with captureAb, else
// the existing slot's (none for a new slot). A new slot gets newId and the chosen speed or, with
// none chosen, currentSpeed; an existing slot keeps its id and takes the chosen speed, so
// choosing none removes its speed.
struct SlotEditorResult {
  std::optional<PracticeSlot> existing;
  QString newId;
  QString nameText;
  bool captureAb = true;
  std::optional<qint64> sessionStartMs;
  std::optional<qint64> sessionEndMs;
  std::optional<double> chosenSpeed;
  double currentSpeed = 1.0;
};
PracticeSlot slotFromEditor(const SlotEditorResult& result);

// The pack with slot appended (new) or replacing the slot of the same id in place (existing),
// and lastSlotId = the slot's id. Starts from the given pack, no updatedAt stamp.
DancePack packWithNewSlot(const DancePack& pack, const PracticeSlot& slot);
DancePack packWithReplacedSlot(const DancePack& pack, const PracticeSlot& slot);
// The pack with the slot of that id renamed to the trimmed name (lastSlotId unchanged); nothing
// when the trimmed name is empty or no slot has the id.
std::optional<DancePack> packWithRenamedSlot(const DancePack& pack, const QString& slotId, const QString& name);

struct SlotDeletion {
  DancePack pack;                       // remaining slots; lastSlotId = next when there is one
  std::optional<QString> nextActiveId;  // the slot the session activates afterwards
};
// Nothing when the pack holds at most one slot (the last slot is kept). Otherwise the slot is
// removed; next = the first remaining slot when the deleted one was active, else activeId.
std::optional<SlotDeletion> deleteSlotFromPack(const DancePack& pack, const QString& slotId,
                                               const std::optional<QString>& activeId);

// The active slot follows the marks: with clear, its A and B go (speed stays); otherwise
// A = startMs, B = endMs, speed = currentSpeed, where an absent mark keeps the stored one.
// lastSlotId becomes activeId. The pack unchanged when no slot has activeId.
DancePack packWithActiveSlotBounds(const DancePack& pack, const QString& activeId, std::optional<qint64> startMs,
                                   std::optional<qint64> endMs, double currentSpeed, bool clear);
// The slots every progress write stores: unchanged without an active slot; otherwise the active
// slot takes the session's A and B (absent marks clear its own) and the current speed.
QList<PracticeSlot> slotsWithCurrentAb(const QList<PracticeSlot>& slots, const std::optional<QString>& activeId,
                                       std::optional<qint64> startMs, std::optional<qint64> endMs, double currentSpeed);

}  // namespace vantelo
