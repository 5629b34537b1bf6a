#pragma once
// Runs a library task to completion from a command's synchronous code.

#include "core/async/blocking_wait.h"

namespace vantelo::cli {

template <typename T>
T awaitTask(QCoro::Task<T>&& task) {
  return blockingWait(std::move(task));
}

}  // namespace vantelo::cli
