#pragma once

// Reading the argument maps of channel calls with the channel rules: only a map counts as
// arguments, a key of the wrong type counts as absent.

#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <optional>

namespace vantelo::media {

// The arguments as a map, or nullopt when they are not a map.
std::optional<QVariantMap> argumentMap(const QVariant& arguments);
// The text under `key`, or nullopt when it is missing or not text.
std::optional<QString> textArgument(const QVariantMap& map, const QString& key);
// The number (integer or floating) under `key`, or nullopt when it is missing or not a number
// (a boolean is not a number).
std::optional<double> numberArgument(const QVariantMap& map, const QString& key);

}  // namespace vantelo::media
