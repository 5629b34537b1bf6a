/*
 * Checks a recorded take, the mapping from reference time to time in the take's file, and the JSON
 * form of both the take and its clock alignment. PracticeTake and RecordingAlignment are built
 * from plain field structs and validated on construction, so the tests start from a valid struct,
 * change it and build again. A take's mapping combines its reference start, its speed, the
 * optional alignment and a manual offset; TimeMapping does the final linear step with saturating
 * rounding. baseFields() and alignmentFields() belong together: they share the speed 0.5 and the
 * start at 12 s.
 */
#include "features/recording/domain/practice_take.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/errors.h"
#include "features/recording/data/practice_take_dto.h"

using namespace vantelo;

namespace {

// Gives the message of a VanteloError or a marker for success, so a check for an exact message
// also fails when nothing is thrown.
QString errorMessage(const std::function<void()>& f) {
  try {
    f();
  } catch (const VanteloError& e) {
    return e.message();
  }
  return QStringLiteral("<no error>");
}

// A valid take without alignment: 8 s of reference, from 12 s to 20 s, at half speed, which fill
// 16 s of recording. Many expected numbers below follow from the start and the speed, so changing
// either here means working them out again.
PracticeTakeFields baseFields() {
  PracticeTakeFields f;
  f.id = QStringLiteral("take_1700000000000000_0");
  f.packId = QStringLiteral("pack_1");
  f.videoPath = QStringLiteral("/lib/follow_recordings/t.mp4");
  f.referencePath = QStringLiteral("/lib/pack_videos/r.mp4");
  f.createdAt = DateTime::fromMicros(1700000000123456);
  f.referenceStartMs = 12000;
  f.referenceEndMs = 20000;
  f.referenceSpeed = 0.5;
  f.referenceMirrored = true;
  f.selfieMirrored = true;
  return f;
}

// A correlation that agrees with itself: 2,000,000 µs of host time at speed 0.5 must move the
// reference by 1,000,000 µs. A test that changes a host time, a reference time or the speed alone
// breaks this balance and may meet the drift check.
RecordingAlignmentFields alignmentFields() {
  RecordingAlignmentFields a;
  a.captureHostUs = 1'000'000'000;
  a.fileFirstFrameUs = 33'000;
  a.referenceAtCaptureUs = 12'000'000;
  a.referenceSpeed = 0.5;
  a.sampleHostUs = 1'002'000'000;                // 2 s later
  a.sampleReferenceUs = 12'000'000 + 1'000'000;  // advanced 1 s at half speed
  a.displayPositionUs = 12'010'000;
  a.displayHostUs = 1'000'020'000;
  return a;
}

}  // namespace

TEST(TimeMapping, TargetTimeAndScaleCheck) {
  const TimeMapping m(-24'000'000, 2.0);
  // The mapping is offset + scale * time: -24,000,000 + 2 * 13,000,000 = 2,000,000.
  EXPECT_EQ(m.targetTime(13'000'000), 2'000'000);
  EXPECT_EQ(TimeMapping(0, 1.0 / 3.0).targetTime(1), 0);
  EXPECT_EQ(TimeMapping(0, 0.5).targetTime(3), 2);    // 1.5 → 2
  EXPECT_EQ(TimeMapping(0, 0.5).targetTime(-3), -2);  // −1.5 → −2
  // NaN needs its own case, because each comparison with it is false and a bare "scale <= 0" test
  // would let it pass.
  for (double bad : {0.0, -1.0, std::numeric_limits<double>::infinity(), std::nan("")}) {
    try {
      TimeMapping(0, bad);
      FAIL() << bad;
    } catch (const ArgumentError& e) {
      EXPECT_EQ(e.name(), "scale");
      EXPECT_EQ(e.message(), "must be finite and positive");
      EXPECT_EQ(e.text(), "Invalid argument (scale): must be finite and positive");
    }
  }
}

