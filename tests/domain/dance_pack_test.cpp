/*
 * Pins down how a DancePack and the values inside it are read from JSON, written back, copied and
 * queried. Tests either parse a short text through read() or start from importedPack() and change
 * fields before calling toJson, copyWith or a lookup. Reading is partly lenient: some wrongly
 * shaped lists shrink or become empty, while a wrong type in most plain fields fails the whole
 * read. Written JSON is compared as exact text in places, so key order and the leaving out of
 * unset fields are part of what is checked. The closing tests cover refused ids and the media
 * paths a pack refers to.
 */
#include "features/media_library/domain/entities/dance_pack.h"

#include <gtest/gtest.h>

#include "core/errors.h"
#include "core/time/clock.h"
#include "features/recording/data/practice_take_dto.h"

using namespace vantelo;

namespace {

DancePack read(const char* text) { return DancePack::fromJson(parseJson(text)); }

// Returns the message of the VanteloError that f throws, or a marker text when f returns normally,
// so one comparison checks both that a call failed and why. Other exception types are not caught
// here.
QString errorMessage(const std::function<void()>& f) {
  try {
    f();
  } catch (const VanteloError& e) {
    return e.message();
  }
  return QStringLiteral("<no error>");
}

// A pack as the importer creates it: one slot, the local tag, an empty beat grid.
DancePack importedPack() {
  DancePack p;
  p.id = QStringLiteral("pack_1700000000000");
  p.title = QStringLiteral("舞");
  p.videoPath = QStringLiteral("/lib/pack_videos/a.mp4");
  p.createdAt = DateTime::fromMicros(1700000000000000);
  p.updatedAt = DateTime::fromMicros(1700000000250000);
  p.slots = {PracticeSlot{QStringLiteral("slot_1"), QStringLiteral("全曲"), std::nullopt, std::nullopt, std::nullopt}};
  // Reading defaults muted to true, so a false that survives a round trip shows that the key was
  // really written and read.
  p.muted = false;
  p.tags = {QStringLiteral("本地")};
  return p;
}

}  // namespace

TEST(DancePack, ObjectWithOnlyIdReadsDefaults) {
  // Without a stored createdAt the read takes the current time. Sampling the clock on both sides
  // gives bounds for a value that cannot be known exactly.
  const qint64 before = nowMicros();
  const DancePack p = read(R"({"id":"pack_1"})");
  const qint64 after = nowMicros();
  EXPECT_EQ(p.id, "pack_1");
  EXPECT_EQ(p.title, "未命名舞段");
  EXPECT_EQ(p.videoPath, "");
  EXPECT_GE(p.createdAt.microsSinceEpoch(), before);
  EXPECT_LE(p.createdAt.microsSinceEpoch(), after);
  EXPECT_FALSE(p.createdAt.isUtc());
  EXPECT_FALSE(p.updatedAt);
  EXPECT_TRUE(p.slots.isEmpty());
  EXPECT_EQ(p.preparationSeconds, 0);
  EXPECT_EQ(p.lastSpeed, 1.0);
  EXPECT_EQ(p.lastPositionMs, 0);
  EXPECT_EQ(p.lastLoopMode, "auto");
  EXPECT_TRUE(p.muted);
  EXPECT_FALSE(p.mirrorDefault);
  EXPECT_EQ(p.compareOffsetSec, 0.0);
  EXPECT_EQ(p.compareListen, "left");
  EXPECT_TRUE(p.tags.isEmpty());
  EXPECT_EQ(p.beats, PackBeats{});
  EXPECT_TRUE(p.angles.isEmpty());
  EXPECT_TRUE(p.progressMarks.isEmpty());
  EXPECT_TRUE(p.annotations.isEmpty());
  EXPECT_FALSE(p.trainingPlan);
  EXPECT_TRUE(p.videoFocus.isEmpty());
  // The list holds pointers, so the loop looks at the pack's own members without copying them. All
  // of them must have the same optional type for the list to compile.
  for (const auto* opt : {&p.lastSlotId, &p.lastFollowRecordingPath, &p.compareVideoPath, &p.compareTakeId,
                          &p.coverPath, &p.activeAngleId, &p.motionDatasetPath, &p.motionSourceHash}) {
    EXPECT_FALSE(opt->has_value());
  }
}

// A null must act like a missing key and not like a value of the wrong type: "muted":null gives
// the default true, whereas "muted":1 fails the read.
TEST(DancePack, ExplicitNullsCountAsAbsent) {
  const DancePack p = read(
      R"({"id":"p","title":null,"lastSpeed":null,"muted":null,"tags":null,"beats":null,)"
      R"("annotations":null,"videoFocus":null,"trainingPlan":null,"coverPath":null,"lastPositionMs":null})");
  EXPECT_EQ(p.title, "未命名舞段");
  EXPECT_EQ(p.lastSpeed, 1.0);
  EXPECT_TRUE(p.muted);
  EXPECT_FALSE(p.coverPath);
  EXPECT_EQ(p.lastPositionMs, 0);
}

