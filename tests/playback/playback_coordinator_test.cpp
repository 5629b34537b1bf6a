/*
 * Pins down how the coordinator starts, stops and changes the speed of a primary player and its
 * optional followers. The fixture gives three fake players one common log, so a test can compare
 * the exact sequence of calls across players as well as the state they end in. A start with
 * followers goes through pausing, capturing the primary's position, seeking and playing, and the
 * continuation check can end it between these steps. The parameterised suites vary the start
 * position, the followers' targets and the moment of cancelling.
 */
#include "features/practice/application/services/playback_coordinator.h"

#include <gtest/gtest.h>

#include "support/fake_media_player.h"
#include "support/test_support.h"

namespace vantelo::test {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::seconds;

class CoordinatorTest : public ::testing::Test {
 protected:
  // The players are 10 s long and the primary stands at 4 s, so a plain start is neither at the
  // beginning nor at the end, and a mapped position is easy to recognise in the log.
  void SetUp() override {
    for (FakeMediaPlayer* p : {&primary, &secondary, &ghost}) {
      p->durationValue = seconds(10);
      p->initialized = true;
    }
    primary.positionValue = seconds(4);
  }

  // Starts playback and waits for the result, with the log cleared first so that it holds only
  // this start. The secondary comes before the ghost here, but setPlaying() takes the ghost first;
  // both are the same pointer type, so swapping them would still compile.
  void play(PracticeMode mode, MediaPlayerController* withSecondary, MediaPlayerController* withGhost,
            SetPlayingOptions options = {}) {
    // The default check reads the member at each call instead of copying it, which lets a test
    // withdraw its wish while the start is under way.
    if (!options.shouldContinue) options.shouldContinue = [this] { return wanted; };
    log->clear();
    await(coordinator.setPlaying(withGhost, mode, true, &primary, withSecondary, std::move(options)));
  }

