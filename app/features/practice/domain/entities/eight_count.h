#pragma once

// Counting in eights over a pack's beat grid: the count at a position, the position of a count
// (or of its half beat "an") in the current eight-count window, and the window one step back or
// forth. Windows are laid end to end from count "1"; a position before it belongs to no count.

#include <QtGlobal>
#include <optional>

#include "features/practice/domain/entities/pack_beats.h"

namespace vantelo {

// The count 1..8 at a position (absent before count "1" or without a usable grid), and whether
// the position lies in the second half of its beat (only asked for while "an" is shown).
struct LiveCount {
  std::optional<int> count;
  bool onAnd = false;
  friend bool operator==(const LiveCount&, const LiveCount&) = default;
};

LiveCount liveCountAt(const PackBeats& beats, qint64 positionMs, bool showAnd);

// Where the cell of count `n` (1..8) — or its "an" with `half` — lies in the window that holds
// `positionMs` (the first window before count "1"), clamped to 0 … 2^30 ms. Absent without a
// usable grid.
std::optional<qint64> countTargetMs(const PackBeats& beats, qint64 positionMs, int n, bool half);

// One eight-count window: its index from count "1" (0 = the first) and its start and length.
struct EightWindow {
  qint64 index = 0;
  qint64 startMs = 0;
  qint64 lengthMs = 0;
  friend bool operator==(const EightWindow&, const EightWindow&) = default;
};

// The window `step` windows after (negative: before) the one holding `positionMs`, never before
// the first nor past the 100 001st. Absent without a usable grid, for a step of 0 or when the
// window rounds to 0 ms.
std::optional<EightWindow> nudgedWindow(const PackBeats& beats, qint64 positionMs, int step);

// The first window (count "1" to count "1" + eight beats) when it can be a loop range: it must
// start at 0 ms or later and last at least 1 ms. Absent otherwise.
std::optional<EightWindow> firstLoopWindow(const PackBeats& beats);

}  // namespace vantelo