TEST(TimeMapping, RoundingHelpersSaturate) {
  EXPECT_EQ(roundHalfAwayFromZero(2.5), 3);
  EXPECT_EQ(roundHalfAwayFromZero(-2.5), -3);
  EXPECT_EQ(roundHalfAwayFromZero(2.4999), 2);
  // Converting a double outside the qint64 range is undefined in C++, so values too large are held
  // at the nearest limit and NaN becomes 0.
  EXPECT_EQ(roundHalfAwayFromZero(1e300), std::numeric_limits<qint64>::max());
  EXPECT_EQ(roundHalfAwayFromZero(-1e300), std::numeric_limits<qint64>::min());
  EXPECT_EQ(roundHalfAwayFromZero(std::nan("")), 0);
  // Signed overflow is undefined as well; the sum stays at the maximum instead of wrapping to a
  // negative time.
  EXPECT_EQ(saturatingAdd(std::numeric_limits<qint64>::max(), 1), std::numeric_limits<qint64>::max());
  EXPECT_EQ(saturatingSub(std::numeric_limits<qint64>::min(), 1), std::numeric_limits<qint64>::min());
  EXPECT_EQ(saturatingAdd(5, -7), -2);
}

TEST(PracticeTake, MapsReferenceOntoTakeTime) {
  PracticeTakeFields f = baseFields();
  f.alignmentKnown = true;
  const PracticeTake t(f);
  EXPECT_EQ(t.automaticOffsetUs(), 0);
  // Half speed makes the take twice as long, so the scale is 1 / 0.5 = 2. The offset is
  // -12,000,000 * 2, which puts the reference start at take time 0.
  EXPECT_EQ(t.mapping(), TimeMapping(-24'000'000, 2.0));
  EXPECT_EQ(t.mappedPosition(13000), 2000);
  // The manual offset is in take time and is added after scaling: 0.25 s moves the result by 250
  // ms, not by 500.
  EXPECT_EQ(t.copyWith({.manualOffsetSec = 0.25}).mappedPosition(13000), 2250);
  // The offset is rounded to whole milliseconds before it is applied, with halves away from zero:
  // -0.5 ms becomes -1 ms, hence 1000 µs and not 500.
  EXPECT_EQ(t.copyWith({.manualOffsetSec = -0.0005}).mappedPositionUs(13000), 2'000'000 - 1000);
}

TEST(PracticeTake, NormalSpeedStartsAtZeroAndGoesNegativeBefore) {
  PracticeTakeFields f = baseFields();
  f.referenceStartMs = 5000;
  f.referenceSpeed = 1.0;
  const PracticeTake t(f);
  EXPECT_EQ(t.mappedPosition(5000), 0);
  // Positions before the take's start are not clamped to 0; callers get a negative time.
  EXPECT_EQ(t.mappedPosition(4000), -1000);
}

TEST(PracticeTake, UnknownAlignmentIsIdentityPlusManualOffset) {
  PracticeTakeFields f = baseFields();
  // With this flag off, neither the speed nor the alignment set below has any effect: 13000 - 1500
  // = 11500, with no factor of 2 and no 33 ms.
  f.alignmentKnown = false;
  f.manualOffsetSec = -1.5;
  f.alignment = RecordingAlignment(alignmentFields());
  const PracticeTake t(f);
  EXPECT_EQ(t.mappedPosition(13000), 11500);
  EXPECT_EQ(t.mappedPosition(0), -1500);
}

