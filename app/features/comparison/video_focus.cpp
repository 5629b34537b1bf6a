/*
 * Checks, writes and reads a zoom view; fromJson ends in the checking constructor, so a stored
 * value out of bounds throws just as a direct one does.
 */
#include "features/comparison/video_focus.h"

#include <cmath>

#include "core/errors.h"

namespace vantelo {

namespace {
// Both ends are included, so a focus on the picture's edge and a scale of exactly 4 pass.
bool within(double v, double lo, double hi) { return std::isfinite(v) && v >= lo && v <= hi; }
}  // namespace

VideoFocus::VideoFocus(double x, double y, double scale) : _x(x), _y(y), _scale(scale) {
  if (!within(x, 0.0, 1.0) || !within(y, 0.0, 1.0) || !within(scale, 1.0, 4.0)) {
    throw ArgumentError(QStringLiteral("Invalid source focus"));
  }
}

Json VideoFocus::toJson() const {
  Json j = jsonObject(3);
  j["x"] = _x;
  j["y"] = _y;
  j["scale"] = _scale;
  return j;
}

VideoFocus VideoFocus::fromJson(const Json& object) {
  json::requireObject(object, "videoFocus");
  const double x = json::reqNumber(object, "x");
  const double y = json::reqNumber(object, "y");
  const double scale = json::reqNumber(object, "scale");
  return VideoFocus(x, y, scale);
}

}  // namespace vantelo
