/*
 * Keeps two separate tables from channel name to handler, one for each direction of calls. Both
 * invoke methods look up the name, copy the handler and await it; an unknown name ends in
 * MissingPluginException. Being coroutines, they deliver that error when the task is awaited.
 */
#include "core/channel/channel_registry.h"

#include "core/errors.h"

namespace vantelo {

void ChannelRegistry::setHandler(const QString& channel, ChannelHandler handler) {
  // An empty handler is never stored, so a name found in the table can always be called.
  if (handler) {
    _handlers.insert(channel, std::move(handler));
  } else {
    _handlers.remove(channel);
  }
}

bool ChannelRegistry::hasHandler(const QString& channel) const { return _handlers.contains(channel); }

void throwNotImplemented(const QString& channel, const QString& method) {
  // Both values go into one arg call, so a %2 inside a method name is not itself replaced.
  throw MissingPluginException(
      QStringLiteral("No implementation found for method %1 on channel %2").arg(method, channel));
}

QCoro::Task<QVariant> ChannelRegistry::invoke(QString channel, QString method, QVariant arguments) {
  auto it = _handlers.constFind(channel);
  if (it == _handlers.constEnd()) throwNotImplemented(channel, method);
  // A copy: the handler may be replaced or removed while this call is in flight.
  ChannelHandler handler = it.value();
  co_return co_await handler(std::move(method), std::move(arguments));
}

void ChannelRegistry::setApplicationHandler(const QString& channel, ChannelHandler handler) {
  if (handler) {
    _applicationHandlers.insert(channel, std::move(handler));
  } else {
    _applicationHandlers.remove(channel);
  }
}

bool ChannelRegistry::hasApplicationHandler(const QString& channel) const {
  return _applicationHandlers.contains(channel);
}

QCoro::Task<QVariant> ChannelRegistry::invokeApplication(QString channel, QString method, QVariant arguments) {
  auto it = _applicationHandlers.constFind(channel);
  if (it == _applicationHandlers.constEnd()) throwNotImplemented(channel, method);
  // The copy lives in this coroutine's frame until the awaited call ends, which keeps a lambda
  // handler's captures valid for that long.
  ChannelHandler handler = it.value();
  co_return co_await handler(std::move(method), std::move(arguments));
}

}  // namespace vantelo
