// The rules of a take against the reference without any player: where the take stands for a
// reference position (through its recording alignment, else where it began and its rate), its
// rate, which take the ghost shows, and one tick of the ghost's soft synchronisation.

#include <gtest/gtest.h>

#include <optional>

#include "features/practice/presentation/controller/take_compare_rules.h"

using namespace vantelo;

namespace {

// The same instant on every call, used both as the takes' creation time and as the time handed to
// resolveGhostTake, so no result depends on the day the tests run.
DateTime someTime() { return DateTime::fromMicros(1'700'000'000'000'000, true); }

// The defaults give a take without alignment but with alignmentKnown set, which is mapped from its
// start and its rate. Passing false for alignmentKnown instead selects the 1:1 mapping, where
// start and rate no longer count: reference 12 000 ms with an offset of 0.5 s gives 12 500 ms.
PracticeTake takeFrom(qint64 startMs, double speed, double manualOffsetSec = 0.0,
                      std::optional<RecordingAlignment> alignment = std::nullopt, bool alignmentKnown = true,
                      QString id = QStringLiteral("take_1"), QString video = QStringLiteral("/lib/take_1.mp4")) {
  // Designated initializers must keep the order in which the fields are declared, so a new field
  // goes in at its declared place.
  return PracticeTake(PracticeTakeFields{.id = std::move(id),
                                         .packId = QStringLiteral("pack_1"),
                                         .videoPath = std::move(video),
                                         .referencePath = QStringLiteral("/lib/ref.mp4"),
                                         .createdAt = someTime(),
                                         .referenceStartMs = startMs,
                                         .referenceEndMs = startMs + 30'000,
                                         .referenceSpeed = speed,
                                         .alignmentKnown = alignmentKnown,
                                         .manualOffsetSec = manualOffsetSec,
                                         .alignment = std::move(alignment)});
}

// The camera's first frame came when the reference stood at `referenceAtCaptureMs`.
RecordingAlignment alignmentAt(qint64 referenceAtCaptureMs, double speed, qint64 fileFirstFrameMs = 0) {
  // Capture, sample and display share one host time, and the sample has the same reference
  // position as the capture, so no time passes between them that would need converting. The
  // mapping then rests on three values: (12 000 - 9 800) / 0.5 = 4 400 ms, and with a first frame
  // at 250 ms in the file, (12 000 - 10 000) / 1.0 + 250 = 2 250 ms. The arguments are
  // milliseconds, the fields microseconds.
  return RecordingAlignment(RecordingAlignmentFields{.captureHostUs = 1'000,
                                                     .fileFirstFrameUs = fileFirstFrameMs * 1000,
                                                     .referenceAtCaptureUs = referenceAtCaptureMs * 1000,
                                                     .referenceSpeed = speed,
                                                     .sampleHostUs = 1'000,
                                                     .sampleReferenceUs = referenceAtCaptureMs * 1000,
                                                     .displayPositionUs = 0,
                                                     .displayHostUs = 1'000});
}

struct MapCase {
  const char* name;
  // Empty stands for having no take at all, which has its own rule: the offset moves the reference
  // position and is limited.
  std::optional<PracticeTake> take;
  // In seconds, while the positions beside it are in milliseconds. It is passed separately from
  // the take's own manual offset.
  double offsetSec;
  qint64 referenceMs;
  // May be below zero, which means the reference has not yet reached the start of the take.
  qint64 expectedMs;
};

class FollowerPosition : public ::testing::TestWithParam<MapCase> {};

// The comparison is exact to the millisecond, so a division by a rate such as 0.7 must still land
// on the whole number: 7 000 / 0.7 has to give 10 000, not 9 999.
TEST_P(FollowerPosition, MapsTheReferencePositionOntoTheFollower) {
  const MapCase& c = GetParam();
  EXPECT_EQ(followerPositionMs(c.take, c.offsetSec, c.referenceMs), c.expectedMs);
}

// The offset is added after the division by the rate: 2 000 / 0.5 + 300 = 4 300 ms, whereas adding
// it first would give 4 600. Each case's name becomes part of its test's name, so it must be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, FollowerPosition,
                         ::testing::Values(
                             // Recorded from 10 000 ms at half speed: 2 s of reference are 4 s of take.
                             MapCase{"HalfSpeedFromTheMiddle", takeFrom(10'000, 0.5), 0.0, 12'000, 4'000},
                             MapCase{"HalfSpeedWithOffset", takeFrom(10'000, 0.5), 0.3, 12'000, 4'300},
                             // The offset given replaces the take's own manual offset.
                             MapCase{"OffsetReplacesTheStoredOne", takeFrom(10'000, 0.5, 1.5), -0.2, 12'000, 3'800},
                             MapCase{"SeventyPercent", takeFrom(20'000, 0.7), 0.0, 27'000, 10'000},
                             // The alignment wins over where the take says it began: the camera started when the
                             // reference stood at 9 800 ms, so 12 000 ms is 4 400 ms into the file.
                             MapCase{"AlignmentBeforeTheStoredStart",
                                     takeFrom(10'000, 0.5, 0.0, alignmentAt(9'800, 0.5)), 0.0, 12'000, 4'400},
                             MapCase{"AlignmentWithFirstFrameLate",
                                     takeFrom(10'000, 1.0, 0.0, alignmentAt(10'000, 1.0, 250)), 0.0, 12'000, 2'250},
                             // An old take calibrated by hand maps 1:1 plus its offset.
                             MapCase{"LegacyTakeIsIdentity", takeFrom(10'000, 0.5, 0.0, std::nullopt, false), 0.5,
                                     12'000, 12'500},
                             // Before the take's start: negative, so the right side waits.
                             MapCase{"BeforeTheTakesStart", takeFrom(10'000, 1.0), 0.0, 8'000, -2'000},
                             MapCase{"BeforeTheStartAtHalfSpeed", takeFrom(10'000, 0.5), 0.0, 9'000, -2'000},
                             // Without a take: the reference moved by the offset, kept within ±2 s.
                             MapCase{"NoTake", std::nullopt, 0.4, 12'000, 12'400},
                             MapCase{"NoTakeOffsetClamped", std::nullopt, 5.0, 12'000, 14'000}),
                         [](const ::testing::TestParamInfo<MapCase>& info) { return std::string(info.param.name); });

struct SpeedCase {
  const char* name;
  // The rate at which the reference is playing now, not the one the take was recorded at.
  double primary;
  std::optional<PracticeTake> take;
  double expected;
};

class FollowerSpeed : public ::testing::TestWithParam<SpeedCase> {};

// A take recorded at half speed holds slowed movement, so beside a reference at 1.0 it must run at
// 1.0 / 0.5 = 2.0 to keep up. Without a take the primary rate is passed on unchanged.
TEST_P(FollowerSpeed, IsThePrimaryRateOverTheTakesRecordingRate) {
  const SpeedCase& c = GetParam();
  EXPECT_DOUBLE_EQ(followerSpeed(c.primary, c.take), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, FollowerSpeed,
                         ::testing::Values(SpeedCase{"HalfSpeedTakeAtFullSpeed", 1.0, takeFrom(0, 0.5), 2.0},
                                           SpeedCase{"HalfSpeedTakeAtHalfSpeed", 0.5, takeFrom(0, 0.5), 1.0},
                                           SpeedCase{"SeventyPercentTake", 0.7, takeFrom(0, 0.7), 1.0},
                                           SpeedCase{"FullSpeedTakeSlowed", 0.7, takeFrom(0, 1.0), 0.7},
                                           SpeedCase{"NoTake", 0.7, std::nullopt, 0.7}),
                         [](const ::testing::TestParamInfo<SpeedCase>& info) { return std::string(info.param.name); });

// --- The ghost's take ---

DancePack packWithFollow(std::optional<QString> lastFollow) {
  DancePack pack;
  // The colon and the space are there for the temporary take's id, in which both come out as
  // underscores.
  pack.id = QStringLiteral("pack_17:x y");
  pack.videoPath = QStringLiteral("/lib/ref.mp4");
  pack.mirrorDefault = true;
  // Empty makes a pack for which no last recording is remembered.
  pack.lastFollowRecordingPath = std::move(lastFollow);
  return pack;
}

TEST(GhostTake, IsTheTakeOfTheLastFollowRecording) {
  // Both takes carry the same creation time, so "newest" rests on the order of the list: the first
  // entry is the one fallen back on.
  const QList<PracticeTake> takes{
      takeFrom(0, 1.0, 0.0, std::nullopt, true, QStringLiteral("newest"), QStringLiteral("/lib/a.mp4")),
      takeFrom(0, 1.0, 0.0, std::nullopt, true, QStringLiteral("older"), QStringLiteral("/lib/b.mp4"))};
  const auto fromPack = resolveGhostTake(std::nullopt, packWithFollow(QStringLiteral("/lib/b.mp4")), takes, 0.0,
                                         someTime());
  ASSERT_TRUE(fromPack);
  // The match is the second entry, which shows that the take was found by its video path and not
  // just picked from the front.
  EXPECT_EQ(fromPack->id(), QStringLiteral("older"));
  // The screen's own last recording goes before the pack's.
  const auto fromScreen = resolveGhostTake(QStringLiteral("/lib/a.mp4"), packWithFollow(QStringLiteral("/lib/b.mp4")),
                                           takes, 0.0, someTime());
  ASSERT_TRUE(fromScreen);
  // The pack's path would have led to "older", so this answer can come only from the screen's path
  // or the fallback.
  EXPECT_EQ(fromScreen->id(), QStringLiteral("newest"));
  // A recording without its own take: the newest take.
  const auto other = resolveGhostTake(QStringLiteral("/lib/c.mp4"), std::nullopt, takes, 0.0, someTime());
  // Stops the test here if there is no take, since reading through an empty optional is undefined.
  ASSERT_TRUE(other);
  EXPECT_EQ(other->id(), QStringLiteral("newest"));
}

TEST(GhostTake, IsNoneWithoutALastRecording) {
  const QList<PracticeTake> takes{takeFrom(0, 1.0)};
  // Having takes is not enough: the fallback to the newest one applies once a last recording is
  // known.
  EXPECT_FALSE(resolveGhostTake(std::nullopt, packWithFollow(std::nullopt), takes, 0.0, someTime()));
  // A path that is present but empty counts as no recording and does not fall through to the
  // pack's, unlike std::nullopt in the test above.
  EXPECT_FALSE(resolveGhostTake(QString(), packWithFollow(QStringLiteral("/lib/b.mp4")), takes, 0.0, someTime()));
  // With neither a take nor a pack there is nothing to build a temporary take from, even though a
  // recording is named.
  EXPECT_FALSE(resolveGhostTake(QStringLiteral("/lib/c.mp4"), std::nullopt, {}, 0.0, someTime()));
}

TEST(GhostTake, WithoutAnyTakeIsATemporaryIdentityTake) {
  const auto ghost = resolveGhostTake(std::nullopt, packWithFollow(QStringLiteral("/lib/c.mp4")), {}, 0.6, someTime());
  ASSERT_TRUE(ghost);
  // The id is a fixed prefix plus the pack's id, with "pack_17:x y" turned into "pack_17_x_y".
  EXPECT_EQ(ghost->id(), QStringLiteral("ghost_ephemeral_pack_17_x_y"));
  EXPECT_TRUE(isEphemeralGhostTake(*ghost));
  EXPECT_EQ(ghost->videoPath(), QStringLiteral("/lib/c.mp4"));
  EXPECT_EQ(ghost->referencePath(), QStringLiteral("/lib/ref.mp4"));
  EXPECT_TRUE(ghost->referenceMirrored());
  EXPECT_TRUE(ghost->selfieMirrored());
  // This is what makes the mapping 1:1, so the position below is 20 000 + 600 ms.
  EXPECT_FALSE(ghost->alignmentKnown());
  EXPECT_DOUBLE_EQ(ghost->manualOffsetSec(), 0.6);
  // 1:1 plus its offset.
  EXPECT_EQ(followerPositionMs(ghost, 0.6, 20'000), 20'600);
  EXPECT_FALSE(isEphemeralGhostTake(takeFrom(0, 1.0)));
}

// The position follows from the reference alone, (20 000 - 16 000) / 1.0 = 4 000 ms, so a paused
// reference needs no rule of its own.
TEST(GhostTake, PausedAtTwentySecondsShowsATakeFromSixteenAtFour) {
  EXPECT_EQ(followerPositionMs(takeFrom(16'000, 1.0), 0.0, 20'000), 4'000);
}

// --- The ghost's soft synchronisation ---

struct GhostSyncCase {
  const char* name;
  GhostSyncInput in;
  // Flags not named in a case stay off, and {} means the tick changes nothing.
  GhostSyncDecision expected;
};

class GhostSync : public ::testing::TestWithParam<GhostSyncCase> {};

// The whole decision is compared, so a flag raised beyond the expected ones fails the case too.
TEST_P(GhostSync, DecidesOneTick) {
  const GhostSyncCase& c = GetParam();
  EXPECT_EQ(ghostSyncDecision(c.in), c.expected);
}

// By default no correction has been made yet and none is running, so drift alone decides. The
// ghost's length is fixed at 60 000 ms, which the case beyond the end relies on.
GhostSyncInput tick(qint64 target, qint64 ghostAt, bool primaryPlaying, bool ghostPlaying,
                    std::optional<qint64> lastAt = std::nullopt, qint64 now = 10'000, bool correcting = false) {
  return GhostSyncInput{.targetMs = target,
                        .ghostPositionMs = ghostAt,
                        .ghostDurationMs = 60'000,
                        .primaryPlaying = primaryPlaying,
                        .ghostPlaying = ghostPlaying,
                        .correcting = correcting,
                        .lastCorrectionAtMs = lastAt,
                        .nowMs = now};
}

// Both limits are strict: a drift of 120 ms is left and 121 is corrected. The wait since the last
// correction must exceed 400 ms while playing (10 000 - 9 600 is too short, 10 000 - 9 599 is
// enough) and 120 ms while paused. A target outside the ghost's length asks for no correction,
// however large the drift: at -1 500 or 61 000 ms a playing ghost is just paused.
INSTANTIATE_TEST_SUITE_P(
    Cases, GhostSync,
    ::testing::Values(
        GhostSyncCase{"InStep", tick(5'000, 5'050, true, true), {}},
        GhostSyncCase{"StartsWithThePrimary", tick(5'000, 5'000, true, false), {.playGhost = true}},
        GhostSyncCase{"StopsWithThePrimary", tick(5'000, 5'000, false, true), {.pauseGhost = true}},
        GhostSyncCase{"DriftOf120IsLeftAlone", tick(5'000, 5'120, true, true), {}},
        GhostSyncCase{"DriftOf121IsCorrected", tick(5'000, 5'121, true, true), {.correct = true}},
        // Unlike the comparison, a paused ghost is moved with the paused reference.
        GhostSyncCase{"PausedGhostIsCorrected", tick(5'000, 3'000, false, false), {.correct = true}},
        GhostSyncCase{"PlayingSpacing400", tick(5'000, 6'000, true, true, 9'600), {}},
        GhostSyncCase{"PlayingAfter401", tick(5'000, 6'000, true, true, 9'599), {.correct = true}},
        GhostSyncCase{"PausedSpacing120", tick(5'000, 6'000, false, false, 9'880), {}},
        GhostSyncCase{"PausedAfter121", tick(5'000, 6'000, false, false, 9'879), {.correct = true}},
        GhostSyncCase{"NotWhileCorrecting", tick(5'000, 6'000, true, true, std::nullopt, 10'000, true), {}},
        // Before the take's start it waits paused until the reference gets there.
        GhostSyncCase{"NegativeTargetPauses", tick(-1'500, 0, true, true), {.pauseGhost = true}},
        GhostSyncCase{"NegativeTargetDoesNotStart", tick(-1'500, 0, true, false), {}},
        GhostSyncCase{"BeyondTheEndPauses", tick(61'000, 60'000, true, true), {.pauseGhost = true}}),
    [](const ::testing::TestParamInfo<GhostSyncCase>& info) { return std::string(info.param.name); });

}  // namespace