TEST(DancePack, ImportedPackWritesExactlyTheExpectedKeys) {
  // The whole text is compared, so an extra, missing or moved key fails. Unset optionals and empty
  // annotations, trainingPlan, videoFocus and progressMarks leave no key, while empty beats and
  // angles are still written as {} and []. The dates go through toIso8601 here too, so the
  // expected text does not fix their format.
  EXPECT_EQ(dumpJson(importedPack().toJson()),
            R"({"id":"pack_1700000000000","title":"舞","videoPath":"/lib/pack_videos/a.mp4",)"
            "\"createdAt\":\"" +
                DateTime::fromMicros(1700000000000000).toIso8601().toStdString() + "\",\"updatedAt\":\"" +
                DateTime::fromMicros(1700000000250000).toIso8601().toStdString() +
                R"(","slots":[{"id":"slot_1","name":"全曲"}],"preparationSeconds":0,"lastSpeed":1.0,)"
                R"("lastPositionMs":0,"lastLoopMode":"auto","muted":false,"mirrorDefault":false,)"
                R"("compareOffsetSec":0.0,"compareListen":"left","tags":["本地"],"beats":{},"angles":[]})");
}

TEST(DancePack, FullPackWritesKeysInOrderAndRoundTrips) {
  // From here each optional field is filled and the plain ones move away from their defaults, so a
  // key lost in writing or reading shows up in the comparisons below. A new field needs a value
  // here and a place in the expected key list.
  DancePack p = importedPack();
  p.annotations = {PracticeAnnotation(QStringLiteral("mark_1"), AnnotationKind::center, 0, 4000, QStringLiteral("C"),
                                      QStringLiteral("primary"), {QStringLiteral("A")})};
  p.trainingPlan = TrainingPlan({QStringLiteral("slot_1")}, 3, 5, 0.05);
  p.videoFocus = VideoFocusMap().inserted("primary", VideoFocus(0.25, 0.75, 2.0)).inserted("angle_2", VideoFocus());
  p.preparationSeconds = 3;
  p.lastSpeed = 0.75;
  p.lastPositionMs = 12345;
  p.lastLoopMode = "ab";
  p.mirrorDefault = true;
  p.lastSlotId = "slot_1";
  p.lastFollowRecordingPath = "/rec.mp4";
  p.compareVideoPath = "/cmp.mp4";
  p.compareTakeId = "take_1";
  p.compareOffsetSec = -0.5;
  p.compareListen = "mute";
  p.coverPath = "/cover.jpg";
  p.beats = PackBeats{120.0, 1500, QStringLiteral("tap"), {}};
  p.angles = {PackAngle{"angle_2", "侧面", "/side.mp4"}};
  p.activeAngleId = "angle_2";
  p.progressMarks = {ProgressCell{"slot_1", 0.8, 2}};
  p.motionDatasetPath = "/m";
  p.motionSourceHash = "h";

  const Json j = p.toJson();
  std::vector<std::string> keys;
  // Iteration must give the keys in the order they were written, which needs a Json type that
  // keeps insertion order. With sorted keys, activeAngleId would come first instead of id.
  for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
  const std::vector<std::string> expected = {"id",
                                             "title",
                                             "annotations",
                                             "videoPath",
                                             "createdAt",
                                             "updatedAt",
                                             "slots",
                                             "trainingPlan",
                                             "videoFocus",
                                             "preparationSeconds",
                                             "lastSpeed",
                                             "lastPositionMs",
                                             "lastLoopMode",
                                             "muted",
                                             "mirrorDefault",
                                             "lastSlotId",
                                             "lastFollowRecordingPath",
                                             "compareVideoPath",
                                             "compareTakeId",
                                             "compareOffsetSec",
                                             "compareListen",
                                             "coverPath",
                                             "tags",
                                             "beats",
                                             "angles",
                                             "activeAngleId",
                                             "progressMarks",
                                             "motionDatasetPath",
                                             "motionSourceHash"};
  EXPECT_EQ(keys, expected);
  // A default VideoFocus is written out in full, as the centre 0.5, 0.5 at scale 1.0. The entry
  // "primary" stays ahead of "angle_2" because it was inserted first, although it sorts after it.
  EXPECT_EQ(dumpJson(j["videoFocus"]),
            R"({"primary":{"x":0.25,"y":0.75,"scale":2.0},"angle_2":{"x":0.5,"y":0.5,"scale":1.0}})");
  EXPECT_EQ(dumpJson(j["trainingPlan"]), R"({"slotIds":["slot_1"],"repeats":3,"restSeconds":5,"speedStep":0.05})");
  EXPECT_EQ(dumpJson(j["progressMarks"]), R"([{"slotId":"slot_1","speed":0.8,"level":2}])");

  // The value goes through text and not just through a Json object, so number formatting and
  // escaping are covered as well.
  const DancePack back = DancePack::fromJson(parseJson(dumpJson(j)));
  EXPECT_EQ(back, p);
  EXPECT_EQ(dumpJson(back.toJson()), dumpJson(j));
}

TEST(DancePack, MicrosecondDateTimesSurviveTheRoundTrip) {
  DancePack p = importedPack();
  // The time ends in 123456 microseconds. A format with milliseconds would keep only .123 and the
  // equality below would fail.
  p.updatedAt = DateTime::fromMicros(1700000000123456);
  const DancePack back = DancePack::fromJson(parseJson(dumpJson(p.toJson())));
  EXPECT_EQ(back.updatedAt, p.updatedAt);
  EXPECT_TRUE(back.updatedAt->toIso8601().endsWith(".123456"));
}

