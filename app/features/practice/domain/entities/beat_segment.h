#pragma once

// One tempo segment of an analysis or beat file: stored and counted, not used for counting.

#include "core/json/json_io.h"

namespace vantelo {

struct BeatSegment {
  qint64 index = 0;      // position of the segment in its list
  double start = 0.0;    // seconds of audio
  double end = 0.0;      // seconds of audio
  bool partial = false;  // a shortened last segment

  // {"index","start","end"} plus "partial":true only when partial.
  Json toJson() const;
  // "index" integer, "start"/"end" numbers, "partial" boolean; absent keys take the defaults.
  static BeatSegment fromJson(const Json& object);

  friend bool operator==(const BeatSegment&, const BeatSegment&) = default;
};

}  // namespace vantelo
