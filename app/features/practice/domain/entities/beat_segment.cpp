/*
 * Converts one tempo segment to and from its JSON object; a missing "partial" reads back as false,
 * which is why toJson may leave it out.
 */
#include "features/practice/domain/entities/beat_segment.h"

namespace vantelo {

Json BeatSegment::toJson() const {
  Json j = jsonObject(4);
  j["index"] = index;
  j["start"] = start;
  j["end"] = end;
  if (partial) j["partial"] = true;
  return j;
}

BeatSegment BeatSegment::fromJson(const Json& object) {
  // The lookups below need an object, so this comes first.
  json::requireObject(object, "segment");
  BeatSegment s;
  s.index = json::optInt(object, "index").value_or(0);
  s.start = json::optNumber(object, "start").value_or(0.0);
  s.end = json::optNumber(object, "end").value_or(0.0);
  s.partial = json::optBool(object, "partial").value_or(false);
  return s;
}

}  // namespace vantelo
