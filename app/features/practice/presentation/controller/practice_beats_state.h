#pragma once

// The beats section of the published practice state: the pack's grid, the live count with its
// half beat, the "an" and click-cue switches and the beats repaint counter.

#include <QString>
#include <optional>

#include "features/practice/domain/entities/pack_beats.h"

namespace vantelo {

struct PracticeBeatsState {
  bool hasPack = false;
  PackBeats beats;
  // Tempo and count "1" set: counting, jumps and window moves work.
  bool usable = false;
  std::optional<int> liveCount;
  bool onAnd = false;
  bool showAnd = false;
  bool beatCuesOn = false;
  bool eightCountLoop = false;
  // "5, 6, 7, 8" before a start ("start") or before every pass ("everyPass"); empty: none.
  QString countIn;
  // Counts beats repaints (the 50 ms throttle is measured on it).
  int beatsTick = 0;
};

}  // namespace vantelo
