#include "core/json/json_io.h"

#include <charconv>
#include <cmath>

#include "core/errors.h"

namespace vantelo {

namespace {

// nlohmann's own writer of one value; strings it has to repair go through it, so that their
// bytes stay exactly what they always were. Strings always come from QString, so they are
// valid UTF-8; replace keeps a stray byte from ever aborting a write.
std::string libraryDump(const Json& value) {
  return value.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
}

// Length of the valid UTF-8 sequence starting at `s[i]` (a byte >= 0x80), or 0 when it is not
// one (overlong forms, surrogates and code points above U+10FFFF are not valid).
std::size_t utf8SequenceLength(const unsigned char* s, std::size_t i, std::size_t size) {
  const unsigned char b = s[i];
  auto cont = [&](std::size_t k) { return i + k < size && (s[i + k] & 0xC0) == 0x80; };
  if (b >= 0xC2 && b <= 0xDF) return cont(1) ? 2 : 0;
  if (b >= 0xE0 && b <= 0xEF) {
    if (!cont(1) || !cont(2)) return 0;
    if (b == 0xE0 && s[i + 1] < 0xA0) return 0;   // overlong
    if (b == 0xED && s[i + 1] >= 0xA0) return 0;  // surrogate
    return 3;
  }
  if (b >= 0xF0 && b <= 0xF4) {
    if (!cont(1) || !cont(2) || !cont(3)) return 0;
    if (b == 0xF0 && s[i + 1] < 0x90) return 0;   // overlong
    if (b == 0xF4 && s[i + 1] >= 0x90) return 0;  // above U+10FFFF
    return 4;
  }
  return 0;
}

// Appends a quoted, escaped string: control characters, quote and backslash escaped as
// nlohmann writes them, every other character as its own UTF-8 bytes.
void appendString(std::string& out, const std::string& text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  const std::size_t start = out.size();
  out.push_back('"');
  std::size_t run = 0;  // start of the bytes not yet copied
  std::size_t i = 0;
  while (i < size) {
    const unsigned char c = s[i];
    if (c >= 0x80) {
      const std::size_t n = utf8SequenceLength(s, i, size);
      if (n == 0) {
        // Invalid bytes: the library's writer repairs the string as it always has.
        out.resize(start);
        out.append(libraryDump(Json(text)));
        return;
      }
      i += n;
      continue;
    }
    if (c >= 0x20 && c != '"' && c != '\\') {
      ++i;
      continue;
    }
    out.append(text, run, i - run);
    switch (c) {
      case '"': out.append("\\\""); break;
      case '\\': out.append("\\\\"); break;
      case '\b': out.append("\\b"); break;
      case '\f': out.append("\\f"); break;
      case '\n': out.append("\\n"); break;
      case '\r': out.append("\\r"); break;
      case '\t': out.append("\\t"); break;
      default: {
        static const char kHex[] = "0123456789abcdef";
        const char escaped[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
        out.append(escaped, sizeof escaped);
      }
    }
    run = ++i;
  }
  out.append(text, run, size - run);
  out.push_back('"');
}

// The shortest text that reads back as the same double, in plain decimal notation (never an
// exponent), with ".0" on whole values; NaN and infinities have no JSON form and are written
// as null, as the library writes them.
void appendDouble(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out.append("null");
    return;
  }
  char buffer[400];  // the longest fixed form of a double (about 1e308 or 5e-324) fits
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  const std::size_t length = static_cast<std::size_t>(result.ptr - buffer);
  out.append(buffer, length);
  if (std::char_traits<char>::find(buffer, length, '.') == nullptr) out.append(".0");
}

template <typename Integer>
void appendInteger(std::string& out, Integer value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

void appendValue(std::string& out, const Json& value) {
  switch (value.type()) {
    case Json::value_t::object: {
      out.push_back('{');
      bool first = true;
      for (const auto& [key, member] : value.get_ref<const Json::object_t&>()) {
        if (!first) out.push_back(',');
        first = false;
        appendString(out, key);
        out.push_back(':');
        appendValue(out, member);
      }
      out.push_back('}');
      return;
    }
    case Json::value_t::array: {
      out.push_back('[');
      bool first = true;
      for (const Json& element : value) {
        if (!first) out.push_back(',');
        first = false;
        appendValue(out, element);
      }
      out.push_back(']');
      return;
    }
    case Json::value_t::string: appendString(out, value.get_ref<const std::string&>()); return;
    case Json::value_t::boolean: out.append(value.get<bool>() ? "true" : "false"); return;
    case Json::value_t::number_integer: appendInteger(out, value.get<std::int64_t>()); return;
    case Json::value_t::number_unsigned: appendInteger(out, value.get<std::uint64_t>()); return;
    case Json::value_t::number_float: appendDouble(out, value.get<double>()); return;
    case Json::value_t::null: out.append("null"); return;
    case Json::value_t::binary:
    case Json::value_t::discarded: out.append(libraryDump(value)); return;
  }
}

}  // namespace

std::string dumpJson(const Json& value) {
  std::string out;
  appendValue(out, value);
  return out;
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
