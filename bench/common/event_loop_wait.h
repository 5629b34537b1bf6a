#pragma once

// Waiting in a benchmark the way the program waits: in a running event loop. QTest's waits
// process the pending events and then sleep 10 ms, again and again, which holds every queued
// reply of the player (and the flow waiting for it) back by up to 10 ms per hop.

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <functional>

namespace vantelo::bench {

// Runs the event loop until `done` holds (checked after every millisecond of running) or
// `timeoutMs` passed; whether it holds.
inline bool runUntil(const std::function<bool()>& done, int timeoutMs) {
  if (done()) return true;
  QEventLoop loop;
  QElapsedTimer clock;
  clock.start();
  QTimer check;
  check.setTimerType(Qt::PreciseTimer);
  QObject::connect(&check, &QTimer::timeout, &loop, [&] {
    if (done() || clock.elapsed() >= timeoutMs) loop.quit();
  });
  check.start(1);
  loop.exec();
  return done();
}

// Runs the event loop for `ms`.
inline void runFor(int ms) {
  QElapsedTimer clock;
  clock.start();
  (void)runUntil([&] { return clock.elapsed() >= ms; }, ms + 1000);
}

}  // namespace vantelo::bench
