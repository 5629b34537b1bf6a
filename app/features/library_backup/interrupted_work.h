#pragma once

#include <QString>

namespace vantelo::backup {

// What every start does before it reads the library at `root` (absolute, normalised), under the
// library lock (a "library_busy" failure when another process keeps it): settles
// an interrupted restore (recoverRestore), then removes what interrupted work left: a killed
// restore's staging folders and the library's own leftovers (removeInterruptedLeftovers).
// Returns true when a restore journal was processed. A failing recovery throws and nothing is
// cleaned up; a failing clean-up is logged and left for the next start. Blocks.
bool settleInterruptedWorkAt(const QString& root);

}  // namespace vantelo::backup
