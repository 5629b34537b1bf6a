#pragma once

// A queue of asynchronous operations on the UI thread: each starts only after the previous one
// has finished, successfully or not; each operation's result or error goes to its own caller.

#include <QObject>
#include <coroutine>
#include <deque>
#include <qcoro/qcorotask.h>

namespace vantelo {

class SerialQueue {
 public:
  SerialQueue();
  ~SerialQueue();
  SerialQueue(const SerialQueue&) = delete;
  SerialQueue& operator=(const SerialQueue&) = delete;

  // Holds the queue while alive; its destruction starts the next operation.
  class Turn {
   public:
    explicit Turn(SerialQueue* queue) : _queue(queue) {}
    Turn(Turn&& other) noexcept : _queue(other._queue) { other._queue = nullptr; }
    Turn& operator=(Turn&&) = delete;
    ~Turn() {
      if (_queue) _queue->release();
    }

   private:
    SerialQueue* _queue;
  };

  struct Awaiter {
    SerialQueue* queue;
    bool await_ready() noexcept;
    void await_suspend(std::coroutine_handle<> handle);
    Turn await_resume() noexcept { return Turn(queue); }
  };

  // co_await queue.turn() waits until every earlier turn has ended.
  Awaiter turn() { return Awaiter{this}; }

  // Runs `op` (a callable returning a QCoro::Task) after every earlier operation of this queue.
  template <typename F>
  auto run(F op) -> decltype(op()) {
    Turn turn = co_await this->turn();
    co_return co_await op();
  }

  bool busy() const { return _busy; }

 private:
  void release();

  bool _busy = false;
  std::deque<std::coroutine_handle<>> _waiters;
  // Context for queued resumption: a waiter is resumed from the event loop, never from inside
  // the destructor of the previous turn, so long chains never nest stack frames.
  QObject _context;
};

}  // namespace vantelo
