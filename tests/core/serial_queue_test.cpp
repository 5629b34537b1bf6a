/*
 * Checks that coroutines handed to a SerialQueue run one at a time and that a failure reaches the
 * caller that queued it, and that runOnWorker hands back a value or an exception. Each step logs
 * id * 10 at its start and id * 10 + 1 at its end, so overlapping steps would show as interleaved
 * numbers.
 */
#include "core/async/serial_queue.h"
#include "core/async/worker.h"
#include "support/test_support.h"

#include <QTimer>
#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>
#include <stdexcept>
#include <vector>

using namespace vantelo;

namespace {

QCoro::Task<int> step(std::vector<int>* log, int id, int delayMs, bool fail) {
  log->push_back(id * 10);  // start
  QTimer timer;
  timer.setSingleShot(true);
  timer.start(delayMs);
  co_await timer;
  log->push_back(id * 10 + 1);  // end
  if (fail) throw std::runtime_error("step failed");
  co_return id;
}

QCoro::Task<int> queued(SerialQueue* q, std::vector<int>* log, int id, int delayMs, bool fail) {
  // The lambda copies the pointers, not what they point to, so the queue and log must outlive the
  // step.
  co_return co_await q->run([=]() { return step(log, id, delayMs, fail); });
}

QCoro::Task<void> runThree(SerialQueue* q, std::vector<int>* log, std::vector<std::string>* results) {
  // Started together; the first sleeps longest, yet each starts only after the previous ends.
  auto a = queued(q, log, 1, 30, false);
  auto b = queued(q, log, 2, 1, true);
  auto c = queued(q, log, 3, 1, false);
  results->push_back(std::to_string(co_await a));
  try {
    co_await b;
    results->push_back("no error");
  } catch (const std::runtime_error& e) {
    results->push_back(e.what());
  }
  results->push_back(std::to_string(co_await c));
}

}  // namespace

TEST(SerialQueue, RunsInCallOrderAndDeliversErrorsToTheirOwnCaller) {
  SerialQueue q;
  std::vector<int> log;
  std::vector<std::string> results;
  test::await(runThree(&q, &log, &results));
  // With overlap, 20 would come before 11. The 30 and 31 show that the queue goes on after step 2
  // threw.
  EXPECT_EQ(log, (std::vector<int>{10, 11, 20, 21, 30, 31}));
  EXPECT_EQ(results, (std::vector<std::string>{"1", "step failed", "3"}));
  EXPECT_FALSE(q.busy());
}

TEST(Worker, ReturnsValuesAndRethrowsErrorsOnTheCallingThread) {
  EXPECT_EQ(test::await(runOnWorker([] { return 41 + 1; })), 42);
  EXPECT_THROW(test::await(runOnWorker([]() -> int { throw std::runtime_error("x"); })), std::runtime_error);
}