struct PrepCase {
  const char* value;
  int expected;
};
// GoogleTest picks up this overload and shows the JSON value when a case fails, instead of the
// bytes of the struct.
void PrintTo(const PrepCase& c, std::ostream* os) { *os << c.value; }
class PreparationSeconds : public ::testing::TestWithParam<PrepCase> {};
TEST_P(PreparationSeconds, KeepsOnlyZeroThreeOrFive) {
  // The value is pasted in without quotes, so the case text itself decides the JSON type: 5 is a
  // number, "\"5\"" a string and true a boolean. Other numbers and other types give 0 instead of
  // an error.
  const std::string text = std::string(R"({"id":"p","preparationSeconds":)") + GetParam().value + "}";
  EXPECT_EQ(DancePack::fromJson(parseJson(text)).preparationSeconds, GetParam().expected) << text;
}
INSTANTIATE_TEST_SUITE_P(Values, PreparationSeconds,
                         ::testing::Values(PrepCase{"0", 0}, PrepCase{"3", 3}, PrepCase{"5", 5}, PrepCase{"4", 0},
                                           PrepCase{"-3", 0}, PrepCase{"\"5\"", 0}, PrepCase{"true", 0},
                                           PrepCase{"null", 0}, PrepCase{"4.5", 0}));

// Here 5.0 throws although 4.5 quietly becomes 0: it equals an allowed value but is stored as a
// fraction. A change to the reader has to keep these two outcomes apart.
TEST(DancePack, PreparationSecondsOfAllowedValueAsFractionFails) {
  EXPECT_THROW(read(R"({"id":"p","preparationSeconds":5.0})"), TypeError);
}

class WrongTypeFails : public ::testing::TestWithParam<const char*> {};
// One bad key beside a valid id must fail the read as a whole, not just lose that field. The base
// type VanteloError is expected because the cases mix wrong types, such as "title":1, with values
// out of bounds, such as a focus x of 2 or a training plan with no slots.
TEST_P(WrongTypeFails, WholeReadFails) {
  const std::string text = std::string(R"({"id":"p",)") + GetParam() + "}";
  EXPECT_THROW(DancePack::fromJson(parseJson(text)), VanteloError) << text;
}
// Objects inside slots, angles and progressMarks are read strictly, although entries that are not
// objects are skipped: {"aMs":0.5} fails the read, while a bare 1 in the same list is dropped. A
// whole number written as a fraction, like "level":1.0, fails too.
INSTANTIATE_TEST_SUITE_P(
    Keys, WrongTypeFails,
    ::testing::Values(R"("title":1)", R"("videoPath":[])", R"("lastSpeed":"1")", R"("lastPositionMs":1.5)",
                      R"("lastPositionMs":"1")", R"("lastLoopMode":2)", R"("muted":1)", R"("mirrorDefault":"no")",
                      R"("lastSlotId":3)", R"("compareVideoPath":false)", R"("compareOffsetSec":"0")",
                      R"("compareListen":0)", R"("tags":"x")", R"("annotations":{})", R"("annotations":[1])",
                      R"("videoFocus":[])", R"("videoFocus":{"primary":1})",
                      R"("videoFocus":{"primary":{"x":2,"y":0.5,"scale":1}})",
                      R"("trainingPlan":{"slotIds":[],"repeats":1,"restSeconds":0,"speedStep":0})",
                      R"("annotations":[{"id":"a","kind":"dance","startMs":0,"endMs":1,"label":"x"}])",
                      R"("beats":{"bpm":"fast"})", R"("beats":{"count1Ms":1.5})", R"("slots":[{"aMs":0.5}])",
                      R"("progressMarks":[{"level":1.0}])", R"("angles":[{"label":7}])", R"("motionSourceHash":1)"));

// The pack's own id is the one key here without a fallback, so even null, which elsewhere counts
// as absent, is an error. The last case fails because the top level is a list and not an object.
TEST(DancePack, MissingOrNonTextIdFails) {
  EXPECT_THROW(read(R"({"title":"x"})"), TypeError);
  EXPECT_THROW(read(R"({"id":5})"), TypeError);
  EXPECT_THROW(read(R"({"id":null})"), TypeError);
  EXPECT_THROW(read(R"([1])"), TypeError);
}

TEST(DancePack, LenientListsSkipNonObjectsAndFallBackWhenNotLists) {
  // Of the four slots only the object remains, and angles, being an object and not a list, becomes
  // empty. The same goes for beats and trainingPlan of the wrong type. Not every key is this
  // forgiving: tags given as text or annotations given as an object fail the read.
  const DancePack p = read(R"({"id":"p","slots":[1,"x",{"id":"s","aMs":5,"speed":1},null],"angles":{"a":1},)"
                           R"("progressMarks":[{"slotId":"s","level":7},{"level":-1},3],"tags":["a",1,null,"b"],)"
                           R"("beats":[1],"trainingPlan":"x","lastSpeed":2,"compareOffsetSec":1})");
  ASSERT_EQ(p.slots.size(), 1);
  EXPECT_EQ(p.slots[0].id, "s");
  EXPECT_EQ(p.slots[0].name, "未命名段");
  EXPECT_EQ(p.slots[0].aMs, 5);
  EXPECT_EQ(p.slots[0].speed, 1.0);
  EXPECT_TRUE(p.angles.isEmpty());
  // The 3 is dropped and the two objects stay, with their levels brought into the range 0 to 2: 7
  // becomes 2 and -1 becomes 0.
  ASSERT_EQ(p.progressMarks.size(), 2);
  EXPECT_EQ(p.progressMarks[0].level, 2);
  EXPECT_EQ(p.progressMarks[1].level, 0);
  EXPECT_EQ(p.progressMarks[1].slotId, "");
  EXPECT_EQ(p.progressMarks[1].speed, 1.0);
  EXPECT_EQ(p.tags, (QStringList{"a", "b"}));
  EXPECT_EQ(p.beats, PackBeats{});
  EXPECT_FALSE(p.trainingPlan);
  EXPECT_EQ(p.lastSpeed, 2.0);
  // The input was the integer 2, but the field is a double, so it is written back as 2.0.
  EXPECT_EQ(dumpJson(p.toJson()["lastSpeed"]), "2.0");
  EXPECT_EQ(p.compareOffsetSec, 1.0);
}

