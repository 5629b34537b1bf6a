#pragma once

// Small pure helpers of the practice screen: the time text and the frame-step target.

#include <QString>
#include <QtGlobal>
#include <chrono>
#include <optional>

namespace vantelo {

// Minutes (at least two digits, not wrapped at 60), a colon, seconds within the minute as two
// digits: 95 000 ms → "01:35". Negative times read as 00:00.
QString formatClock(qint64 ms);

// Where one frame step from `position` lands, clamped to 0..duration (duration 0 = unknown).
// With the stream's frame rate the step moves exactly one frame of the video: the position is
// snapped to the frame it shows and the target is a quarter frame into the neighbouring frame,
// so the picture always changes and never skips one. Without a frame rate one step is 33 ms.
std::chrono::microseconds frameStepTarget(std::chrono::microseconds position, std::chrono::microseconds duration,
                                          int direction, std::optional<double> framesPerSecond);

}  // namespace vantelo