  // Declared before the players because members are initialised in order and each player receives
  // this log.
  std::shared_ptr<FakeCallLog> log = std::make_shared<FakeCallLog>();
  FakeMediaPlayer primary{QStringLiteral("primary"), log};
  FakeMediaPlayer secondary{QStringLiteral("secondary"), log};
  FakeMediaPlayer ghost{QStringLiteral("ghost"), log};
  const PlaybackCoordinator coordinator{};
  bool wanted = true;
};

TEST_F(CoordinatorTest, StopPausesEveryPresentPlayerAtOnce) {
  primary.delayMs = secondary.delayMs = ghost.delayMs = 10;
  // The log shows the primary first, then the secondary, then the ghost, whatever the parameter
  // order; players passed as null are left out.
  await(coordinator.setPlaying(&ghost, PracticeMode::compare, false, &primary, &secondary));
  EXPECT_EQ(log->calls, (QStringList{"primary.pause", "secondary.pause", "ghost.pause"}));
  log->clear();
  await(coordinator.setPlaying(nullptr, PracticeMode::solo, false, &primary, nullptr));
  EXPECT_EQ(log->calls, (QStringList{"primary.pause"}));
}

// With nobody to line up with, there is no pause and no seek: the position is captured and the
// primary plays on from 4 s.
TEST_F(CoordinatorTest, SoloStartWithoutFollowersPlaysFromThePausedPosition) {
  play(PracticeMode::solo, nullptr, nullptr);
  EXPECT_EQ(log->calls, (QStringList{"primary.capturePausedPosition", "primary.play"}));
  EXPECT_TRUE(primary.isPlaying());
}

// One start at or past the primary's end, with the whole log it must produce.
struct AtEndCase {
  const char* name;
  PracticeMode mode;
  bool secondary;
  QStringList expected;
  // The defaults at the end let most cases leave out the ghost and the position.
  bool ghost = false;
  microseconds position = seconds(10);  // the primary's duration
};

// Uses WithParamInterface because the fixture already derives from Test; TestWithParam would bring
// in a second Test base.
class CoordinatorAtEndTest : public CoordinatorTest, public ::testing::WithParamInterface<AtEndCase> {};

TEST_P(CoordinatorAtEndTest, StartAtTheEnd) {
  primary.positionValue = GetParam().position;
  play(GetParam().mode, GetParam().secondary ? &secondary : nullptr, GetParam().ghost ? &ghost : nullptr);
  EXPECT_EQ(log->calls, GetParam().expected);
  EXPECT_TRUE(primary.isPlaying());
}

// A rewind happens in solo mode or when a follower takes part. Compare mode without its secondary,
// and follow mode given only a secondary, just play, even without capturing the position. A
// position of 11 s in a 10 s video is treated like the exact end.
INSTANTIATE_TEST_SUITE_P(
    Modes, CoordinatorAtEndTest,
    ::testing::Values(AtEndCase{"solo_rewinds",
                                PracticeMode::solo,
                                false,
                                {"primary.capturePausedPosition", "primary.seek:0", "primary.play"}},
                      AtEndCase{"compare_without_secondary_just_plays", PracticeMode::compare, false, {"primary.play"}},
                      AtEndCase{"follow_secondary_is_no_follower", PracticeMode::follow, true, {"primary.play"}},
                      AtEndCase{"compare_with_follower_rewinds",
                                PracticeMode::compare,
                                true,
                                {"primary.pause", "secondary.pause", "primary.capturePausedPosition", "primary.seek:0",
                                 "secondary.seek:0", "primary.play", "secondary.play"}},
                      AtEndCase{"follow_with_ghost_rewinds",
                                PracticeMode::follow,
                                false,
                                {"primary.pause", "ghost.pause", "primary.capturePausedPosition", "primary.seek:0",
                                 "ghost.seek:0", "primary.play", "ghost.play"},
                                true},
                      AtEndCase{"solo_past_the_end_rewinds",
                                PracticeMode::solo,
                                false,
                                {"primary.capturePausedPosition", "primary.seek:0", "primary.play"},
                                false,
                                seconds(11)}),
    [](const auto& info) { return std::string(info.param.name); });

// From the captured 4 s the secondary is sent to 4 × 2 = 8 s and the ghost to 4 - 0.5 = 3.5 s. The
// primary is sought to the captured position as well, and no player starts before all the seeks
// have been issued.
TEST_F(CoordinatorTest, BothFollowersArePositionedFromOneCapturedPosition) {
  SetPlayingOptions options;
  options.comparisonPosition = [](microseconds p) { return std::optional(p * 2); };
  options.ghostPosition = [](microseconds p) { return std::optional(p - milliseconds(500)); };
  play(PracticeMode::compare, &secondary, &ghost, options);
  EXPECT_EQ(log->calls, (QStringList{"primary.pause", "secondary.pause", "ghost.pause", "primary.capturePausedPosition",
                                     "primary.seek:4000000", "secondary.seek:8000000", "ghost.seek:3500000",
                                     "primary.play", "secondary.play", "ghost.play"}));
  EXPECT_TRUE(primary.isPlaying() && secondary.isPlaying() && ghost.isPlaying());
}

// The secondary has no mapping at all and the ghost's mapping returns nothing; both fall back to
// the primary's 4 s.
TEST_F(CoordinatorTest, AbsentMappingOrEmptyAnswerUsesThePrimaryPosition) {
  SetPlayingOptions options;
  options.ghostPosition = [](microseconds) { return std::optional<microseconds>(); };
  play(PracticeMode::compare, &secondary, &ghost, options);
  EXPECT_TRUE(log->calls.contains("secondary.seek:4000000"));
  EXPECT_TRUE(log->calls.contains("ghost.seek:4000000"));
}

// A target for the secondary and whether it may start. Both ends count as inside: 0 and 10 s
// start, while one microsecond before or after does not.
struct OutsideCase {
  const char* name;
  microseconds target;
  bool started;
};

class CoordinatorOutsideTest : public CoordinatorTest, public ::testing::WithParamInterface<OutsideCase> {};

TEST_P(CoordinatorOutsideTest, FollowerOutsideItsVideoStaysPaused) {
  SetPlayingOptions options;
  const microseconds target = GetParam().target;
  options.comparisonPosition = [target](microseconds) { return std::optional(target); };
  // Marked as playing beforehand, so a follower that must stay out has to be paused actively; the
  // fake's initial state would not prove that.
  secondary.playing = true;
  play(PracticeMode::compare, &secondary, &ghost, options);
  EXPECT_EQ(secondary.isPlaying(), GetParam().started);
  // The log is checked besides the final state, so a play that was followed by a pause would be
  // noticed.
  EXPECT_EQ(log->of("secondary").contains("play"), GetParam().started);
  EXPECT_TRUE(primary.isPlaying());
  EXPECT_TRUE(ghost.isPlaying()) << "the other follower still starts";
}

INSTANTIATE_TEST_SUITE_P(Targets, CoordinatorOutsideTest,
                         ::testing::Values(OutsideCase{"before_start", microseconds(-1), false},
                                           OutsideCase{"at_start", microseconds(0), true},
                                           OutsideCase{"at_end", seconds(10), true},
                                           OutsideCase{"past_end", seconds(10) + microseconds(1), false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A check that is false from the outset must prevent even the first pause, so the log stays empty.
TEST_F(CoordinatorTest, FirstCheckFalseChangesNothing) {
  wanted = false;
  play(PracticeMode::compare, &secondary, &ghost);
  EXPECT_TRUE(log->calls.isEmpty());
  SetPlayingOptions none;
  none.shouldContinue = nullptr;
  log->clear();
  // Calls the coordinator directly, because play() would replace the missing check with its
  // default one.
  await(coordinator.setPlaying(nullptr, PracticeMode::solo, true, &primary, nullptr, none));
  EXPECT_TRUE(log->calls.isEmpty()) << "a start without a continuation check does nothing";
}

// The check turns false right after the n-th call of the named operation on the named player.
struct CancelCase {
  const char* name;
  PracticeMode mode;
  bool followers;
  const char* player;
  const char* op;
  QStringList expected;
  // Puts the primary at its end, which is what makes a solo start seek at all.
  bool primaryAtEnd = false;
};

class CoordinatorCancelTest : public CoordinatorTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(CoordinatorCancelTest, PausesExactlyWhatWasStarted) {
  const CancelCase& c = GetParam();
  // Any name other than primary or ghost selects the secondary.
  FakeMediaPlayer* trigger = QString(c.player) == "primary" ? &primary
                             : QString(c.player) == "ghost" ? &ghost
                                                            : &secondary;
  if (c.primaryAtEnd) primary.positionValue = primary.durationValue;
  // The hook only withdraws the wish; the coordinator finds out at its next check. The operation
  // name is copied into the hook as a QString.
  trigger->onCall = [this, op = QString(c.op)](const QString& called) {
    if (called == op) wanted = false;
  };
  SetPlayingOptions options;
  // 20 s lies outside the ghost's 10 s, so it is paused with the others but is neither sought nor
  // played in any expected list.
  options.ghostPosition = [](microseconds) { return std::optional<microseconds>(seconds(20)); };  // ghost stays out
  play(c.mode, c.followers ? &secondary : nullptr, c.followers ? &ghost : nullptr, options);
  EXPECT_EQ(log->calls, c.expected);
  EXPECT_FALSE(primary.isPlaying() || secondary.isPlaying() || ghost.isPlaying()) << "nothing is left playing";
}

// The clean-up depends on how far the start got. After the primary's seek in compare mode nothing
// more is called, but after the follower's seek the primary and the secondary are paused again,
// and likewise after their play. The ghost gets no second pause because it stayed out. A solo
// start pauses the primary after its rewinding seek, though not after the capture alone.
INSTANTIATE_TEST_SUITE_P(
    Steps, CoordinatorCancelTest,
    ::testing::Values(CancelCase{"solo_after_capture",
                                 PracticeMode::solo,
                                 false,
                                 "primary",
                                 "capturePausedPosition",
                                 {"primary.capturePausedPosition"}},
                      CancelCase{"solo_after_rewinding_seek",
                                 PracticeMode::solo,
                                 false,
                                 "primary",
                                 "seek",
                                 {"primary.capturePausedPosition", "primary.seek:0", "primary.pause"},
                                 true},
                      CancelCase{"solo_after_play",
                                 PracticeMode::solo,
                                 false,
                                 "primary",
                                 "play",
                                 {"primary.capturePausedPosition", "primary.play", "primary.pause"}},
                      CancelCase{"after_pausing_all",
                                 PracticeMode::compare,
                                 true,
                                 "ghost",
                                 "pause",
                                 {"primary.pause", "secondary.pause", "ghost.pause"}},
                      CancelCase{"after_capture",
                                 PracticeMode::compare,
                                 true,
                                 "primary",
                                 "capturePausedPosition",
                                 {"primary.pause", "secondary.pause", "ghost.pause", "primary.capturePausedPosition"}},
                      CancelCase{"after_primary_seek",
                                 PracticeMode::compare,
                                 true,
                                 "primary",
                                 "seek",
                                 {"primary.pause", "secondary.pause", "ghost.pause", "primary.capturePausedPosition",
                                  "primary.seek:4000000"}},
                      CancelCase{
                          "after_follower_seek",
                          PracticeMode::compare,
                          true,
                          "secondary",
                          "seek",
                          {"primary.pause", "secondary.pause", "ghost.pause", "primary.capturePausedPosition",
                           "primary.seek:4000000", "secondary.seek:4000000", "primary.pause", "secondary.pause"}},
                      CancelCase{"after_play",
                                 PracticeMode::compare,
                                 true,
                                 "secondary",
                                 "play",
                                 {"primary.pause", "secondary.pause", "ghost.pause", "primary.capturePausedPosition",
                                  "primary.seek:4000000", "secondary.seek:4000000", "primary.play", "secondary.play",
                                  "primary.pause", "secondary.pause"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CoordinatorTest, OperationsOfSeveralPlayersAreIssuedBeforeAnyIsAwaited) {
  primary.delayMs = secondary.delayMs = ghost.delayMs = 15;
  QStringList issuedWhileOthersPending;
  int pending = 0;
  for (FakeMediaPlayer* p : {&primary, &secondary, &ghost}) {
    // The player pointer is captured by value because it changes with each turn of the loop. The
    // locals can be captured by reference, since play() waits for the start to finish before they
    // go out of scope.
    p->onCall = [&, p](const QString& op) {
      if (op == "play") issuedWhileOthersPending << p->name() + ":" + QString::number(pending++);
    };
  }
  play(PracticeMode::compare, &secondary, &ghost);
  // All three play requests were issued before the first completed (each waits 15 ms).
  EXPECT_EQ(issuedWhileOthersPending, (QStringList{"primary:0", "secondary:1", "ghost:2"}));
  EXPECT_TRUE(primary.isPlaying() && secondary.isPlaying() && ghost.isPlaying());
}

// The secondary's error must not hide the ghost's call: ghost.play is still logged, and the
// primary keeps playing instead of being stopped. The exception reaches the test through the await
// inside play().
TEST_F(CoordinatorTest, FirstPlayerErrorFailsTheCallAfterAllCompleted) {
  secondary.failing << "play";
  ghost.failing << "play";
  EXPECT_THROW(play(PracticeMode::compare, &secondary, &ghost), StateError);
  EXPECT_TRUE(primary.isPlaying()) << "players stay in the state they reached";
  EXPECT_TRUE(log->calls.contains("ghost.play"));
}

TEST_F(CoordinatorTest, SetSpeedIssuesEveryRate) {
  const double s = 0.5;
  // The fourth argument is the secondary's rate, the fifth the ghost's and the last the primary's.
  // A follower's rate is the speed divided by its reference speed, 0.5 / 0.5 = 1.0; without a
  // reference it stays at 0.5.
  await(coordinator.setSpeed(&ghost, &primary, &secondary, followerRate(s, 0.5), followerRate(s, std::nullopt), s));
  EXPECT_EQ(primary.speed(), 0.5);
  EXPECT_EQ(secondary.speed(), 1.0);
  EXPECT_EQ(ghost.speed(), 0.5);
  log->clear();
  // The rates 2.0 and 3.0 belong to absent players and are ignored, so the primary's 0.75 is the
  // only call.
  await(coordinator.setSpeed(nullptr, &primary, nullptr, 2.0, 3.0, 0.75));
  EXPECT_EQ(log->calls, (QStringList{"primary.setSpeed:0.75"}));
  EXPECT_EQ(followerRate(0.8, 0.0), 0.8) << "a non-positive reference speed counts as 1";
}

}  // namespace
}  // namespace vantelo::test
