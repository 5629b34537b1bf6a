#pragma once

// JSON as the stored files need it: insertion-ordered keys, integers kept apart from doubles,
// whole doubles written with ".0", compact output, and the type rules of the record readers.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace vantelo {

using Json = nlohmann::ordered_json;

// Compact UTF-8 text of a value.
std::string dumpJson(const Json& value);
// Appends the compact text of a value to `out` (dumpJson without the copy), so that a long list
// can be written one element at a time.
void appendJson(std::string& out, const Json& value);
void appendJson(QByteArray& out, const Json& value);
// Parses text; malformed input fails with a FormatError carrying `message` (or the parser's text).
Json parseJson(std::string_view text, const QString& message = {});

// A JSON string of a QString's UTF-8 form (converted straight into the string's own storage).
Json jsonString(const QString& s);
std::string utf8(const QString& s);
// An empty object with room for `capacity` keys: records with many keys are then built without
// the object's storage growing (and moving every member) along the way.
inline Json jsonObject(std::size_t capacity) {
  Json j = Json::object();
  j.get_ref<Json::object_t&>().reserve(capacity);
  return j;
}
inline QString qstr(const std::string& s) { return QString::fromStdString(s); }

namespace json {

// Field readers for record decoding. An absent key and an explicit null both read as absent;
// a present value of another type fails with a TypeError naming the key.
const Json* field(const Json& object, const char* key);
bool isNumber(const Json& v);
bool isInteger(const Json& v);

std::optional<QString> optString(const Json& object, const char* key);
QString reqString(const Json& object, const char* key);
// Integers only: a fraction (any JSON number with a decimal point or exponent) is a type error.
std::optional<qint64> optInt(const Json& object, const char* key);
qint64 reqInt(const Json& object, const char* key);
// Any number; an integer is converted to a double.
std::optional<double> optNumber(const Json& object, const char* key);
double reqNumber(const Json& object, const char* key);
std::optional<bool> optBool(const Json& object, const char* key);
// A present list or map; a value of another type is a type error.
const Json* optList(const Json& object, const char* key);
const Json* optMap(const Json& object, const char* key);

// Conversions of single values with the same rules.
QString asString(const Json& v, const char* what);
qint64 asInt(const Json& v, const char* what);
double asNumber(const Json& v, const char* what);

// Fails with a TypeError unless the value is a JSON object.
const Json& requireObject(const Json& v, const char* what);

}  // namespace json
}  // namespace vantelo
