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
// One step is one frame of the video at the stream's frame rate; 33 ms while the rate is unknown.
// The player reports the shown frame's start as its position and an exact seek shows the frame
// that starts at (or just after) the target, so the neighbouring frame's start is the target.
std::chrono::microseconds frameStepTarget(std::chrono::microseconds position, std::chrono::microseconds duration,
                                          int direction, std::optional<double> framesPerSecond);

}  // namespace vantelo
