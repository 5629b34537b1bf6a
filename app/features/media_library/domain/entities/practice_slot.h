#pragma once

// A named section of the video, optionally with its own A–B range and speed.

#include <QString>
#include <optional>

#include "core/json/json_io.h"

namespace vantelo {

// Arguments of PracticeSlot::copyWith (designated initializers in this order). An absent value
// keeps the field; clearA / clearB make the end absent, whatever aMs / bMs say.
struct PracticeSlotChange {
  std::optional<QString> name;
  std::optional<qint64> aMs;
  std::optional<qint64> bMs;
  std::optional<double> speed;
  bool clearA = false;
  bool clearB = false;
};

struct PracticeSlot {
  QString id;                   // "slot_" + creation time in milliseconds since the epoch
  QString name;                 // display name
  std::optional<qint64> aMs;    // loop start
  std::optional<qint64> bMs;    // loop end
  std::optional<double> speed;  // the slot's own speed; absent = use the current speed

  // The id is always kept; a speed can be replaced but never removed.
  PracticeSlot copyWith(const PracticeSlotChange& change) const;

  // {"id","name"} then "aMs", "bMs", "speed" each only when set.
  Json toJson() const;
  // Defaults: id "slot_" + now in ms, name "未命名段"; aMs/bMs integers, speed any number.
  static PracticeSlot fromJson(const Json& object);

  friend bool operator==(const PracticeSlot&, const PracticeSlot&) = default;
};

}  // namespace vantelo
