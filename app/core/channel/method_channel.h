/*
 * Keeps a channel name together with a plain pointer to a registry that it does not own, so copies
 * of one channel share the same registry.
 */
#pragma once

#include <QString>
#include <QVariant>
#include <qcoro/qcorotask.h>

namespace vantelo {

class ChannelRegistry;

// The caller's side of one named channel.
class MethodChannel {
 public:
  MethodChannel(QString name, ChannelRegistry* registry) : _name(std::move(name)), _registry(registry) {}
  const QString& name() const { return _name; }
  QCoro::Task<QVariant> invokeMethod(QString method, QVariant arguments = {}) const;

 private:
  QString _name;
  ChannelRegistry* _registry;
};

}  // namespace vantelo
