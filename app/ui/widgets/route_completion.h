#pragma once

// The result of a modal route (dialog or panel) that a flow awaits. The route completes it once,
// when it closes or is destroyed; the waiting coroutine resumes from the event loop afterwards,
// never inside the route's own destructor, so it can safely check its screen there.

#include <QVariant>
#include <coroutine>
#include <memory>

namespace vantelo {

class RouteCompletion : public std::enable_shared_from_this<RouteCompletion> {
 public:
  // First call wins; later calls are ignored.
  void complete(QVariant value);
  bool isCompleted() const { return _completed; }

  struct Awaiter {
    std::shared_ptr<RouteCompletion> state;
    bool await_ready() const noexcept { return state->_delivered; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { state->_waiter = handle; }
    QVariant await_resume() const { return state->_value; }
  };

 private:
  void deliver();

  bool _completed = false;
  bool _delivered = false;
  QVariant _value;
  std::coroutine_handle<> _waiter;
};

}  // namespace vantelo
