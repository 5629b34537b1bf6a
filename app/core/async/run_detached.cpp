/*
 * A wrapper coroutine takes over the task and logs what it throws; QCoro tasks start at once and
 * survive their dropped handle.
 */
#include "core/async/run_detached.h"

#include <utility>

namespace vantelo {

namespace {

QCoro::Task<void> awaitAndLog(QCoro::Task<void> task, LogCategory category, const char* what) {
  try {
    co_await std::move(task);
  } catch (...) {
    logCaught(category, what);
  }
}

}  // namespace

void runDetached(QCoro::Task<void> task, LogCategory category, const char* what) {
  awaitAndLog(std::move(task), category, what);
}

}  // namespace vantelo