TEST(PracticeTake, AlignmentShiftsTheMapping) {
  PracticeTakeFields f = baseFields();
  f.alignment = RecordingAlignment(alignmentFields());
  const PracticeTake t(f);
  // Reference at capture equals the take's start, so the file starts 33 ms in.
  EXPECT_EQ(t.automaticOffsetUs(), 33'000);
  // One second past the reference start is two seconds of file at half speed, on top of the 33,000
  // µs offset.
  EXPECT_EQ(t.mappedPositionUs(13000), 2'033'000);
  // The offset follows the correlation: reference 1 s later than the start → file 2 s later.
  EXPECT_EQ(t.alignment()->offsetFor(13'000'000), 2'033'000);
  // One microsecond earlier in the reference is two microseconds earlier in the file, so the scale
  // also holds before the capture point.
  EXPECT_EQ(t.alignment()->offsetFor(11'999'999), 33'000 - 2);
}

TEST(RecordingAlignment, RebasingHostTimesKeepsItValidAndItsMapping) {
  RecordingAlignmentFields a = alignmentFields();
  const RecordingAlignment original(a);
  // The mapping depends on differences between host times, so all three must move by the same
  // amount. This shift takes captureHostUs down to 1,000,000, which is still above zero as
  // validation demands.
  const qint64 shift = -999'000'000;
  a.captureHostUs += shift;
  a.sampleHostUs += shift;
  a.displayHostUs += shift;
  const RecordingAlignment rebased(a);
  // Probes a point before the capture, the capture itself and a later one with an odd microsecond,
  // where a rounding difference would show.
  for (qint64 r : {0LL, 12'000'000LL, 15'500'001LL}) EXPECT_EQ(rebased.offsetFor(r), original.offsetFor(r));
}

TEST(RecordingAlignment, DriftLimitIsTwoMilliseconds) {
  RecordingAlignmentFields a = alignmentFields();
  // The expected sample position is 12,000,000 + 2,000,000 * 0.5 = 13,000,000. Being 2000 µs off
  // is still accepted; the next step makes it 2001.
  a.sampleReferenceUs -= 2000;
  EXPECT_NO_THROW(RecordingAlignment{a});
  a.sampleReferenceUs -= 1;
  EXPECT_EQ(errorMessage([&] { RecordingAlignment{a}; }), "Reference timebase changed during correlation");
  // Starts again from valid fields, since the edits above add up; the limit is then checked in the
  // other direction.
  a = alignmentFields();
  a.sampleReferenceUs += 2001;
  EXPECT_EQ(errorMessage([&] { RecordingAlignment{a}; }), "Reference timebase changed during correlation");
  a = alignmentFields();
  // Adding the elapsed reference time to this value would exceed the qint64 range. It must end in
  // the same refusal, not in a wrapped sum.
  a.referenceAtCaptureUs = std::numeric_limits<qint64>::max();
  EXPECT_EQ(errorMessage([&] { RecordingAlignment{a}; }), "Reference timebase changed during correlation");
}

// One change to an otherwise valid correlation. The name is what PrintTo shows, as a std::function
// has no readable form.
struct AlignmentEdit {
  const char* name;
  std::function<void(RecordingAlignmentFields&)> apply;
};
void PrintTo(const AlignmentEdit& e, std::ostream* os) { *os << e.name; }
class AlignmentBounds : public ::testing::TestWithParam<AlignmentEdit> {};
TEST_P(AlignmentBounds, RefusedAsInvalidCorrelation) {
  RecordingAlignmentFields a = alignmentFields();
  GetParam().apply(a);
  EXPECT_EQ(errorMessage([&] { RecordingAlignment{a}; }), "Invalid recording clock correlation");
}
// Some of these edits would also upset the drift check: with speed 0 the predicted sample position
// is 1,000,000 µs off. Expecting the bounds message here fixes the order, bounds before drift.
INSTANTIATE_TEST_SUITE_P(
    Fields, AlignmentBounds,
    ::testing::Values(AlignmentEdit{"a.captureHostUs = 0;", [](auto& a) { a.captureHostUs = 0; }},
                      AlignmentEdit{"a.fileFirstFrameUs = -1;", [](auto& a) { a.fileFirstFrameUs = -1; }},
                      AlignmentEdit{"a.sampleHostUs = a.captureHostUs - 1;",
                                    [](auto& a) { a.sampleHostUs = a.captureHostUs - 1; }},
                      AlignmentEdit{"a.referenceSpeed = 0;", [](auto& a) { a.referenceSpeed = 0; }},
                      AlignmentEdit{"a.referenceSpeed = std::numeric_limits<double>::infinity();",
                                    [](auto& a) { a.referenceSpeed = std::numeric_limits<double>::infinity(); }},
                      AlignmentEdit{"a.referenceSpeed = std::nan("
                                    ");",
                                    [](auto& a) { a.referenceSpeed = std::nan(""); }},
                      AlignmentEdit{"a.displayHostUs = 0;", [](auto& a) { a.displayHostUs = 0; }}));

TEST(RecordingAlignment, JsonFormAndVersionCheck) {
  const RecordingAlignment a(alignmentFields());
  const std::string text = dumpJson(a.toJson());
  // The comparison is on the whole text, so key order counts as part of the format.
  EXPECT_EQ(text, R"({"version":1,"method":"avcapture-host-to-avplayer-timebase","captureHostUs":1000000000,)"
                  R"("fileFirstFrameUs":33000,"referenceAtCaptureUs":12000000,"referenceSpeed":0.5,)"
                  R"("sampleHostUs":1002000000,"sampleReferenceUs":13000000,"displayPositionUs":12010000,)"
                  R"("displayHostUs":1000020000})");
  EXPECT_EQ(RecordingAlignment::fromJson(parseJson(text)), a);

  Json v2 = a.toJson();
  v2["version"] = 2;
  EXPECT_EQ(errorMessage([&] { RecordingAlignment::fromJson(v2); }), "Unknown recording clock version");
  // A missing version is refused like an unknown one; it is not taken to mean version 1.
  Json noVersion = a.toJson();
  noVersion.erase("version");
  EXPECT_EQ(errorMessage([&] { RecordingAlignment::fromJson(noVersion); }), "Unknown recording clock version");
  // The method name is written but not needed for reading, and dropping it leaves an equal value.
  Json noMethod = a.toJson();
  noMethod.erase("method");
  EXPECT_EQ(RecordingAlignment::fromJson(noMethod), a);
  Json fraction = a.toJson();
  fraction["captureHostUs"] = 1.5;
  EXPECT_THROW(RecordingAlignment::fromJson(fraction), TypeError);
  Json missing = a.toJson();
  missing.erase("displayHostUs");
  EXPECT_THROW(RecordingAlignment::fromJson(missing), TypeError);
  Json intSpeed = a.toJson();
  intSpeed["referenceSpeed"] = 1;
  // At speed 1 the 2 s of host time move the reference by 2 s, so the sample has to move along;
  // otherwise the drift check would refuse the record before its speed could be compared.
  intSpeed["sampleReferenceUs"] = 12'000'000 + 2'000'000;
  EXPECT_EQ(RecordingAlignment::fromJson(intSpeed).referenceSpeed(), 1.0);
}

struct TakeCase {
  const char* name;
  std::function<void(PracticeTakeFields&)> apply;
  bool valid;
};
void PrintTo(const TakeCase& c, std::ostream* os) { *os << c.name << (c.valid ? " valid" : " invalid"); }
class TakeValidation : public ::testing::TestWithParam<TakeCase> {};
// Invalid cases all share one message, so a failing case is told apart by its name, not by the
// error text.
TEST_P(TakeValidation, ChecksMetadata) {
  PracticeTakeFields f = baseFields();
  GetParam().apply(f);
  if (GetParam().valid) {
    EXPECT_NO_THROW(PracticeTake{f});
  } else {
    EXPECT_EQ(errorMessage([&] { PracticeTake{f}; }), "Invalid take metadata");
  }
}
// Ids accept "_" and "-" but not a space, a colon or a letter outside ASCII. A take of zero length
// is valid. The take's speed may differ slightly from that of its alignment: 0.0009 passes and
// 0.0011 does not.
INSTANTIATE_TEST_SUITE_P(
    Fields, TakeValidation,
    ::testing::Values(
        TakeCase{"legacy id", [](auto& f) { f.id = "legacy_pack-1"; }, true},
        TakeCase{"space in id", [](auto& f) { f.id = "take 1"; }, false},
        TakeCase{"colon in id", [](auto& f) { f.id = "take:1"; }, false},
        TakeCase{"non-ASCII id", [](auto& f) { f.id = "take_é"; }, false},
        TakeCase{"empty id", [](auto& f) { f.id = ""; }, false},
        TakeCase{"end equals start", [](auto& f) { f.referenceEndMs = f.referenceStartMs; }, true},
        TakeCase{"end before start", [](auto& f) { f.referenceEndMs = f.referenceStartMs - 1; }, false},
        TakeCase{"negative start", [](auto& f) { f.referenceStartMs = -1; }, false},
        TakeCase{"zero speed", [](auto& f) { f.referenceSpeed = 0; }, false},
        TakeCase{"infinite speed", [](auto& f) { f.referenceSpeed = std::numeric_limits<double>::infinity(); }, false},
        TakeCase{"NaN offset", [](auto& f) { f.manualOffsetSec = std::nan(""); }, false},
        TakeCase{"matching alignment", [](auto& f) { f.alignment = RecordingAlignment(alignmentFields()); }, true},
        TakeCase{"alignment speed 0.0009 apart",
                 [](auto& f) {
                   f.alignment = RecordingAlignment(alignmentFields());
                   f.referenceSpeed = 0.5009;
                 },
                 true},
        TakeCase{"alignment speed 0.0011 apart",
                 [](auto& f) {
                   // The alignment is built with its own speed of 0.5 and is valid by itself, so
                   // the refusal can only come from the comparison inside PracticeTake.
                   f.alignment = RecordingAlignment(alignmentFields());
                   f.referenceSpeed = 0.5011;
                 },
                 false}));

TEST(PracticeTake, CopyWithChangesOnlyItsFieldsAndRevalidates) {
  PracticeTakeFields f = baseFields();
  f.alignment = RecordingAlignment(alignmentFields());
  // Set away from its default of true, so a copy that fell back to defaults instead of keeping the
  // source's value would be noticed.
  f.alignmentEstimated = false;
  const PracticeTake t(f);
  const PracticeTake c = t.copyWith({.videoPath = "/v2.mp4",
                                     .referencePath = "/r2.mp4",
                                     .referenceEndMs = 30000,
                                     .referenceMirrored = false,
                                     .selfieMirrored = false,
                                     .manualOffsetSec = 1.0});
  PracticeTakeFields expected = f;
  expected.videoPath = "/v2.mp4";
  expected.referencePath = "/r2.mp4";
  expected.referenceEndMs = 30000;
  expected.referenceMirrored = false;
  expected.selfieMirrored = false;
  expected.manualOffsetSec = 1.0;
  // Comparing the whole struct also covers the fields that were not passed, such as id, createdAt
  // and the alignment.
  EXPECT_EQ(c.fields(), expected);
  EXPECT_EQ(t.copyWith({}), t);
  // The start stays at 12000, so an end of 11999 is refused: the copy is validated as a whole, not
  // just the field that changed.
  EXPECT_EQ(errorMessage([&] { t.copyWith({.referenceEndMs = 11999}); }), "Invalid take metadata");
}

TEST(PracticeTake, SanitizesIdParts) {
  // Each character that is not allowed becomes one underscore, without merging neighbours: "/é"
  // turns into two.
  EXPECT_EQ(PracticeTake::sanitizeIdPart("pack_1:a b/é-c"), "pack_1_a_b__-c");
  EXPECT_TRUE(PracticeTake::isValidId("legacy_" + PracticeTake::sanitizeIdPart("x y")));
}

TEST(PracticeTakeDto, EncodesKeysInOrderAndRoundTrips) {
  PracticeTakeFields f = baseFields();
  f.manualOffsetSec = 0.25;
  const PracticeTake t(f);
  const std::string text = dumpJson(PracticeTakeDto::encode(t));
  // There is no "alignment" key because the take has none. The date is taken from toIso8601() and
  // not from a literal, so this checks where it stands in the record, not how it is formatted.
  EXPECT_EQ(text, R"({"id":"take_1700000000000000_0","packId":"pack_1","videoPath":"/lib/follow_recordings/t.mp4",)"
                  R"("referencePath":"/lib/pack_videos/r.mp4","createdAt":")" +
                      f.createdAt.toIso8601().toStdString() +
                      R"(","referenceStartMs":12000,"referenceEndMs":20000,"referenceSpeed":0.5,)"
                      R"("referenceMirrored":true,"selfieMirrored":true,"alignmentEstimated":true,)"
                      R"("alignmentKnown":true,"manualOffsetSec":0.25})");
  EXPECT_EQ(PracticeTakeDto::decode(parseJson(text)), t);

  f.alignment = RecordingAlignment(alignmentFields());
  // An alignment may be stored while alignmentKnown is false; both must survive the round trip,
  // even though the mapping then ignores the alignment.
  f.alignmentKnown = false;
  const PracticeTake withAlignment(f);
  const Json j = PracticeTakeDto::encode(withAlignment);
  EXPECT_EQ(std::prev(j.end()).key(), "alignment");
  EXPECT_EQ(PracticeTakeDto::decode(parseJson(dumpJson(j))), withAlignment);
}