TEST(DancePack, UnparsableDatesFallBack) {
  // An unreadable createdAt turns into the current time, since a pack always reads with one, while
  // an unreadable updatedAt is simply absent. The margin below is five seconds in microseconds.
  const DancePack p = read(R"({"id":"p","createdAt":"yesterday","updatedAt":"soon"})");
  EXPECT_FALSE(p.updatedAt);
  EXPECT_LE(std::abs(p.createdAt.microsSinceEpoch() - nowMicros()), 5'000'000);
}

TEST(DancePack, MemberDefaultIdsUseTheCurrentMilliseconds) {
  const qint64 before = nowMillis();
  const DancePack p = read(R"({"id":"p","slots":[{}],"angles":[{}]})");
  const qint64 after = nowMillis();
  ASSERT_EQ(p.slots.size(), 1);
  ASSERT_EQ(p.angles.size(), 1);
  for (const QString& id : {p.slots[0].id, p.angles[0].id}) {
    // Takes what follows the first underscore, so "slot_1700000000000" gives 1700000000000. For
    // text that is not a number toLongLong returns 0, so the lower bound also catches an id of the
    // wrong form.
    const QString digits = id.mid(id.indexOf('_') + 1);
    EXPECT_GE(digits.toLongLong(), before) << id.toStdString();
    EXPECT_LE(digits.toLongLong(), after) << id.toStdString();
  }
  EXPECT_TRUE(p.slots[0].id.startsWith("slot_"));
  EXPECT_TRUE(p.angles[0].id.startsWith("angle_"));
  EXPECT_EQ(p.angles[0].label, "机位");
  EXPECT_EQ(p.angles[0].videoPath, "");
}

TEST(DancePack, CopyWithClearFlags) {
  DancePack p = importedPack();
  p.compareVideoPath = "/old.mp4";
  p.compareTakeId = "take_old";
  p.activeAngleId = "angle_1";

  // A clear flag wins over a value given in the same call. Clearing the comparison video also
  // clears the take id, so both new values are ignored here.
  const DancePack a = p.copyWith({.clearCompareVideo = true, .compareTakeId = "t", .compareVideoPath = "/new.mp4"});
  EXPECT_FALSE(a.compareVideoPath);
  EXPECT_FALSE(a.compareTakeId);

  // The link works one way only: clearing the take leaves the video path, which here even takes
  // the new value.
  const DancePack b = p.copyWith({.clearCompareTake = true, .compareTakeId = "t", .compareVideoPath = "/new.mp4"});
  EXPECT_EQ(b.compareVideoPath, "/new.mp4");
  EXPECT_FALSE(b.compareTakeId);

  const DancePack c = p.copyWith({.clearCompareTake = true});
  EXPECT_EQ(c.compareVideoPath, "/old.mp4");

  const DancePack d = p.copyWith({.activeAngleId = "angle_9", .clearActiveAngle = true});
  EXPECT_FALSE(d.activeAngleId);
  EXPECT_EQ(p.copyWith({.activeAngleId = "angle_9"}).activeAngleId, "angle_9");
}

TEST(DancePack, CopyWithKeepsWhatIsNotGivenAndNeverTouchesFixedFields) {
  DancePack p = importedPack();
  p.motionDatasetPath = "/m";
  p.motionSourceHash = "h";
  p.coverPath = "/c.jpg";
  EXPECT_EQ(p.copyWith({}), p);

  // Designated initializers must follow the order in which the fields are declared, so reordering
  // the fields of the options type breaks calls like this one.
  const DancePack n = p.copyWith({.lastPositionMs = 99, .lastSpeed = 0.5, .title = "新"});
  EXPECT_EQ(n.lastPositionMs, 99);
  EXPECT_EQ(n.lastSpeed, 0.5);
  EXPECT_EQ(n.title, "新");
  EXPECT_EQ(n.id, p.id);
  EXPECT_EQ(n.createdAt, p.createdAt);
  EXPECT_EQ(n.tags, p.tags);
  EXPECT_EQ(n.motionDatasetPath, p.motionDatasetPath);
  EXPECT_EQ(n.motionSourceHash, p.motionSourceHash);
  EXPECT_EQ(n.coverPath, p.coverPath);
  EXPECT_EQ(n.slots, p.slots);
  // Putting the three changed fields back must give a pack equal to p, which covers the fields not
  // checked one by one above.
  EXPECT_EQ(n.copyWith({.lastPositionMs = p.lastPositionMs, .lastSpeed = p.lastSpeed, .title = p.title}), p);
}

