#pragma once

// Progress of long work (copies, backups, analysis): the worker doing it reports how far it got;
// the screen that waits for it is told on its own thread, and only of the newest figures, so a
// fast worker never floods the event loop.

#include <QObject>
#include <QPointer>
#include <QtGlobal>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace vantelo {

// Called by the worker, on the worker's thread, with the work done so far and its total (both in
// the same unit, usually bytes). `done` never passes `total`; it reaches `total` only when the
// work has ended successfully.
using ProgressSink = std::function<void(qint64 done, qint64 total)>;

// Reports a share of `total` while the work runs, keeping the last step for its very end: a
// copy whose bytes are all written still has its flush and rename to do.
qint64 progressBeforeTheEnd(qint64 done, qint64 total);

// Hands a worker's reports to a callback on `context`'s thread. At most one delivery is queued at
// a time; when it runs it takes the newest figures. Nothing is delivered once `context` is gone.
class ProgressRelay : public std::enable_shared_from_this<ProgressRelay> {
 public:
  using Receiver = std::function<void(qint64 done, qint64 total)>;
  static std::shared_ptr<ProgressRelay> create(QObject* context, Receiver receiver);

  // The sink to give the worker; it keeps the relay alive.
  ProgressSink sink();
  void report(qint64 done, qint64 total);

 private:
  ProgressRelay(QObject* context, Receiver receiver);
  void deliver();

  QPointer<QObject> _context;
  Receiver _receiver;
  std::mutex _mutex;
  qint64 _done = 0;
  qint64 _total = 0;
  bool _queued = false;
};

// A request to stop long work, set on any thread and read by the worker between steps.
class CancelToken {
 public:
  void cancel() { _cancelled.store(true, std::memory_order_relaxed); }
  bool cancelled() const { return _cancelled.load(std::memory_order_relaxed); }

 private:
  std::atomic<bool> _cancelled{false};
};

}  // namespace vantelo
