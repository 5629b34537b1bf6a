/*
 * Checks the beat grid of a pack: its JSON form, the length of eight counts, copying with changes,
 * and import of the beats tool's output. There are two readers with different rules: fromJson
 * takes the form that toJson writes, while fromBeatsToolJson converts a position in seconds to
 * count1Ms and fills in a method name. Both tolerate missing keys and skip list entries that are
 * not objects, but throw when a known key holds the wrong type. Most checks compare whole
 * PackBeats values or whole JSON texts, so an extra or lost field shows up.
 */
#include "features/practice/domain/entities/pack_beats.h"

#include <gtest/gtest.h>

#include "core/errors.h"

using namespace vantelo;

TEST(PackBeats, EmptyGridRoundTripsAsEmptyObject) {
  EXPECT_EQ(dumpJson(PackBeats{}.toJson()), "{}");
  EXPECT_EQ(PackBeats::fromJson(parseJson("{}")), PackBeats{});
  // A null Json reads like an empty object and does not throw.
  EXPECT_EQ(PackBeats::fromJson(Json()), PackBeats{});
  EXPECT_FALSE(PackBeats{}.isUsable());
}

TEST(PackBeats, WritesOnlyKeysWithValues) {
  const PackBeats b{120.0, 1500, std::nullopt, {}};
  EXPECT_EQ(dumpJson(b.toJson()), R"({"bpm":120.0,"count1Ms":1500})");
  EXPECT_TRUE(b.isUsable());
  // A count1Ms of 0 is a value and is written, unlike a missing one. In the segments, "partial"
  // appears only when it is true.
  const PackBeats full{97.5,
                       0,
                       QStringLiteral("local.energy_bpm"),
                       {BeatSegment{0, 0.0, 12.5, false}, BeatSegment{1, 12.5, 14.0, true}}};
  const std::string text = dumpJson(full.toJson());
  EXPECT_EQ(text, R"({"bpm":97.5,"count1Ms":0,"method":"local.energy_bpm","segments":)"
                  R"([{"index":0,"start":0.0,"end":12.5},{"index":1,"start":12.5,"end":14.0,"partial":true}]})");
  EXPECT_EQ(PackBeats::fromJson(parseJson(text)), full);
}

TEST(PackBeats, ReadsIntegerBpmAndSkipsNonObjectSegments) {
  // The object stands second in the array and has no index, yet it comes out with index 0. Its
  // whole-number start and end are read as doubles.
  const PackBeats b = PackBeats::fromJson(parseJson(R"({"bpm":120,"segments":[3,{"start":1,"end":2},"x"]})"));
  EXPECT_EQ(b.bpm, 120.0);
  ASSERT_EQ(b.segments.size(), 1);
  EXPECT_EQ(b.segments[0], (BeatSegment{0, 1.0, 2.0, false}));
  // A "segments" value that is not a list gives an empty list, whereas a wrong type inside a
  // segment object throws (see BeatsWrongType).
  EXPECT_TRUE(PackBeats::fromJson(parseJson(R"({"segments":{"a":1}})")).segments.isEmpty());
  // Usable needs both parts: here bpm is set but count1Ms is missing, and in the next check
  // count1Ms is set but bpm is 0.
  EXPECT_FALSE(b.isUsable());
  EXPECT_FALSE((PackBeats{0.0, 10, {}, {}}).isUsable());
}

class BeatsWrongType : public ::testing::TestWithParam<const char*> {};
TEST_P(BeatsWrongType, FailsTheRead) {
  EXPECT_THROW(PackBeats::fromJson(parseJson(GetParam())), TypeError) << GetParam();
}
// count1Ms must be a JSON integer: even 1.0 is refused, although bpm accepts the integer 120.
INSTANTIATE_TEST_SUITE_P(Keys, BeatsWrongType,
                         ::testing::Values(R"({"bpm":"120"})", R"({"count1Ms":1.5})", R"({"count1Ms":1.0})",
                                           R"({"method":3})", R"({"segments":[{"index":"1"}]})",
                                           R"({"segments":[{"start":"0"}]})", R"({"segments":[{"partial":1}]})"));

struct EightCase {
  std::optional<double> bpm;
  std::optional<qint64> expected;
};
// gtest finds this by argument type, so it must stay in the namespace of EightCase. Without it a
// failing case would be shown as raw bytes.
void PrintTo(const EightCase& c, std::ostream* os) {
  if (c.bpm) {
    *os << "bpm " << *c.bpm;
  } else {
    *os << "no bpm";
  }
}
class EightCountDuration : public ::testing::TestWithParam<EightCase> {};
TEST_P(EightCountDuration, RoundsHalvesAwayFromZero) {
  EXPECT_EQ((PackBeats{GetParam().bpm, {}, {}, {}}).eightCountDuration(), GetParam().expected);
}
// Eight beats last 8 * 60000 / bpm ms, so 97 bpm gives 480000 / 97 = 4948.45, rounded to 4948. A
// missing, zero or negative bpm has no duration. At 1e-300 the quotient is about 4.8e305, which no
// qint64 can hold, so the result is empty as well.
INSTANTIATE_TEST_SUITE_P(Values, EightCountDuration,
                         ::testing::Values(EightCase{120.0, 4000}, EightCase{97.0, 4948}, EightCase{64.0, 7500},
                                           // 480000 / 96000 = 5 exactly; 480000 / 192000 = 2.5 → 3
                                           EightCase{192000.0, 3}, EightCase{std::nullopt, std::nullopt},
                                           EightCase{0.0, std::nullopt}, EightCase{-120.0, std::nullopt},
                                           EightCase{1e-300, std::nullopt}));