TEST(DancePack, ActiveVideoPath) {
  DancePack p = importedPack();
  p.angles = {PackAngle{"angle_1", "A", "/a.mp4"}, PackAngle{"angle_2", "B", "/b.mp4"}};
  EXPECT_EQ(p.activeVideoPath(), p.videoPath);
  p.activeAngleId = "angle_2";
  EXPECT_EQ(p.activeVideoPath(), "/b.mp4");
  // An id that matches no angle acts like no id at all and gives the main video, so a stale
  // activeAngleId does not leave the pack without a path.
  p.activeAngleId = "angle_removed";
  EXPECT_EQ(p.activeVideoPath(), p.videoPath);
}

// The level goes 0, 1, 2 and back to 0. Level 0 is not stored: the cell is removed, and once the
// list is empty its key disappears from the JSON.
TEST(DancePack, CycleProgressCyclesThroughLevelsAndRemovesTheCell) {
  DancePack p = importedPack();
  const auto before = p.updatedAt;
  p = p.cycleProgress("slot_1", 0.8);
  EXPECT_EQ(p.progressLevel("slot_1", 0.8), 1);
  // The starting updatedAt is a fixed moment in the past, so a stamp taken from the clock during
  // the call must be later.
  EXPECT_GT(*p.updatedAt, *before);
  p = p.cycleProgress("slot_1", 0.8);
  EXPECT_EQ(p.progressLevel("slot_1", 0.8), 2);
  ASSERT_EQ(p.progressMarks.size(), 1);
  p = p.cycleProgress("slot_1", 0.8);
  EXPECT_EQ(p.progressLevel("slot_1", 0.8), 0);
  EXPECT_TRUE(p.progressMarks.isEmpty());
  EXPECT_FALSE(p.toJson().contains("progressMarks"));
}

TEST(DancePack, CycleProgressMatchesSpeedsCloserThanOneThousandth) {
  DancePack p = importedPack();
  p.progressMarks = {ProgressCell{"slot_1", 0.8, 1}};
  // The speeds differ by 0.0005, so the existing cell moves from level 1 to 2 and no second cell
  // is added.
  const DancePack near = p.cycleProgress("slot_1", 0.8005);
  ASSERT_EQ(near.progressMarks.size(), 1);
  EXPECT_EQ(near.progressMarks[0].level, 2);
  EXPECT_EQ(near.progressMarks[0].speed, 0.8);  // the stored speed stays

  // A difference of 0.001 is already too much to match, so a new cell is added behind the old one,
  // starting at level 1.
  const DancePack far = p.cycleProgress("slot_1", 0.801);
  ASSERT_EQ(far.progressMarks.size(), 2);
  EXPECT_EQ(far.progressMarks[1], (ProgressCell{"slot_1", 0.801, 1}));
  EXPECT_EQ(far.progressMarks[0], p.progressMarks[0]);

  EXPECT_EQ(p.cycleProgress("slot_2", 0.8).progressMarks.size(), 2);
  EXPECT_EQ(p.progressMarks.size(), 1);  // the original is untouched
}

TEST(DancePack, ProgressLevelUsesTheFirstMatchingCell) {
  DancePack p = importedPack();
  p.progressMarks = {ProgressCell{"s", 1.0, 2}, ProgressCell{"s", 1.0005, 1}};
  // 1.0002 is close enough to match both cells, being 0.0002 from the first and 0.0003 from the
  // second. The level expected is that of the first, 2.
  EXPECT_EQ(p.progressLevel("s", 1.0002), 2);
  EXPECT_EQ(p.progressLevel("t", 1.0), 0);
}

TEST(PracticeSlot, CopyWithReplacesAndClearsEnds) {
  const PracticeSlot s{"slot_1", "A", 100, 200, 0.5};
  // The clear flag again beats the value: aMs 5 is discarded, while bMs 6 is taken over.
  EXPECT_EQ(s.copyWith({.aMs = 5, .bMs = 6, .clearA = true}), (PracticeSlot{"slot_1", "A", std::nullopt, 6, 0.5}));
  EXPECT_EQ(s.copyWith({.bMs = 6, .clearB = true}), (PracticeSlot{"slot_1", "A", 100, std::nullopt, 0.5}));
  EXPECT_EQ(s.copyWith({.name = "B", .speed = 1.25}), (PracticeSlot{"slot_1", "B", 100, 200, 1.25}));
  EXPECT_EQ(s.copyWith({}), s);
  EXPECT_EQ(dumpJson(s.toJson()), R"({"id":"slot_1","name":"A","aMs":100,"bMs":200,"speed":0.5})");
  EXPECT_EQ(PracticeSlot::fromJson(s.toJson()), s);
}

TEST(ProgressCell, CopyWithKeepsSlotAndSpeed) {
  // Only the level can be passed, so a copy still belongs to the same slot and speed, the pair by
  // which cells are looked up.
  EXPECT_EQ((ProgressCell{"s", 0.7, 1}).copyWith(2), (ProgressCell{"s", 0.7, 2}));
}

