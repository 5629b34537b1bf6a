#include "ui/widgets/route_completion.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace vantelo {

void RouteCompletion::complete(QVariant value) {
  if (_completed) return;
  _completed = true;
  _value = std::move(value);
  // Resume from the event loop: the route may be in the middle of its destructor here.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [self = shared_from_this()] { self->deliver(); }, Qt::QueuedConnection);
}

void RouteCompletion::deliver() {
  _delivered = true;
  if (auto waiter = std::exchange(_waiter, nullptr)) waiter.resume();
}

}  // namespace vantelo
