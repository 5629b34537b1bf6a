/*
 * Forwards a call to the registry under the channel's own name; a null registry gives the same
 * error as a channel without a handler.
 */
#include "core/channel/method_channel.h"

#include "core/channel/channel_registry.h"
#include "core/errors.h"

namespace vantelo {

QCoro::Task<QVariant> MethodChannel::invokeMethod(QString method, QVariant arguments) const {
  if (!_registry) {
    throw MissingPluginException(
        QStringLiteral("No implementation found for method %1 on channel %2").arg(method, _name));
  }
  co_return co_await _registry->invoke(_name, std::move(method), std::move(arguments));
}

}  // namespace vantelo