struct PlanCase {
  QStringList ids;
  int repeats;
  int rest;
  double step;
  bool valid;
};
void PrintTo(const PlanCase& c, std::ostream* os) {
  *os << c.ids.join(',').toStdString() << " repeats " << c.repeats << " rest " << c.rest << " step " << c.step;
}
class TrainingPlanBounds : public ::testing::TestWithParam<PlanCase> {};
// The constructor itself checks the limits, so building a temporary is enough to test them. The
// message is compared too, so a failure for another reason does not pass.
TEST_P(TrainingPlanBounds, ConstructorEnforcesConstraints) {
  const PlanCase& c = GetParam();
  if (c.valid) {
    EXPECT_NO_THROW(TrainingPlan(c.ids, c.repeats, c.rest, c.step));
  } else {
    EXPECT_EQ(errorMessage([&] { TrainingPlan(c.ids, c.repeats, c.rest, c.step); }), "Invalid training plan");
  }
}
// The cases sit on the limits and just beyond them: repeats 1 to 10, rest 0 to 30, step 0 to 0.25,
// with at least one id and no id twice. Each invalid case breaks a single rule. NaN needs care,
// because both NaN < 0 and NaN > 0.25 are false, so testing only for values outside the range
// would let it in.
INSTANTIATE_TEST_SUITE_P(Cases, TrainingPlanBounds,
                         ::testing::Values(PlanCase{{"a"}, 10, 30, 0.25, true}, PlanCase{{"a", "b"}, 1, 0, 0.0, true},
                                           PlanCase{{"a"}, 11, 0, 0.1, false}, PlanCase{{"a"}, 0, 0, 0.1, false},
                                           PlanCase{{"a"}, 3, 31, 0.1, false}, PlanCase{{"a"}, 3, -1, 0.1, false},
                                           PlanCase{{"a"}, 3, 5, 0.26, false}, PlanCase{{"a"}, 3, 5, -0.01, false},
                                           PlanCase{{"a"}, 3, 5, std::numeric_limits<double>::quiet_NaN(), false},
                                           PlanCase{{"a"}, 3, 5, std::numeric_limits<double>::infinity(), false},
                                           PlanCase{{"a", "a"}, 3, 5, 0.1, false}, PlanCase{{}, 3, 5, 0.1, false}));

// Unlike the pack's own fields, a plan has no defaults: a missing key is as wrong as a bad type.
// speedStep may be given as the integer 0 and is written back as 0.0, but repeats given as 2.0 is
// refused.
TEST(TrainingPlan, FromJsonRequiresEveryKeyWithItsType) {
  const auto plan = TrainingPlan::fromJson(
      parseJson(R"({"slotIds":["a","b"],"repeats":2,"restSeconds":3,"speedStep":0})"));
  EXPECT_EQ(plan, TrainingPlan({"a", "b"}, 2, 3, 0.0));
  EXPECT_EQ(dumpJson(plan.toJson()), R"({"slotIds":["a","b"],"repeats":2,"restSeconds":3,"speedStep":0.0})");
  for (const char* bad : {R"({"repeats":2,"restSeconds":3,"speedStep":0})",
                          R"({"slotIds":["a",1],"repeats":2,"restSeconds":3,"speedStep":0})",
                          R"({"slotIds":["a"],"repeats":2.0,"restSeconds":3,"speedStep":0})",
                          R"({"slotIds":["a"],"repeats":2,"speedStep":0})",
                          R"({"slotIds":["a"],"repeats":2,"restSeconds":3,"speedStep":"0"})",
                          R"({"slotIds":["a"],"repeats":2,"restSeconds":3})"}) {
    EXPECT_THROW(TrainingPlan::fromJson(parseJson(bad)), TypeError) << bad;
  }
  // 4294967297 is 2^32 + 1, which cut down to 32 bits would be 1, a valid count. The range
  // therefore has to be checked before the number is narrowed to int.
  EXPECT_EQ(
      errorMessage([] {
        TrainingPlan::fromJson(parseJson(R"({"slotIds":["a"],"repeats":4294967297,"restSeconds":3,"speedStep":0})"));
      }),
      "Invalid training plan");
}

TEST(VideoFocus, BoundsAndJson) {
  EXPECT_NO_THROW(VideoFocus(0.0, 1.0, 4.0));
  EXPECT_NO_THROW(VideoFocus(1.0, 0.0, 1.0));
  // The limits themselves are valid, 0 to 1 for x and y and 1 to 4 for the scale, so the cases
  // start just outside them. The lambda below captures structured bindings, which standard C++
  // allows from C++20 on.
  for (auto [x, y, s] :
       std::vector<std::tuple<double, double, double>>{{-0.01, 0.5, 1},
                                                       {1.01, 0.5, 1},
                                                       {0.5, -0.1, 1},
                                                       {0.5, 1.1, 1},
                                                       {0.5, 0.5, 0.99},
                                                       {0.5, 0.5, 4.01},
                                                       {std::nan(""), 0.5, 1},
                                                       {0.5, 0.5, std::numeric_limits<double>::infinity()}}) {
    EXPECT_EQ(errorMessage([&] { VideoFocus(x, y, s); }), "Invalid source focus") << x << " " << y << " " << s;
  }
  EXPECT_EQ(VideoFocus::fromJson(parseJson(R"({"x":0,"y":1,"scale":2})")), VideoFocus(0, 1, 2));
  EXPECT_THROW(VideoFocus::fromJson(parseJson(R"({"x":0,"y":1})")), TypeError);
  EXPECT_THROW(VideoFocus::fromJson(parseJson(R"({"x":"0","y":1,"scale":1})")), TypeError);
}

