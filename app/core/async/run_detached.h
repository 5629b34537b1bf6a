#pragma once

// Starts a task that nobody awaits (a flow started from a tap, a write whose outcome the screen
// no longer needs). The task's own code reports to the user what the user must see; an error it
// still ends with stops here and is logged under the area's category with `what`, so it neither
// escapes into the event loop nor disappears without a trace.

#include <qcoro/qcorotask.h>

#include "core/logging.h"

namespace vantelo {

// `what` must outlive the task (a string literal).
void runDetached(QCoro::Task<void> task, LogCategory category, const char* what);

}  // namespace vantelo
