#pragma once

// A saved zoom view of one video: the centre of the view as fractions of the picture and a zoom
// factor. Always valid once built.

#include "core/json/json_io.h"

namespace vantelo {

class VideoFocus {
 public:
  // The whole picture, unzoomed.
  VideoFocus() = default;
  // Fails with ArgumentError("Invalid source focus") unless x and y are finite and within
  // 0.0…1.0 and scale is finite and within 1.0…4.0.
  VideoFocus(double x, double y, double scale);

  double x() const { return _x; }
  double y() const { return _y; }
  double scale() const { return _scale; }

  // {"x":…,"y":…,"scale":…}
  Json toJson() const;
  // All three keys must be numbers (integers accepted); the bounds are then enforced.
  static VideoFocus fromJson(const Json& object);

  friend bool operator==(const VideoFocus&, const VideoFocus&) = default;

 private:
  double _x = 0.5;
  double _y = 0.5;
  double _scale = 1.0;
};

}  // namespace vantelo
