#include "core/errors.h"
#include "core/json/json_io.h"

#include <gtest/gtest.h>

using namespace vantelo;

TEST(JsonIo, WritesCompactWithWholeDoublesAndKeyOrder) {
  Json j = Json::object();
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
    EXPECT_EQ(parseJson(text).get<double>(), d) << text;
  }
  EXPECT_EQ(dumpJson(Json(0.7999)), "0.7999");
}

TEST(JsonIo, IntegerFieldRejectsFractionAndAcceptsInteger) {
  const Json j = parseJson(R"({"i":3,"f":3.0,"s":"3","n":null})");
  EXPECT_EQ(json::optInt(j, "i"), 3);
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
    FAIL();
  } catch (const FormatError& e) {
    EXPECT_EQ(e.message(), QStringLiteral("bad index"));
  }
}