TEST(VideoFocusMap, KeepsInsertionOrderAndReplacesInPlace) {
  const VideoFocusMap m = VideoFocusMap().inserted("b", VideoFocus()).inserted("a", VideoFocus(0.1, 0.1, 1));
  // Replacing "b" keeps it in first place instead of moving it behind "a". inserted returns a new
  // map, so m still holds the old value.
  const VideoFocusMap r = m.inserted("b", VideoFocus(0.2, 0.2, 2));
  ASSERT_EQ(r.size(), 2);
  EXPECT_EQ(r.entries()[0].key, "b");
  EXPECT_EQ(r.value("b"), VideoFocus(0.2, 0.2, 2));
  EXPECT_EQ(m.value("b"), VideoFocus());
  EXPECT_EQ(r.removed("b").entries().size(), 1);
  EXPECT_FALSE(r.removed("b").contains("b"));
  EXPECT_EQ(VideoFocusMap::fromJson(parseJson(dumpJson(r.toJson()))), r);
}

TEST(DancePack, DatesOutsideFourDigitYearsAndUtcSurviveTheRoundTrip) {
  // Covers a signed six-digit year, a UTC time with its Z and the year 1. The dates are compared
  // after reading and not as text, so the written form may differ from the input.
  for (const char* created : {"+012345-01-02T03:04:05.006", "2024-03-09T18:05:07.250Z", "0001-01-01T00:00:00.000"}) {
    const std::string text = std::string(R"({"id":"p","createdAt":")") + created + R"(","updatedAt":")" + created +
                             "\"}";
    const DancePack p = DancePack::fromJson(parseJson(text));
    // This has to come first: a date that could not be read would be absent both before and after
    // the round trip, and the comparison below would still pass.
    ASSERT_TRUE(p.updatedAt) << created;
    const DancePack back = DancePack::fromJson(parseJson(dumpJson(p.toJson())));
    EXPECT_EQ(back.createdAt, p.createdAt) << created;
    EXPECT_EQ(back.updatedAt, p.updatedAt) << created;
  }
}

