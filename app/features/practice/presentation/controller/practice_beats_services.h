#pragma once

// What the beats part of the practice workspace needs from outside: the tempo analysis of a
// video (the beat-file map it produced) and the file-open dialog for one beat file. Either may be
// empty; the part then reports that it cannot. And the player's start delay kept for the whole
// run of the program.

#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

#include "core/async/progress.h"
#include "core/json/json_io.h"

namespace vantelo {

class PlaybackStartDelay;

struct PracticeBeatsServices {
  // `progress` hears how far the analysis got (it reaches its total only with the answer).
  std::function<QCoro::Task<Json>(QString videoPath, ProgressSink progress)> analyze;
  // The chosen file's path, or nothing when the dancer cancelled.
  std::function<QCoro::Task<std::optional<QString>>()> pickBeatsFile;
  // The player's start delay as timed by every screen so far (borrowed; it outlives the screen).
  // Null: the part keeps one of its own.
  PlaybackStartDelay* startDelay = nullptr;
};

}  // namespace vantelo
