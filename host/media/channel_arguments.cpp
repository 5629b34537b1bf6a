/*
 * Turns the loosely typed values of a channel call into optionals by checking the stored type
 * before converting, so QVariant's own lenient conversions never decide what is accepted.
 */
#include "media/channel_arguments.h"

#include <QMetaType>

namespace vantelo::media {

std::optional<QVariantMap> argumentMap(const QVariant& arguments) {
  if (arguments.typeId() != QMetaType::QVariantMap) return std::nullopt;
  return arguments.toMap();
}

std::optional<QString> textArgument(const QVariantMap& map, const QString& key) {
  const auto it = map.constFind(key);
  if (it == map.constEnd() || it->typeId() != QMetaType::QString) return std::nullopt;
  return it->toString();
}

std::optional<double> numberArgument(const QVariantMap& map, const QString& key) {
  const auto it = map.constFind(key);
  if (it == map.constEnd()) return std::nullopt;
  // QVariant would also turn the text "12" or a boolean into a double, hence this explicit list.
  // Integers beyond 2^53 may be rounded.
  switch (it->typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
      return it->toDouble();
    default:
      return std::nullopt;
  }
}

}  // namespace vantelo::media