namespace {

// ---- Ids that name files ----

struct UnsafeRecordIdCase {
  // Becomes part of the generated test name, so it may hold only characters that are valid there.
  const char* name;
  // Builds the record's JSON with `id` in the place under test and reads it.
  void (*read)(const QString& id);
};

Json annotationWithId(const QString& id) {
  Json a = PracticeAnnotation(QStringLiteral("mark_1"), AnnotationKind::center, 0, 4000, QStringLiteral("C"),
                              QStringLiteral("primary"), {QStringLiteral("A")})
               .toJson();
  // The id is replaced after a valid annotation has been written, so every other field is in order
  // and only the id can cause the refusal.
  a["id"] = jsonString(id);
  return a;
}

class UnsafeRecordIds : public ::testing::TestWithParam<std::tuple<UnsafeRecordIdCase, QString>> {};

TEST_P(UnsafeRecordIds, AreRefusedAsAnInvalidField) {
  const auto& [where, id] = GetParam();
  // FormatError is expected here, not the TypeError of a missing or non-text id: the value is
  // text, but text that may not be used as an id. The second check guards against a case whose
  // surrounding JSON is broken and would throw for any id.
  EXPECT_THROW(where.read(id), FormatError);
  // The same place with an ordinary id reads.
  EXPECT_NO_THROW(where.read(QStringLiteral("ok_1735600000000")));
}

// Combine pairs each of the five places with each of the eight ids, giving 40 tests. The ids cover
// both kinds of slash, the names "." and "..", empty text and a null character inside the text.
// That character is added as a QChar so that the "b" behind it is kept. Test names use the index,
// since the ids contain characters not allowed in names.
INSTANTIATE_TEST_SUITE_P(
    Places, UnsafeRecordIds,
    ::testing::Combine(
        ::testing::Values(
            UnsafeRecordIdCase{"Pack",
                               [](const QString& id) {
                                 (void)DancePack::fromJson(Json{{"id", id.toStdString()}});
                               }},
            UnsafeRecordIdCase{"Angle",
                               [](const QString& id) {
                                 Json p{{"id", "pack_1"}, {"angles", Json::array({Json{{"id", id.toStdString()}}})}};
                                 (void)DancePack::fromJson(p);
                               }},
            UnsafeRecordIdCase{"Slot",
                               [](const QString& id) {
                                 Json p{{"id", "pack_1"}, {"slots", Json::array({Json{{"id", id.toStdString()}}})}};
                                 (void)DancePack::fromJson(p);
                               }},
            UnsafeRecordIdCase{"Annotation",
                               [](const QString& id) {
                                 Json p{{"id", "pack_1"}, {"annotations", Json::array({annotationWithId(id)})}};
                                 (void)DancePack::fromJson(p);
                               }},
            UnsafeRecordIdCase{"Take",
                               [](const QString& id) {
                                 Json t = PracticeTakeDto::encode(PracticeTake(
                                     PracticeTakeFields{.id = "take_1",
                                                        .packId = "pack_1",
                                                        .videoPath = "/v.mp4",
                                                        .referencePath = "/r.mp4",
                                                        .createdAt = DateTime::fromMicros(1700000000000000)}));
                                 t["id"] = jsonString(id);
                                 (void)PracticeTakeDto::decode(t);
                               }}),
        ::testing::Values(QStringLiteral("../evil"), QStringLiteral("/tmp/x"), QStringLiteral("a/b"),
                          QStringLiteral(".."), QStringLiteral("."), QString(), QStringLiteral("a\\b"),
                          QString(QStringLiteral("a")) + QChar(0) + QStringLiteral("b"))),
    [](const auto& info) { return std::string(std::get<0>(info.param).name) + "_" + std::to_string(info.index); });

// ---- Media paths ----

DancePack packWithEveryMedia(bool comparisonIsATake) {
  DancePack p = importedPack();
  p.coverPath = "/lib/pack_covers/a.jpg";
  p.compareVideoPath = "/lib/pack_videos/a_compare_1.mp4";
  // This id is the only difference between the two variants. It decides whether the comparison
  // video is listed as the pack's own file or as one belonging to a take.
  if (comparisonIsATake) p.compareTakeId = "take_1";
  p.lastFollowRecordingPath = "/lib/follow_recordings/take_2.mp4";
  p.angles = {PackAngle{"angle_1", "side", "/lib/pack_videos/a_angle_1.mp4"},
              PackAngle{"angle_2", "back", "/lib/pack_videos/a_angle_2.mp4"}};
  return p;
}

class PackMediaPaths : public ::testing::TestWithParam<bool> {};

TEST_P(PackMediaPaths, ListEveryMediaFieldWithItsKindInTheStoredKeyOrder) {
  const DancePack p = packWithEveryMedia(GetParam());
  const QList<PackMediaPath> media = p.mediaPaths();
  const PackMediaKind comparison = GetParam() ? PackMediaKind::TakeCompareVideo : PackMediaKind::CompareVideo;
  // The fixed fields come first and the angles follow, each with its position in p.angles as the
  // third member. That position tells apart entries that share the kind AngleVideo.
  const QList<PackMediaPath> expected{
      {PackMediaKind::MainVideo, p.videoPath},
      {PackMediaKind::Cover, *p.coverPath},
      {comparison, *p.compareVideoPath},
      {PackMediaKind::FollowRecording, *p.lastFollowRecordingPath},
      {PackMediaKind::AngleVideo, p.angles[0].videoPath, 0},
      {PackMediaKind::AngleVideo, p.angles[1].videoPath, 1},
  };
  EXPECT_EQ(media, expected);
  EXPECT_EQ(media[2].ownedByPack(), !GetParam());
  EXPECT_FALSE(media[3].ownedByPack());

  // The key table names the stored keys of the same values, in the same order.
  const Json stored = p.toJson();
  // The table covers only the fixed fields, so its index matches the front part of media. Each key
  // must be present in the JSON, which holds because the pack fills every media field.
  for (std::size_t i = 0; i < kPackMediaFields.size(); ++i) {
    EXPECT_EQ(qstr(stored[kPackMediaFields[i].key].get<std::string>()), media[static_cast<qsizetype>(i)].path)
        << kPackMediaFields[i].key;
  }
  for (qsizetype i = 0; i < p.angles.size(); ++i) {
    // Angle paths start right behind the fixed fields, so angle i is found at the table size plus
    // i.
    EXPECT_EQ(qstr(stored["angles"][static_cast<std::size_t>(i)][kAngleMediaKey].get<std::string>()),
              media[static_cast<qsizetype>(kPackMediaFields.size()) + i].path);
  }
}

TEST_P(PackMediaPaths, WithMediaPathReplacesExactlyThatEntry) {
  const DancePack p = packWithEveryMedia(GetParam());
  const QList<PackMediaPath> before = p.mediaPaths();
  for (qsizetype i = 0; i < before.size(); ++i) {
    // An entry taken from mediaPaths serves as the address of the field to change, through its
    // kind and, for angles, its index. Comparing the full list afterwards shows that no other path
    // moved.
    const DancePack changed = p.withMediaPath(before[i], "/moved/x.mp4");
    QList<PackMediaPath> expected = before;
    expected[i].path = "/moved/x.mp4";
    EXPECT_EQ(changed.mediaPaths(), expected) << i;
    // Paths are compared after resolving "..", so this spelling matches /moved/x.mp4. The next
    // check shows that p itself was not changed.
    EXPECT_TRUE(changed.refersTo("/moved/../moved/x.mp4"));
    EXPECT_FALSE(p.refersTo("/moved/x.mp4"));
  }
}

INSTANTIATE_TEST_SUITE_P(Comparison, PackMediaPaths, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "FromATake" : "Imported"; });

TEST(DancePack, MediaPathsSkipEmptyAndAbsentFields) {
  DancePack p = importedPack();
  p.videoPath.clear();
  p.coverPath = "";
  p.angles = {PackAngle{"angle_1", "side", ""}, PackAngle{"angle_2", "back", "/lib/pack_videos/b.mp4"}};
  // The remaining angle keeps index 1, its place in p.angles, although it is the only entry
  // listed. Renumbering it to 0 would point to the angle without a video.
  EXPECT_EQ(p.mediaPaths(), (QList<PackMediaPath>{{PackMediaKind::AngleVideo, "/lib/pack_videos/b.mp4", 1}}));
}

}  // namespace
