#pragma once

// The rules of a comparison of the reference with a second video, as plain functions: where the
// second video stands for a reference position, at which rate it plays, which side is heard, and
// what the soft synchronisation does on one primary tick. The compare part applies them; tests
// check them without any player.

#include <QString>
#include <QtGlobal>
#include <optional>

namespace vantelo {

// Which side is heard, in the order of the listen chips.
enum class CompareListen { left, right, mute };

// "left", "right" or "mute"; anything else reads as left.
CompareListen compareListenFromName(const QString& name);
QString compareListenName(CompareListen listen);

// The offset slider's range in seconds.
inline constexpr double kCompareOffsetLimitSec = 2.0;
// Drift the soft synchronisation leaves alone, and the least time between two corrections.
inline constexpr qint64 kCompareDriftLimitMs = 120;
inline constexpr qint64 kCompareCorrectionSpacingMs = 600;

// The second video's position for a reference position: the reference moved by the offset,
// rounded to whole milliseconds. It may be negative or beyond the second video's end.
qint64 comparisonPositionMs(qint64 referenceMs, double offsetSec);
// The offset kept within the slider's range (a value that is not a number counts as 0).
double clampCompareOffset(double seconds);
// The second video's rate: the primary's divided by the speed its take was recorded at (a
// second track has none, which counts as 1).
double comparisonSpeed(double primarySpeed, std::optional<double> referenceSpeed = std::nullopt);

// The audio rule in comparison: the reference is heard only with `left`, the second video only
// with `right`.
struct CompareAudio {
  bool primaryMuted = false;
  bool secondaryMuted = true;
  bool operator==(const CompareAudio&) const = default;
};
CompareAudio compareAudioFor(CompareListen listen);

// One primary tick of the soft synchronisation.
struct SoftSyncInput {
  qint64 targetMs = 0;             // the second video's position for the primary's
  qint64 secondaryPositionMs = 0;  // where the second video is
  qint64 secondaryDurationMs = 0;
  bool primaryPlaying = false;
  bool secondaryPlaying = false;
  bool correcting = false;                   // a correcting seek is still in flight
  std::optional<qint64> lastCorrectionAtMs;  // steady clock
  qint64 nowMs = 0;
};
struct SoftSyncDecision {
  bool pauseSecondary = false;
  bool playSecondary = false;
  // Seek the second video to the target (a correction starts now).
  bool correct = false;
  bool operator==(const SoftSyncDecision&) const = default;
};
// Outside the second video's media it is paused (it waits there until the reference reaches
// it); otherwise it plays and pauses with the primary, and while both play a drift beyond
// 120 ms is corrected, at most once per 600 ms and never while a correction is in flight.
SoftSyncDecision softSyncDecision(const SoftSyncInput& in);

}  // namespace vantelo
