/*
 * Checks that calls made to a SharedOperation while a run is in progress join that run instead of
 * starting another. A gate closed before the first call holds the run open, so the second call is
 * sure to come while it is still going. Opening the gate lets the run end, and only then are the
 * tasks awaited.
 */
#include <gtest/gtest.h>

#include "core/async/shared_operation.h"
#include "core/errors.h"
#include "recording_fakes.h"
#include "support/test_support.h"

namespace vantelo::test {
namespace {

struct Runner {
  Gate gate;
  int runs = 0;
  bool fail = false;
  QCoro::Task<int> work() {
    // Taken before the wait, so the result tells which run produced it: the first run gives 10,
    // the second 20.
    const int mine = ++runs;
    co_await gate.wait();
    // Read after the gate, so the error is thrown once both callers have joined, not at the start.
    if (fail) throw StateError(QStringLiteral("failed"));
    co_return mine * 10;
  }
};

TEST(SharedOperation, CallersWhileRunningShareOneRunAndItsResult) {
  SharedOperation<int> shared;
  Runner runner;
  runner.gate.closed = true;
  auto start = [&] { return runner.work(); };
  QCoro::Task<int> a = shared.run(start);
  QCoro::Task<int> b = shared.run(start);
  EXPECT_TRUE(shared.running());
  runner.gate.open();
  EXPECT_EQ(await(std::move(a)), 10);
  EXPECT_EQ(await(std::move(b)), 10);
  EXPECT_EQ(runner.runs, 1);
  EXPECT_FALSE(shared.running());
  QCoro::Task<int> c = shared.run(start);
  EXPECT_EQ(await(std::move(c)), 20) << "a call after the end starts a new run";
}

TEST(SharedOperation, EveryCallerGetsTheError) {
  SharedOperation<int> shared;
  Runner runner;
  runner.gate.closed = true;
  runner.fail = true;
  auto start = [&] { return runner.work(); };
  QCoro::Task<int> a = shared.run(start);
  QCoro::Task<int> b = shared.run(start);
  runner.gate.open();
  EXPECT_THROW(await(std::move(a)), StateError);
  EXPECT_THROW(await(std::move(b)), StateError);
  EXPECT_EQ(runner.runs, 1);
}

TEST(SharedOperation, OwnerMayGoWhileItRuns) {
  Runner runner;
  runner.gate.closed = true;
  auto start = [&] { return runner.work(); };
  // Declared outside the block so that the task outlives `shared`, which is destroyed while the
  // run still waits at the gate.
  std::optional<QCoro::Task<int>> a;
  {
    SharedOperation<int> shared;
    a.emplace(shared.run(start));
  }
  runner.gate.open();
  EXPECT_EQ(await(std::move(*a)), 10);
}

}  // namespace
}  // namespace vantelo::test

namespace vantelo::test {
namespace {

// Keeps only the pointer across the wait, so the gate must outlive the task.
QCoro::Task<std::optional<QString>> gatedText(Gate* gate) {
  co_await gate->wait();
  co_return QStringLiteral("take");
}

// A result that can be moved from (a text) reaches the starter and the sharer whole.
TEST(SharedOperation, MovableResultsReachEveryCaller) {
  SharedOperation<std::optional<QString>> shared;
  Gate gate;
  gate.closed = true;
  auto start = [&] { return gatedText(&gate); };
  QCoro::Task<std::optional<QString>> a = shared.run(start);
  QCoro::Task<std::optional<QString>> b = shared.run(start);
  gate.open();
  EXPECT_EQ(await(std::move(a)), std::optional<QString>(QStringLiteral("take")));
  EXPECT_EQ(await(std::move(b)), std::optional<QString>(QStringLiteral("take")));
}

}  // namespace
}  // namespace vantelo::test
