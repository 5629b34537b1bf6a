#pragma once

// The drum video of the clicks tests: a 25 fps test picture (so that thirty frame steps reach
// the first bar at 1.2 s exactly) and, from there on, a noise burst above 4 kHz on every beat at 100 BPM (louder
// on 2 and 4) with a 55 Hz kick on 1 and 3. Both start at full level on their first sample:
// sharp onsets.

#include <QString>

namespace vantelo::test {

// Makes the video at `path` with ffmpeg; false when it could not.
bool makeDrumVideo(const QString& path, int seconds);

}  // namespace vantelo::test
