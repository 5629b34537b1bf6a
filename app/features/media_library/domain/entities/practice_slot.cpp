/*
 * Builds changed copies of a practice slot and converts slots to and from stored JSON, where an
 * unset loop end or speed is shown by the key being absent.
 */
#include "features/media_library/domain/entities/practice_slot.h"

#include "core/fs/library_bounds.h"
#include "core/time/clock.h"

namespace vantelo {

PracticeSlot PracticeSlot::copyWith(const PracticeSlotChange& c) const {
  PracticeSlot next = *this;
  if (c.name) next.name = *c.name;
  // The clear flag is tested first, so a change holding both clearA and aMs = 2000 leaves no
  // start.
  if (c.clearA) {
    next.aMs.reset();
  } else if (c.aMs) {
    next.aMs = c.aMs;
  }
  if (c.clearB) {
    next.bMs.reset();
  } else if (c.bMs) {
    next.bMs = c.bMs;
  }
  if (c.speed) next.speed = c.speed;
  return next;
}

Json PracticeSlot::toJson() const {
  Json j = jsonObject(5);
  j["id"] = jsonString(id);
  j["name"] = jsonString(name);
  // Presence is tested, not the value, so a start at 0 ms is still written.
  if (aMs) j["aMs"] = *aMs;
  if (bMs) j["bMs"] = *bMs;
  if (speed) j["speed"] = *speed;
  return j;
}

PracticeSlot PracticeSlot::fromJson(const Json& object) {
  json::requireObject(object, "slot");
  PracticeSlot s;
  s.id = requireSafeRecordId(
      json::optString(object, "id").value_or(QStringLiteral("slot_") + QString::number(nowMillis())), "slot");
  s.name = json::optString(object, "name").value_or(QStringLiteral("未命名段"));
  s.aMs = json::optInt(object, "aMs");
  s.bMs = json::optInt(object, "bMs");
  s.speed = json::optNumber(object, "speed");
  return s;
}

}  // namespace vantelo
