/*
 * Pins down the exact text dumpJson writes and the type rules applied when fields are read.
 * Numbers, strings and keys go through dumpJson and are compared with fixed text, with the output
 * of nlohmann's writer, or with the value parseJson reads back. The typed getters are then tried
 * on small parsed documents, where a field of the wrong kind throws while an absent or null
 * optional integer gives no value.
 */
#include "core/errors.h"
#include "core/json/json_io.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vantelo;

TEST(JsonIo, WritesCompactWithWholeDoublesAndKeyOrder) {
  Json j = Json::object();
  // The keys are added out of alphabetical order, so a sorting object type would change the text.
  // 1.0 and 1 must stay distinct as well, since the reader treats them as different types.
  j["z"] = 1.0;
  j["a"] = 1;
  j["m"] = 0.1;
  j["s"] = "舞";
  j["l"] = Json::array({2.5, 3});
  EXPECT_EQ(dumpJson(j), R"({"z":1.0,"a":1,"m":0.1,"s":"舞","l":[2.5,3]})");
}

TEST(JsonIo, DoublesRoundTripInShortestForm) {
  for (double d : {0.7999, 1.0 / 3.0, 1e-7, 123456789.125, -0.0}) {
    const std::string text = dumpJson(Json(d));
    // Equality cannot tell -0.0 from 0.0, so this loop does not prove that the sign survives; the
    // signbit check in JsonDoubleText does.
    EXPECT_EQ(parseJson(text).get<double>(), d) << text;
  }
  EXPECT_EQ(dumpJson(Json(0.7999)), "0.7999");
}

struct DoubleCase {
  double value;
  const char* text;
};
// GoogleTest finds this overload by argument type and uses it to show the parameter; without it
// the struct would be printed as raw bytes.
void PrintTo(const DoubleCase& c, std::ostream* os) { *os << c.text; }

class JsonDoubleText : public ::testing::TestWithParam<DoubleCase> {};

// Plain decimal notation at every magnitude (never "1e-05" or "1e+15"), shortest digits that
// read back as the same double, ".0" on whole values.
TEST_P(JsonDoubleText, ShortestPlainDecimalThatReadsBack) {
  const DoubleCase c = GetParam();
  const std::string text = dumpJson(Json(c.value));
  EXPECT_EQ(text, c.text);
  const Json back = parseJson(text);
  // Checked apart from the value because a lost ".0" would go unnoticed below: "42" reads back as
  // an integer, which still converts to an equal double.
  ASSERT_TRUE(back.is_number_float()) << text;
  EXPECT_EQ(back.get<double>(), c.value) << text;
  EXPECT_EQ(std::signbit(back.get<double>()), std::signbit(c.value)) << text;
  // Inside documents too.
  EXPECT_EQ(dumpJson(Json::array({c.value})), std::string("[") + c.text + "]");
}

// Doubles near 123456789012345678 are 16 apart, so that literal is stored as 123456789012345680.
// Its shortest digits are 12345678901234568, and a zero fills the units place before ".0".
INSTANTIATE_TEST_SUITE_P(Values, JsonDoubleText,
                         ::testing::Values(DoubleCase{1e-5, "0.00001"}, DoubleCase{1e15, "1000000000000000.0"},
                                           DoubleCase{1.5e-7, "0.00000015"},
                                           DoubleCase{123456789012345678.0, "123456789012345680.0"},
                                           DoubleCase{-1e-5, "-0.00001"}, DoubleCase{-1e15, "-1000000000000000.0"},
                                           DoubleCase{-2.5e-9, "-0.0000000025"}, DoubleCase{1e-4, "0.0001"},
                                           DoubleCase{0.1, "0.1"}, DoubleCase{1.0 / 3.0, "0.3333333333333333"},
                                           DoubleCase{1e21, "1000000000000000000000.0"}, DoubleCase{0.0, "0.0"},
                                           DoubleCase{-0.0, "-0.0"}, DoubleCase{42.0, "42.0"},
                                           DoubleCase{1e14 + 0.5, "100000000000000.5"}));

