/*
 * Runs an unawaited task to its end, turning an exception into a logged warning.
 */
#include "features/practice/presentation/controller/practice_tasks.h"

#include "core/errors.h"

namespace vantelo {

Q_LOGGING_CATEGORY(practiceLog, "vantelo.practice")

void runPracticeTask(QCoro::Task<void> task, const char* what) {
  // Task and label are parameters, not captures, because the lambda object dies before the
  // coroutine finishes.
  [](QCoro::Task<void> t, const char* label) -> QCoro::Task<void> {
    try {
      co_await std::move(t);
    } catch (...) {
      qCWarning(practiceLog) << label << "failed:" << errorText(std::current_exception());
    }
  }(std::move(task), what);
}

}  // namespace vantelo
