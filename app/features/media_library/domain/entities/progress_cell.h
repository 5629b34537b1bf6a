#pragma once

// A progress mark for one slot at one speed: level 1 or 2 (level 0 is never stored).

#include <QString>

#include "core/json/json_io.h"

namespace vantelo {

struct ProgressCell {
  QString slotId;
  double speed = 1.0;
  int level = 0;

  // The same slot and speed with another level.
  ProgressCell copyWith(int newLevel) const { return ProgressCell{slotId, speed, newLevel}; }

  // {"slotId","speed","level"}
  Json toJson() const;
  // Defaults: slotId "", speed 1.0, level 0; the level is clamped to 0…2.
  static ProgressCell fromJson(const Json& object);

  friend bool operator==(const ProgressCell&, const ProgressCell&) = default;
};

}  // namespace vantelo