// Strings and keys are written byte for byte as nlohmann's own writer writes them (escapes,
// UTF-8 passed through, invalid bytes repaired).
class JsonStringText : public ::testing::TestWithParam<std::string> {};

TEST_P(JsonStringText, SameBytesAsTheLibraryWriter) {
  const std::string& s = GetParam();
  const auto reference = [](const Json& j) {
    // No indent, no ASCII escaping, and invalid UTF-8 replaced. With nlohmann's default strict
    // handler, the malformed samples would throw instead of giving a text to compare.
    return j.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
  };
  EXPECT_EQ(dumpJson(Json(s)), reference(Json(s)));
  Json object = Json::object();
  // The text serves as key and value at once, and "next" follows it, so a mistake in closing the
  // string or in the separators after it shows too.
  object[s] = s;
  object["next"] = Json::array({s, 1});
  EXPECT_EQ(dumpJson(object), reference(object));
}

// The sample with an embedded NUL passes its length, 6, explicitly; built from the bare literal,
// the string would end after "nul".
INSTANTIATE_TEST_SUITE_P(Texts, JsonStringText,
                         ::testing::Values(std::string(), std::string("plain"), std::string("舞段 🎵 é"),
                                           std::string("a\"b\\c/d"), std::string("\b\f\n\r\t"),
                                           std::string("\x01\x1f\x7f", 3), std::string("nul\0in", 6),
                                           std::string("bad \xff byte"), std::string("cut \xe8\x88"),
                                           std::string("\xed\xa0\x80 surrogate"), std::string("\xc0\xaf overlong"),
                                           std::string("\xf4\x90\x80\x80 too high"),
                                           std::string("\xf0\x9f\x8e\xb5 ok and \x80 stray")));

TEST(JsonIo, IntegerFieldRejectsFractionAndAcceptsInteger) {
  const Json j = parseJson(R"({"i":3,"f":3.0,"s":"3","n":null})");
  EXPECT_EQ(json::optInt(j, "i"), 3);
  // 3.0 is rejected although it is whole: what counts is the type the parser stored, not the
  // value. Null and a missing key both give an empty result for optInt, while reqInt throws on
  // null.
  EXPECT_THROW(json::optInt(j, "f"), TypeError);
  EXPECT_THROW(json::optInt(j, "s"), TypeError);
  EXPECT_FALSE(json::optInt(j, "n").has_value());
  EXPECT_FALSE(json::optInt(j, "missing").has_value());
  EXPECT_THROW(json::reqInt(j, "n"), TypeError);
}

TEST(JsonIo, NumberFieldAcceptsIntegers) {
  const Json j = parseJson(R"({"i":3,"f":2.5,"b":true})");
  EXPECT_DOUBLE_EQ(*json::optNumber(j, "i"), 3.0);
  EXPECT_DOUBLE_EQ(*json::optNumber(j, "f"), 2.5);
  // Integers widen to a number, but a boolean does not count as 0 or 1.
  EXPECT_THROW(json::optNumber(j, "b"), TypeError);
}

TEST(JsonIo, OtherTypedFields) {
  const Json j = parseJson(R"({"s":"x","b":false,"l":[1],"m":{},"wrong":1})");
  EXPECT_EQ(json::optString(j, "s"), QStringLiteral("x"));
  EXPECT_THROW(json::optString(j, "wrong"), TypeError);
  EXPECT_EQ(json::optBool(j, "b"), false);
  EXPECT_THROW(json::optBool(j, "wrong"), TypeError);
  EXPECT_NE(json::optList(j, "l"), nullptr);
  EXPECT_THROW(json::optList(j, "m"), TypeError);
  EXPECT_NE(json::optMap(j, "m"), nullptr);
  EXPECT_THROW(json::optMap(j, "l"), TypeError);
}

TEST(JsonIo, MalformedTextIsAFormatErrorWithTheGivenMessage) {
  try {
    parseJson("[1,", QStringLiteral("bad index"));
    // Reached only if parsing the cut-off array throws nothing; without it the test would then
    // pass with no check made.
    FAIL();
  } catch (const FormatError& e) {
    EXPECT_EQ(e.message(), QStringLiteral("bad index"));
  }
}
