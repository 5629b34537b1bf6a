#pragma once

// The beat grid of a pack: tempo, the video position of a count "1", where the tempo came from,
// and the tempo segments an analysis delivered. Also reads beat files of the "tools/beats" form.

#include <QList>
#include <QString>
#include <optional>

#include "core/json/json_io.h"
#include "features/practice/domain/entities/beat_segment.h"

namespace vantelo {

// Arguments of PackBeats::copyWith (designated initializers in this order). A set clear flag
// makes its field absent whatever value is given; otherwise an absent value keeps the field.
struct PackBeatsChange {
  std::optional<double> bpm;
  std::optional<qint64> count1Ms;
  std::optional<QString> method;
  std::optional<QList<BeatSegment>> segments;
  bool clearBpm = false;
  bool clearCount1 = false;
  bool clearMethod = false;
};

struct PackBeats {
  std::optional<double> bpm;       // beats per minute
  std::optional<qint64> count1Ms;  // video position of a count "1"
  std::optional<QString> method;   // "tap", "local.energy_bpm", "tools/beats", or a file's own
  QList<BeatSegment> segments;

  // bpm present and > 0 and count1Ms present: the eight-count features can count.
  bool isUsable() const { return bpm && *bpm > 0 && count1Ms.has_value(); }

  // Eight beats in whole milliseconds, round(480000 / bpm) with halves away from zero; absent
  // without a positive bpm (and when the result does not fit a 64-bit integer).
  std::optional<qint64> eightCountDuration() const;

  PackBeats copyWith(const PackBeatsChange& change) const;

  // Only the keys that have a value: "bpm" (double), "count1Ms", "method", "segments" (non-empty).
  Json toJson() const;
  // The stored form. A value that is not an object (or null) gives the empty grid; a present key
  // of the wrong type fails with a TypeError.
  static PackBeats fromJson(const Json& value);
  // A beat file: "bpm", "one_time" (seconds → count1Ms, rounded halves away from zero),
  // "method" (absent → "tools/beats") and "segments"; other keys are ignored. A file that is not
  // an object fails with a TypeError; a "one_time" whose milliseconds do not fit a 64-bit integer
  // fails with FormatError("one_time out of range").
  static PackBeats fromBeatsToolJson(const Json& value);

  friend bool operator==(const PackBeats&, const PackBeats&) = default;
};

}  // namespace vantelo
