// The comparison's rules without any player: where the second video stands for a reference
// position, its rate, which side is heard, and what one tick of the soft synchronisation does.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "features/practice/presentation/controller/compare_rules.h"

using namespace vantelo;

namespace {

// One row of the position table. The reference position and the result are whole milliseconds
// while the offset is in seconds, so the offset is scaled by 1000 before it is added: 12 000 ms
// with -0.3 s gives 12 000 - 300 = 11 700.
struct PositionCase {
  qint64 referenceMs;
  double offsetSec;
  // Signed on purpose: 500 ms with -1.0 s must come out as -500, not be cut off at 0.
  qint64 expectedMs;
};

class ComparisonPosition : public ::testing::TestWithParam<PositionCase> {};

TEST_P(ComparisonPosition, IsTheReferenceMovedByTheOffsetInWholeMilliseconds) {
  const PositionCase& c = GetParam();
  EXPECT_EQ(comparisonPositionMs(c.referenceMs, c.offsetSec), c.expectedMs);
}

// The last sub-millisecond rows fix the rounding: 0.0006 s is 0.6 ms and lifts 1 000 to 1 001,
// while 0.4 ms leaves it at 1 000. Truncating would fail the first of the two.
INSTANTIATE_TEST_SUITE_P(Cases, ComparisonPosition,
                         ::testing::Values(PositionCase{12'000, 0.0, 12'000}, PositionCase{12'000, 0.3, 12'300},
                                           PositionCase{12'000, -0.3, 11'700},
                                           // Before the second video's start: negative, left to the caller.
                                           PositionCase{500, -1.0, -500}, PositionCase{1'000, -2.0, -1'000},
                                           // Rounded to the nearest millisecond.
                                           PositionCase{1'000, 0.0006, 1'001}, PositionCase{1'000, 0.0004, 1'000},
                                           PositionCase{0, 2.0, 2'000}));

struct SpeedCase {
  double primary;
  // Empty when no speed was recorded. The table expects 0.0 to behave the same way, since dividing
  // by it would give an infinite rate.
  std::optional<double> referenceSpeed;
  double expected;
};

class ComparisonSpeed : public ::testing::TestWithParam<SpeedCase> {};

TEST_P(ComparisonSpeed, IsThePrimarysRateOverTheRecordedSpeed) {
  const SpeedCase& c = GetParam();
  EXPECT_DOUBLE_EQ(comparisonSpeed(c.primary, c.referenceSpeed), c.expected);
}

// With a recorded speed the primary's rate is divided by it: 1.0 / 0.5 = 2.0 and 0.5 / 0.5 = 1.0.
// Without one the primary's rate passes through unchanged.
INSTANTIATE_TEST_SUITE_P(Cases, ComparisonSpeed,
                         ::testing::Values(SpeedCase{1.0, std::nullopt, 1.0}, SpeedCase{0.5, std::nullopt, 0.5},
                                           SpeedCase{0.75, std::nullopt, 0.75},
                                           // A take recorded at half speed plays at twice the rate.
                                           SpeedCase{1.0, 0.5, 2.0}, SpeedCase{0.5, 0.5, 1.0},
                                           // A missing or unusable recorded speed counts as 1.
                                           SpeedCase{0.8, 0.0, 0.8}));

// Finite values are limited to -2.0 to 2.0 seconds, so 3.0 becomes 2.0 and -5.0 becomes -2.0.
TEST(CompareOffset, IsKeptWithinTheSlidersRange) {
  EXPECT_DOUBLE_EQ(clampCompareOffset(0.7), 0.7);
  EXPECT_DOUBLE_EQ(clampCompareOffset(3.0), 2.0);
  EXPECT_DOUBLE_EQ(clampCompareOffset(-5.0), -2.0);
  // NaN compares false with both bounds, so bounds checks alone could let it through. It has to
  // end as no offset at all.
  EXPECT_DOUBLE_EQ(clampCompareOffset(std::numeric_limits<double>::quiet_NaN()), 0.0);
  // Infinity also falls back to 0.0 rather than to the upper bound 2.0, so the finite check has to
  // come before the limiting.
  EXPECT_DOUBLE_EQ(clampCompareOffset(std::numeric_limits<double>::infinity()), 0.0);
}

struct ListenCase {
  QString name;
  CompareListen listen;
  // The flags silence a side when true, the reference's first and the second video's after it:
  // listening left gives {false, true}, and mute sets both.
  CompareAudio audio;
};

class ListenRule : public ::testing::TestWithParam<ListenCase> {};

// Name and choice are checked in both directions, so a stored name reads back as the choice that
// wrote it.
TEST_P(ListenRule, HearsExactlyTheChosenSide) {
  const ListenCase& c = GetParam();
  EXPECT_EQ(compareListenFromName(c.name), c.listen);
  EXPECT_EQ(compareListenName(c.listen), c.name);
  EXPECT_EQ(compareAudioFor(c.listen), c.audio);
}

INSTANTIATE_TEST_SUITE_P(Cases, ListenRule,
                         ::testing::Values(ListenCase{"left", CompareListen::left, {false, true}},
                                           ListenCase{"right", CompareListen::right, {true, false}},
                                           ListenCase{"mute", CompareListen::mute, {true, true}}));

// An unrecognised name and a null string both fall back to left, so reading a stored choice has no
// failure result.
TEST(ListenRule, AnUnknownStoredChoiceReadsAsLeft) {
  EXPECT_EQ(compareListenFromName(QStringLiteral("both")), CompareListen::left);
  EXPECT_EQ(compareListenFromName(QString()), CompareListen::left);
}

struct SyncCase {
  const char* name;
  SoftSyncInput in;
  // An empty {} expects all three flags to be false, meaning the tick does nothing.
  SoftSyncDecision expected;
};

// Both play, 10 s into a 60 s second video; the last correction long ago.
SoftSyncInput playing(qint64 secondaryMs, qint64 targetMs = 10'000) {
  SoftSyncInput in;
  // The drift under test is secondaryMs minus this target: playing(10'121) is 121 ms ahead.
  in.targetMs = targetMs;
  in.secondaryPositionMs = secondaryMs;
  in.secondaryDurationMs = 60'000;
  in.primaryPlaying = true;
  in.secondaryPlaying = true;
  // A correction at time 0 is not the same as none; only reset() stands for no correction yet.
  // With nowMs at 100 000 the spacing is long over.
  in.lastCorrectionAtMs = 0;
  in.nowMs = 100'000;
  return in;
}

// Takes the input by value and returns the changed copy, so each row can alter one condition of
// playing() without touching another row.
SoftSyncInput with(SoftSyncInput in, const std::function<void(SoftSyncInput&)>& change) {
  change(in);
  return in;
}

class SoftSync : public ::testing::TestWithParam<SyncCase> {};

TEST_P(SoftSync, Decides) {
  const SyncCase& c = GetParam();
  const SoftSyncDecision d = softSyncDecision(c.in);
  EXPECT_EQ(d.pauseSecondary, c.expected.pauseSecondary) << c.name;
  EXPECT_EQ(d.playSecondary, c.expected.playSecondary) << c.name;
  EXPECT_EQ(d.correct, c.expected.correct) << c.name;
}

// Both limits are tested on each side. A drift of exactly 120 ms is tolerated and 121 is
// corrected; a correction 599 ms ago blocks the next one and 600 ms ago allows it. The playable
// range includes its end: target 60 000 in a 60 000 ms video plays on, 60 001 pauses it. Pausing
// wins over correcting, so 5 000 ms of drift under a paused primary yields only pauseSecondary.
INSTANTIATE_TEST_SUITE_P(
    Cases, SoftSync,
    ::testing::Values(SyncCase{"in step", playing(10'000), {}},
                      SyncCase{"120 ms ahead is left alone", playing(10'120), {}},
                      SyncCase{"120 ms behind is left alone", playing(9'880), {}},
                      SyncCase{"121 ms ahead is corrected", playing(10'121), {.correct = true}},
                      SyncCase{"121 ms behind is corrected", playing(9'879), {.correct = true}},
                      SyncCase{"the first correction needs no spacing",
                               with(playing(10'500), [](SoftSyncInput& in) { in.lastCorrectionAtMs.reset(); }),
                               {.correct = true}},
                      SyncCase{"not twice within 600 ms",
                               with(playing(10'500), [](SoftSyncInput& in) { in.lastCorrectionAtMs = in.nowMs - 599; }),
                               {}},
                      SyncCase{"again after 600 ms",
                               with(playing(10'500), [](SoftSyncInput& in) { in.lastCorrectionAtMs = in.nowMs - 600; }),
                               {.correct = true}},
                      SyncCase{"never while a correction is in flight",
                               with(playing(10'500), [](SoftSyncInput& in) { in.correcting = true; }),
                               {}},
                      SyncCase{"a paused primary pauses a playing second video and never seeks it",
                               with(playing(15'000), [](SoftSyncInput& in) { in.primaryPlaying = false; }),
                               {.pauseSecondary = true}},
                      SyncCase{"both paused: nothing, however far apart",
                               with(playing(15'000),
                                    [](SoftSyncInput& in) {
                                      // Both flags must be cleared here; with only the primary
                                      // stopped, the decision would be to pause the second video.
                                      in.primaryPlaying = false;
                                      in.secondaryPlaying = false;
                                    }),
                               {}},
                      SyncCase{"a playing primary starts a paused second video",
                               with(playing(10'050), [](SoftSyncInput& in) { in.secondaryPlaying = false; }),
                               {.playSecondary = true}},
                      SyncCase{"a target before the second video's start pauses it",
                               with(playing(0, -400), [](SoftSyncInput&) {}),
                               {.pauseSecondary = true}},
                      SyncCase{"and it waits there paused",
                               with(playing(0, -400), [](SoftSyncInput& in) { in.secondaryPlaying = false; }),
                               {}},
                      SyncCase{"a target beyond its end pauses it", playing(59'990, 60'001), {.pauseSecondary = true}},
                      SyncCase{"its last millisecond still plays", playing(60'000, 60'000), {}}));

}  // namespace
