#include "core/json/json_io.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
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

// Bytes a string writer must look at: control characters, quote, backslash, and every byte of
// a multi-byte UTF-8 sequence (checked for validity).
constexpr auto kNeedsLook = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = c < 0x20 || c == '"' || c == '\\' || c >= 0x80;
  return table;
}();

// Whether any of the eight bytes is one of kNeedsLook (exact, no false negatives).
inline bool hasByteNeedingALook(std::uint64_t block) {
  constexpr std::uint64_t ones = 0x0101010101010101ULL;
  constexpr std::uint64_t highs = 0x8080808080808080ULL;
  const auto hasZero = [](std::uint64_t v) { return ((v - ones) & ~v & highs) != 0; };
  const bool high = (block & highs) != 0;
  const bool control = ((block - ones * 0x20) & ~block & highs) != 0;  // some byte < 0x20
  return high || control || hasZero(block ^ (ones * '"')) || hasZero(block ^ (ones * '\\'));
}

// Appends a quoted, escaped string: control characters, quote and backslash escaped as
// nlohmann writes them, every other character as its own UTF-8 bytes.
template <typename Out>
void appendString(Out& out, const std::string& text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  const auto start = out.size();
  out.push_back('"');
  std::size_t run = 0;  // start of the bytes not yet copied
  std::size_t i = 0;
  while (i < size) {
    // Plain printable ASCII runs are skipped eight bytes at a time.
    while (i + 8 <= size) {
      std::uint64_t block;
      std::memcpy(&block, s + i, sizeof block);
      if (hasByteNeedingALook(block)) break;
      i += 8;
    }
    if (i >= size) break;
    const unsigned char c = s[i];
    if (c >= 0x80) {
      const std::size_t n = utf8SequenceLength(s, i, size);
      if (n == 0) {
        // Invalid bytes: the library's writer repairs the string as it always has.
        out.resize(start);
        const std::string repaired = libraryDump(Json(text));
        out.append(repaired.data(), static_cast<decltype(start)>(repaired.size()));
        return;
      }
      i += n;
      continue;
    }
    if (!kNeedsLook[c]) {
      ++i;
      continue;
    }
    out.append(text.data() + run, static_cast<decltype(start)>(i - run));
    switch (c) {
      case '"':
        out.append("\\\"");
        break;
      case '\\':
        out.append("\\\\");
        break;
      case '\b':
        out.append("\\b");
        break;
      case '\f':
        out.append("\\f");
        break;
      case '\n':
        out.append("\\n");
        break;
      case '\r':
        out.append("\\r");
        break;
      case '\t':
        out.append("\\t");
        break;
      default: {
        static const char kHex[] = "0123456789abcdef";
        const char escaped[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
        out.append(escaped, static_cast<decltype(start)>(sizeof escaped));
      }
    }
    run = ++i;
  }
  out.append(text.data() + run, static_cast<decltype(start)>(size - run));
  out.push_back('"');
}

// The shortest text that reads back as the same double, in plain decimal notation (never an
// exponent), with ".0" on whole values; NaN and infinities have no JSON form and are written
// as null, as the library writes them.
template <typename Out>
void appendDouble(Out& out, double value) {
  if (!std::isfinite(value)) {
    out.append("null");
    return;
  }
  char buffer[400];  // the longest fixed form of a double (about 1e308 or 5e-324) fits
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  const std::size_t length = static_cast<std::size_t>(result.ptr - buffer);
  out.append(buffer, static_cast<decltype(out.size())>(length));
  if (std::char_traits<char>::find(buffer, length, '.') == nullptr) out.append(".0");
}

template <typename Out, typename Integer>
void appendInteger(Out& out, Integer value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, static_cast<decltype(out.size())>(result.ptr - buffer));
}

template <typename Out>
void appendValue(Out& out, const Json& value) {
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
    case Json::value_t::string:
      appendString(out, value.get_ref<const std::string&>());
      return;
    case Json::value_t::boolean:
      out.append(value.get<bool>() ? "true" : "false");
      return;
    case Json::value_t::number_integer:
      appendInteger(out, value.get<std::int64_t>());
      return;
    case Json::value_t::number_unsigned:
      appendInteger(out, value.get<std::uint64_t>());
      return;
    case Json::value_t::number_float:
      appendDouble(out, value.get<double>());
      return;
    case Json::value_t::null:
      out.append("null");
      return;
    case Json::value_t::binary:
    case Json::value_t::discarded: {
      const std::string text = libraryDump(value);
      out.append(text.data(), static_cast<decltype(out.size())>(text.size()));
      return;
    }
  }
}

}  // namespace

std::string dumpJson(const Json& value) {
  std::string out;
  appendValue(out, value);
  return out;
}

void appendJson(std::string& out, const Json& value) { appendValue(out, value); }
void appendJson(QByteArray& out, const Json& value) { appendValue(out, value); }

std::string utf8(const QString& s) {
  const std::size_t n = static_cast<std::size_t>(s.size());
  // constData, not utf16(): the latter may copy a string to give it a terminating zero.
  const auto* in = reinterpret_cast<const ushort*>(s.constData());
  // ASCII, the common case of keys, ids and paths: one byte per unit, converted in one pass,
  // four units at a time.
  std::string out(n, '\0');
  char* to = out.data();
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    std::uint64_t block;
    std::memcpy(&block, in + i, sizeof block);
    if (block & 0xFF80FF80FF80FF80ULL) break;
    to[i] = static_cast<char>(in[i]);
    to[i + 1] = static_cast<char>(in[i + 1]);
    to[i + 2] = static_cast<char>(in[i + 2]);
    to[i + 3] = static_cast<char>(in[i + 3]);
  }
  for (; i < n && in[i] < 0x80; ++i) to[i] = static_cast<char>(in[i]);
  if (i == n) return out;
  // Anything else goes through Qt's converter (which also replaces unpaired surrogates).
  const QByteArray bytes = s.toUtf8();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

Json jsonString(const QString& s) { return Json(utf8(s)); }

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
                      .arg(QString::fromUtf8(v.type_name()), QString::fromUtf8(expected), QString::fromUtf8(key)));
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