TEST(PracticeTakeDto, DecodeDefaultsAndLenientAlignment) {
  // A format string: %s takes further keys just before the closing brace, so the text must hold no
  // other percent sign.
  const char* minimal =
      R"({"id":"t1","packId":"p","videoPath":"/v","referencePath":"/r","createdAt":"2024-03-09T18:05:07.250",)"
      R"("referenceStartMs":0,"referenceEndMs":10,"referenceSpeed":1%s})";
  // An alignment that is not an object is dropped and the take still loads. An object with bad
  // content is an error instead, as the version 2 case of TakeDecodeFails shows.
  for (const char* extra :
       {"", R"(,"alignment":"x")", R"(,"alignment":[1])", R"(,"alignment":null)", R"(,"manualOffsetSec":null)"}) {
    const QString text = QString::asprintf(minimal, extra);
    const PracticeTake t = PracticeTakeDto::decode(parseJson(text.toStdString()));
    EXPECT_FALSE(t.referenceMirrored());
    EXPECT_TRUE(t.selfieMirrored());
    EXPECT_TRUE(t.alignmentEstimated());
    EXPECT_TRUE(t.alignmentKnown());
    EXPECT_EQ(t.manualOffsetSec(), 0.0);
    EXPECT_FALSE(t.alignment());
    EXPECT_EQ(t.referenceSpeed(), 1.0);
    EXPECT_EQ(t.createdAt().toIso8601(), "2024-03-09T18:05:07.250");
  }
  // Adds the Z that marks UTC to the only place where "07.250" occurs. The mark must be kept on
  // reading and written back, while the dates above come back without it.
  const QString utc = QString::asprintf(minimal, "").replace("07.250", "07.250Z");
  const PracticeTake t = PracticeTakeDto::decode(parseJson(utc.toStdString()));
  EXPECT_TRUE(t.createdAt().isUtc());
  EXPECT_EQ(dumpJson(PracticeTakeDto::encode(t)["createdAt"]), R"("2024-03-09T18:05:07.250Z")");
}

