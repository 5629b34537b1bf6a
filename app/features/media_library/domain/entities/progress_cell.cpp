/*
 * Converts a progress mark to and from its stored JSON object, forcing the level into range on
 * reading.
 */
#include "features/media_library/domain/entities/progress_cell.h"

#include <algorithm>

namespace vantelo {

Json ProgressCell::toJson() const {
  Json j = jsonObject(3);
  j["slotId"] = jsonString(slotId);
  j["speed"] = speed;
  j["level"] = level;
  return j;
}

ProgressCell ProgressCell::fromJson(const Json& object) {
  json::requireObject(object, "progressCell");
  ProgressCell c;
  c.slotId = json::optString(object, "slotId").value_or(QString());
  c.speed = json::optNumber(object, "speed").value_or(1.0);
  // Clamping happens in 64 bits before narrowing: 4294967297 becomes 2, while a plain cast would
  // wrap it to 1.
  c.level = static_cast<int>(std::clamp<qint64>(json::optInt(object, "level").value_or(0), 0, 2));
  return c;
}

}  // namespace vantelo
