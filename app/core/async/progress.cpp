/*
 * Carries figures from a worker to a receiver: report stores the newest pair under the mutex and
 * queues one delivery, which reads the pair back on the context's thread.
 */
#include "core/async/progress.h"

#include <QMetaObject>

namespace vantelo {

qint64 progressBeforeTheEnd(qint64 done, qint64 total) {
  if (total <= 0) return 0;
  // With a total of 100, a done of 100 gives 99. A total of 0 had to return earlier, as the upper
  // bound would be -1, below the lower one.
  return std::clamp<qint64>(done, 0, total - 1);
}

std::shared_ptr<ProgressRelay> ProgressRelay::create(QObject* context, Receiver receiver) {
  return std::shared_ptr<ProgressRelay>(new ProgressRelay(context, std::move(receiver)));
}

ProgressRelay::ProgressRelay(QObject* context, Receiver receiver) : _context(context), _receiver(std::move(receiver)) {}

ProgressSink ProgressRelay::sink() {
  std::shared_ptr<ProgressRelay> self = shared_from_this();
  return [self](qint64 done, qint64 total) { self->report(done, total); };
}

void ProgressRelay::report(qint64 done, qint64 total) {
  {
    std::lock_guard lock(_mutex);
    _done = done;
    _total = total;
    if (_queued) return;
    _queued = true;
  }
  QObject* context = _context.data();
  if (!context) return;
  std::shared_ptr<ProgressRelay> self = shared_from_this();
  QMetaObject::invokeMethod(
      context, [self] { self->deliver(); }, Qt::QueuedConnection);
}

void ProgressRelay::deliver() {
  qint64 done = 0;
  qint64 total = 0;
  {
    std::lock_guard lock(_mutex);
    done = _done;
    total = _total;
    // Cleared under the lock that guards the figures, so a later report queues a new delivery and
    // the last figures are not lost.
    _queued = false;
  }
  if (_context && _receiver) _receiver(done, total);
}

}  // namespace vantelo
