/*
 * Holds the conversions of a pack's beat grid: to and from its stored JSON, in from a beat file,
 * and from one value to a changed copy. Both readers share readSegments, but differ on input that
 * is not an object: the stored form gives an empty grid, the beat file is refused.
 */
#include "features/practice/domain/entities/pack_beats.h"

#include <cmath>

#include "core/errors.h"

namespace vantelo {

namespace {

// Lenient about the list itself: a missing or non-array "segments" gives an empty list, and
// elements that are not objects are skipped.
QList<BeatSegment> readSegments(const Json& object) {
  QList<BeatSegment> out;
  const Json* list = json::field(object, "segments");
  if (!list || !list->is_array()) return out;
  for (const Json& element : *list) {
    if (element.is_object()) out.append(BeatSegment::fromJson(element));
  }
  return out;
}

}  // namespace

std::optional<qint64> PackBeats::eightCountDuration() const {
  // Written as a negated comparison so that NaN is refused as well.
  if (!bpm || !(*bpm > 0)) return std::nullopt;
  // 120 BPM gives 4000 ms; 130 BPM gives 3692.3, rounded to 3692.
  const double ms = std::round(480000.0 / *bpm);
  // The bound is 2^63. A tiny tempo can make the quotient exceed it or become infinite, and
  // converting such a double to an integer is undefined.
  if (!(std::fabs(ms) < 9223372036854775808.0)) return std::nullopt;
  return static_cast<qint64>(ms);
}

PackBeats PackBeats::copyWith(const PackBeatsChange& c) const {
  PackBeats next = *this;
  if (c.clearBpm) {
    next.bpm.reset();
  } else if (c.bpm) {
    next.bpm = c.bpm;
  }
  if (c.clearCount1) {
    next.count1Ms.reset();
  } else if (c.count1Ms) {
    next.count1Ms = c.count1Ms;
  }
  if (c.clearMethod) {
    next.method.reset();
  } else if (c.method) {
    next.method = c.method;
  }
  // Segments have no clear flag; giving an empty list removes them.
  if (c.segments) next.segments = *c.segments;
  return next;
}

Json PackBeats::toJson() const {
  Json j = jsonObject(4);
  if (bpm) j["bpm"] = *bpm;
  if (count1Ms) j["count1Ms"] = *count1Ms;
  if (method) j["method"] = jsonString(*method);
  if (!segments.isEmpty()) {
    Json list = Json::array();
    for (const BeatSegment& s : segments) list.push_back(s.toJson());
    j["segments"] = std::move(list);
  }
  return j;
}

PackBeats PackBeats::fromJson(const Json& value) {
  PackBeats b;
  if (!value.is_object()) return b;
  b.bpm = json::optNumber(value, "bpm");
  b.count1Ms = json::optInt(value, "count1Ms");
  b.method = json::optString(value, "method");
  b.segments = readSegments(value);
  return b;
}

PackBeats PackBeats::fromBeatsToolJson(const Json& value) {
  json::requireObject(value, "beats");
  PackBeats b;
  b.bpm = json::optNumber(value, "bpm");
  if (const auto oneTime = json::optNumber(value, "one_time")) {
    // 2.25 s becomes 2250 ms. Negative times pass, putting count "1" before the start of the
    // video.
    const double ms = std::round(*oneTime * 1000.0);
    // A beat file is outside input: a position beyond any video is refused rather than
    // saturated into a value every later count computation would overflow on.
    if (!(std::fabs(ms) < 9223372036854775808.0)) {
      throw FormatError(QStringLiteral("one_time out of range"));
    }
    b.count1Ms = static_cast<qint64>(ms);
  }
  b.method = json::optString(value, "method").value_or(QStringLiteral("tools/beats"));
  b.segments = readSegments(value);
  return b;
}

}  // namespace vantelo
