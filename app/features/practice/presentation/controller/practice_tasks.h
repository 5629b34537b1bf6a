#pragma once

// The practice workspace's logging category and its one way of starting a task nobody awaits.

#include <QLoggingCategory>
#include <qcoro/qcorotask.h>

namespace vantelo {

Q_DECLARE_LOGGING_CATEGORY(practiceLog)

// Starts `task` without awaiting it. A failure that reaches this point was not reported by the
// flow itself: it is logged with `what` (the flows show their own notices).
void runPracticeTask(QCoro::Task<void> task, const char* what);

}  // namespace vantelo
