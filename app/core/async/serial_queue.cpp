#include "core/async/serial_queue.h"

#include <QMetaObject>

namespace vantelo {

SerialQueue::SerialQueue() = default;
SerialQueue::~SerialQueue() = default;

bool SerialQueue::Awaiter::await_ready() noexcept {
  if (!queue->_busy) {
    queue->_busy = true;
    return true;
  }
  return false;
}

void SerialQueue::Awaiter::await_suspend(std::coroutine_handle<> handle) { queue->_waiters.push_back(handle); }

void SerialQueue::release() {
  if (_waiters.empty()) {
    _busy = false;
    return;
  }
  // The turn passes straight to the next waiter; _busy stays true so nobody overtakes it.
  auto next = _waiters.front();
  _waiters.pop_front();
  QMetaObject::invokeMethod(
      &_context, [next]() { next.resume(); }, Qt::QueuedConnection);
}

}  // namespace vantelo
