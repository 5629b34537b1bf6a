#include "core/json/json_io.h"

#include "core/errors.h"

namespace vantelo {

std::string dumpJson(const Json& value) {
  // Strings always come from QString, so they are valid UTF-8; replace keeps a stray byte from
  // ever aborting a write.
  return value.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
}

Json parseJson(std::string_view text, const QString& message) {
  try {
    return Json::parse(text.begin(), text.end());
  } catch (const nlohmann::json::exception& e) {
    throw FormatError(message.isEmpty() ? QString::fromUtf8(e.what()) : message);
  }
}

namespace json {

namespace {
[[noreturn]] void wrongType(const char* key, const char* expected, const Json& v) {
  throw TypeError(QStringLiteral("type '%1' is not a subtype of type '%2' of '%3'")
                      .arg(QString::fromUtf8(v.type_name()), QString::fromUtf8(expected),
                           QString::fromUtf8(key)));
}
}  // namespace

const Json* field(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

bool isNumber(const Json& v) { return v.is_number(); }
bool isInteger(const Json& v) { return v.is_number_integer(); }

QString asString(const Json& v, const char* what) {
  if (!v.is_string()) wrongType(what, "String", v);
  return QString::fromStdString(v.get_ref<const std::string&>());
}

qint64 asInt(const Json& v, const char* what) {
  if (v.is_number_unsigned()) {
    auto u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())) wrongType(what, "int", v);
    return static_cast<qint64>(u);
  }
  if (!v.is_number_integer()) wrongType(what, "int", v);
  return v.get<qint64>();
}

double asNumber(const Json& v, const char* what) {
  if (!v.is_number()) wrongType(what, "num", v);
  return v.get<double>();
}

const Json& requireObject(const Json& v, const char* what) {
  if (!v.is_object()) wrongType(what, "Map<String, dynamic>", v);
  return v;
}

std::optional<QString> optString(const Json& object, const char* key) {
  const Json* v = field(object, key);
  if (!v) return std::nullopt;
  return asString(*v, key);
}

QString reqString(const Json& object, const char* key) {
  const Json* v = field(object, key);
  if (!v) throw TypeError(QStringLiteral("type 'Null' is not a subtype of type 'String' of '%1'").arg(key));
  return asString(*v, key);
}

std::optional<qint64> optInt(const Json& object, const char* key) {
  const Json* v = field(object, key);
  if (!v) return std::nullopt;
  return asInt(*v, key);
}

qint64 reqInt(const Json& object, const char* key) {
  const Json* v = field(object, key);
  if (!v) throw TypeError(QStringLiteral("type 'Null' is not a subtype of type 'int' of '%1'").arg(key));
  return asInt(*v, key);
}

std::optional<double> optNumber(const Json& object, const char* key) {
  const Json* v = field(object, key);
  if (!v) return std::nullopt;
  return asNumber(*v, key);
}

double reqNumber(const Json& object, const char* key) {
  const Json* v = field(object, key);
  if (!v) throw TypeError(QStringLiteral("type 'Null' is not a subtype of type 'num' of '%1'").arg(key));
  return asNumber(*v, key);
}

std::optional<bool> optBool(const Json& object, const char* key) {
  const Json* v = field(object, key);
  if (!v) return std::nullopt;
  if (!v->is_boolean()) wrongType(key, "bool", *v);
  return v->get<bool>();
}

const Json* optList(const Json& object, const char* key) {
  const Json* v = field(object, key);
  if (!v) return nullptr;
  if (!v->is_array()) wrongType(key, "List<dynamic>", *v);
  return v;
}

const Json* optMap(const Json& object, const char* key) {
  const Json* v = field(object, key);
  if (!v) return nullptr;
  if (!v->is_object()) wrongType(key, "Map<String, dynamic>", *v);
  return v;
}

}  // namespace json
}  // namespace vantelo