class TakeDecodeFails : public ::testing::TestWithParam<std::pair<const char*, const char*>> {};
TEST_P(TakeDecodeFails, WithMessage) {
  // A record that decodes as it stands, so each failure is caused by the patch laid over it.
  Json j = parseJson(
      R"({"id":"t1","packId":"p","videoPath":"/v","referencePath":"/r","createdAt":"2024-03-09T18:05:07.250",)"
      R"("referenceStartMs":0,"referenceEndMs":10,"referenceSpeed":1})");
  const Json patch = parseJson(GetParam().first);
  for (auto it = patch.begin(); it != patch.end(); ++it) {
    // A null in the patch removes the key. A case such as {"id":null} therefore tests a missing
    // id, not an id that holds null.
    if (it.value().is_null()) {
      j.erase(it.key());
    } else {
      j[it.key()] = it.value();
    }
  }
  const QString message = errorMessage([&] { PracticeTakeDto::decode(j); });
  // With no expected message, a VanteloError of whatever kind will do; only the marker for success
  // fails the case.
  if (std::string(GetParam().second).empty()) {
    EXPECT_NE(message, "<no error>") << GetParam().first;
  } else {
    EXPECT_EQ(message, GetParam().second) << GetParam().first;
  }
}
// The cases with a message fix the exact text for bad values, dates and versions. Those with an
// empty one cover missing keys and wrong types: 1.5 is refused for referenceStartMs, and 0 does
// not pass as a boolean for alignmentKnown.
INSTANTIATE_TEST_SUITE_P(
    Cases, TakeDecodeFails,
    ::testing::Values(std::pair{R"({"id":"take 1"})", "Invalid take metadata"},
                      std::pair{R"({"id":"a:b"})", "Invalid take metadata"},
                      std::pair{R"({"referenceEndMs":-1})", "Invalid take metadata"},
                      std::pair{R"({"referenceSpeed":0})", "Invalid take metadata"},
                      std::pair{R"({"createdAt":"not a date"})", "Invalid date format"},
                      std::pair{R"({"alignment":{"version":2}})", "Unknown recording clock version"},
                      std::pair{R"({"id":null})", ""}, std::pair{R"({"packId":3})", ""},
                      std::pair{R"({"createdAt":null})", ""}, std::pair{R"({"referenceStartMs":1.5})", ""},
                      std::pair{R"({"referenceEndMs":"10"})", ""}, std::pair{R"({"referenceSpeed":"1"})", ""},
                      std::pair{R"({"referenceSpeed":null})", ""}, std::pair{R"({"selfieMirrored":"yes"})", ""},
                      std::pair{R"({"manualOffsetSec":"0"})", ""}, std::pair{R"({"alignmentKnown":0})", ""}));