TEST(PackBeats, CopyWithClearsAndKeeps) {
  const PackBeats b{120.0, 1500, QStringLiteral("tap"), {BeatSegment{0, 0, 1, false}}};
  // The clear flag wins over a value given in the same call: 900 is dropped.
  const PackBeats noCount = b.copyWith({.count1Ms = 900, .clearCount1 = true});
  EXPECT_FALSE(noCount.count1Ms);
  EXPECT_EQ(noCount.bpm, b.bpm);
  EXPECT_EQ(noCount.method, b.method);
  EXPECT_EQ(noCount.segments, b.segments);
  const PackBeats moved = b.copyWith({.count1Ms = 500});
  EXPECT_EQ(moved, (PackBeats{120.0, 500, QStringLiteral("tap"), b.segments}));
  EXPECT_EQ(b.copyWith({.clearBpm = true, .clearMethod = true}),
            (PackBeats{std::nullopt, 1500, std::nullopt, b.segments}));
  // An empty list that is passed in replaces the segments, while leaving the field out keeps them,
  // as the last check shows.
  EXPECT_EQ(b.copyWith({.bpm = 90.0, .method = QStringLiteral("local.energy_bpm"), .segments = QList<BeatSegment>{}}),
            (PackBeats{90.0, 1500, QStringLiteral("local.energy_bpm"), {}}));
  EXPECT_EQ(b.copyWith({}), b);
}

struct OneTimeCase {
  const char* oneTime;
  qint64 expectedMs;
};
void PrintTo(const OneTimeCase& c, std::ostream* os) { *os << "one_time " << c.oneTime; }
class BeatsToolOneTime : public ::testing::TestWithParam<OneTimeCase> {};
TEST_P(BeatsToolOneTime, RoundsToMilliseconds) {
  const std::string text = std::string(R"({"bpm":128,"one_time":)") + GetParam().oneTime + "}";
  EXPECT_EQ(PackBeats::fromBeatsToolJson(parseJson(text)).count1Ms, GetParam().expectedMs) << text;
}
// Seconds become milliseconds with halves rounded away from zero: 0.2345 s is 234.5 ms and gives
// 235, -0.0015 s is -1.5 ms and gives -2. Negative positions are kept, not clamped to 0.
INSTANTIATE_TEST_SUITE_P(Values, BeatsToolOneTime,
                         ::testing::Values(OneTimeCase{"0.2345", 235}, OneTimeCase{"1.0005", 1001},
                                           OneTimeCase{"2", 2000}, OneTimeCase{"0.0004", 0}, OneTimeCase{"-0.0015", -2},
                                           OneTimeCase{"12.3456", 12346}));

TEST(PackBeats, BeatsToolFileKeepsOnlyItsKeys) {
  // Keys such as duration and confidence_score are ignored, and the stray 7 among the segments is
  // skipped, which leaves two.
  const PackBeats b = PackBeats::fromBeatsToolJson(parseJson(
      R"({"bpm":97.3,"one_time":0.5,"duration":180.0,"one_beat_index":3,"confidence_score":0.9,)"
      R"("segments":[{"index":0,"start":0,"end":30.5},7,{"index":1,"start":30.5,"end":31,"partial":true}]})"));
  EXPECT_EQ(b.bpm, 97.3);
  EXPECT_EQ(b.count1Ms, 500);
  EXPECT_EQ(b.method, "tools/beats");
  ASSERT_EQ(b.segments.size(), 2);
  EXPECT_TRUE(b.segments[1].partial);
  EXPECT_EQ(PackBeats::fromBeatsToolJson(parseJson(R"({"method":"madmom","bpm":null})")),
            (PackBeats{std::nullopt, std::nullopt, QStringLiteral("madmom"), {}}));
  // A null method counts as absent, so the default name is used; a given name such as "madmom" is
  // kept.
  EXPECT_EQ(PackBeats::fromBeatsToolJson(parseJson(R"({"method":null})")).method, "tools/beats");
}

TEST(PackBeats, BeatsToolFileRejectsWrongShapes) {
  EXPECT_THROW(PackBeats::fromBeatsToolJson(parseJson("[1,2]")), TypeError);
  EXPECT_THROW(PackBeats::fromBeatsToolJson(parseJson(R"({"bpm":"fast"})")), TypeError);
  EXPECT_THROW(PackBeats::fromBeatsToolJson(parseJson(R"({"one_time":"0"})")), TypeError);
  EXPECT_THROW(PackBeats::fromBeatsToolJson(parseJson(R"({"method":1})")), TypeError);
  try {
    // 1e300 has the right type but its millisecond value does not fit a qint64, so the error is a
    // FormatError with its own message. An exception not caught here would leave the test body,
    // and gtest would count it as a failure.
    PackBeats::fromBeatsToolJson(parseJson(R"({"bpm":120,"one_time":1e300})"));
    FAIL() << "no error";
  } catch (const FormatError& e) {
    EXPECT_EQ(e.message(), "one_time out of range");
  }
}
