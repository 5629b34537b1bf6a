#pragma once

// Named channels inside one process: a channel is a name plus asynchronous method calls.
// Handlers run on the UI thread, move heavy work to a worker, and reply with a value, throw a
// PlatformException {code, message, details}, or throw MissingPluginException for a method they
// do not implement. Arguments and results are values, copied across.

#include <QHash>
#include <QString>
#include <QVariant>
#include <functional>
#include <qcoro/qcorotask.h>

namespace vantelo {

using ChannelHandler = std::function<QCoro::Task<QVariant>(QString method, QVariant arguments)>;

class ChannelRegistry {
 public:
  // Registers (or, with an empty handler, removes) the handler of a channel.
  void setHandler(const QString& channel, ChannelHandler handler);
  bool hasHandler(const QString& channel) const;

  // Calls `method` on `channel`. No handler: MissingPluginException.
  QCoro::Task<QVariant> invoke(QString channel, QString method, QVariant arguments);

  // The opposite direction of the same channel names: handlers the application installs for
  // calls the host makes (`vantelo/keys` → `keyDown`). Kept apart so that both sides of one
  // channel can have a handler at once.
  void setApplicationHandler(const QString& channel, ChannelHandler handler);
  bool hasApplicationHandler(const QString& channel) const;
  QCoro::Task<QVariant> invokeApplication(QString channel, QString method, QVariant arguments);

 private:
  QHash<QString, ChannelHandler> _handlers;
  QHash<QString, ChannelHandler> _applicationHandlers;
};

// The answer of a handler to a method it does not know.
[[noreturn]] void throwNotImplemented(const QString& channel, const QString& method);

}  // namespace vantelo
