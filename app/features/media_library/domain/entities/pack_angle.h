#pragma once

// An extra camera angle of the same dance: a second video copied into the library.

#include <QString>

#include "core/json/json_io.h"

namespace vantelo {

struct PackAngle {
  QString id;         // "angle_" + time of adding in milliseconds since the epoch
  QString label;      // shown on the angle strip
  QString videoPath;  // absolute path of the copied video in pack_videos

  // {"id","label","videoPath"}, always all three.
  Json toJson() const;
  // Missing keys get defaults ("angle_" + now in ms, "机位", ""); a present non-text fails.
  static PackAngle fromJson(const Json& object);

  friend bool operator==(const PackAngle&, const PackAngle&) = default;
};

}  // namespace vantelo
