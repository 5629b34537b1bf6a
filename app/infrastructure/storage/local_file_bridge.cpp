/*
 * Each call sends one named method over the channel, suspends until the reply comes, and checks
 * the reply's type before reading it, so an absent or oddly typed answer becomes an empty map, an
 * absent value or false.
 */
#include "infrastructure/storage/local_file_bridge.h"

#include <QMetaType>

namespace vantelo {

namespace {

// QVariant would also convert text and floating-point values to a number. Only these integer types
// count here, so "12" or 12.0 under "availableBytes" is taken as absent.
bool isInteger(const QVariant& value) {
  switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
      return true;
    default:
      return false;
  }
}

}  // namespace

LocalFileBridge::LocalFileBridge(ChannelRegistry* registry) : _channel(QString::fromLatin1(kChannel), registry) {}

QCoro::Task<QVariantMap> LocalFileBridge::appInfo() const {
  const QVariant reply = co_await _channel.invokeMethod(QStringLiteral("appInfo"));
  if (reply.typeId() != QMetaType::QVariantMap) co_return QVariantMap{};
  co_return reply.toMap();
}

QCoro::Task<std::optional<qint64>> LocalFileBridge::availableSpace() const {
  const QVariant reply = co_await _channel.invokeMethod(QStringLiteral("availableSpace"));
  if (reply.typeId() != QMetaType::QVariantMap) co_return std::nullopt;
  const QVariant bytes = reply.toMap().value(QStringLiteral("availableBytes"));
  if (!isInteger(bytes)) co_return std::nullopt;
  co_return bytes.toLongLong();
}

QCoro::Task<bool> LocalFileBridge::exportFile(QString path) const {
  QVariantMap arguments;
  arguments.insert(QStringLiteral("path"), path);
  const QVariant reply = co_await _channel.invokeMethod(QStringLiteral("exportFile"), arguments);
  co_return reply.typeId() == QMetaType::Bool&& reply.toBool();
}

}  // namespace vantelo
