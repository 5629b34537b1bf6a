// The rate nudge's rules: the rate a smoothed drift asks for, and the smoothing over the time each
// drift was on screen, which neither the frames' own jitter nor the moments it is looked at move.

#include <gtest/gtest.h>

#include <cmath>

#include "features/practice/presentation/controller/follower_rate_nudge.h"

using namespace vantelo;

namespace {

struct RateCase {
  const char* name;
  double driftMs;
  double baseRate;
  Nudge running;
  double expected;
};

class NudgeRate : public ::testing::TestWithParam<RateCase> {};

TEST_P(NudgeRate, AsksForTheRateThatTakesTheDriftAwayOverTheHorizon) {
  const RateCase& c = GetParam();
  EXPECT_NEAR(nudgeRateFor(c.driftMs, c.baseRate, c.running), c.expected, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NudgeRate,
    ::testing::Values(RateCase{"InStep", 0.0, 1.0, Nudge::none, 1.0},
                      RateCase{"WithinTheStartBand", -1.9, 1.0, Nudge::none, 1.0},
                      RateCase{"BehindBeyondTheBandPlaysFasterByAtLeastTheLeastPush", -2.5, 1.0, Nudge::none, 1.004},
                      RateCase{"AheadBeyondTheBandPlaysSlower", 15.0, 1.0, Nudge::none, 1.0 - 15.0 / 1500.0},
                      // A take recorded at 0.7x follows a reference at 1.0x: 20 ms made up in 1.5 s.
                      RateCase{"BehindPlaysFaster", -20.0, 1.0 / 0.7, Nudge::none, 1.0 / 0.7 + 20.0 / 1500.0},
                      RateCase{"AFasterNudgeGoesOnWithinTheStartBand", -9.0, 1.0, Nudge::faster, 1.0 + 9.0 / 1500.0},
                      // Short of zero the proportional push (0.6 per mille) would lose to a slow
                      // clock: the nudge goes on by the least push until the drift is gone.
                      RateCase{"AFasterNudgeGoesOnShortOfZeroByTheLeastPush", -0.9, 1.0, Nudge::faster, 1.004},
                      RateCase{"ASlowerNudgeGoesOnShortOfZeroByTheLeastPush", 0.8, 1.0 / 0.7, Nudge::slower,
                               1.0 / 0.7 * 0.996},
                      RateCase{"AFasterNudgeEndsWithinHalfAMsOfZero", -0.4, 1.0, Nudge::faster, 1.0},
                      RateCase{"AFasterNudgeEndsPastZero", 2.5, 1.0, Nudge::faster, 1.0},
                      RateCase{"ASlowerNudgeGoesOnWithinTheStartBand", 6.0, 0.7, Nudge::slower, 0.7 - 6.0 / 1500.0},
                      RateCase{"ASlowerNudgeEndsPastZero", -2.5, 0.7, Nudge::slower, 0.7},
                      RateCase{"AtMostThreePercentFaster", -200.0, 1.0, Nudge::none, 1.03},
                      RateCase{"AtMostThreePercentSlower", 200.0, 0.5, Nudge::none, 0.5 * 0.97},
                      RateCase{"NoRateNoNudge", 50.0, 0.0, Nudge::none, 0.0}),
    [](const ::testing::TestParamInfo<RateCase>& info) { return std::string(info.param.name); });

// Observes `drift(t)` at every frame of two players (every 33 and 23 ms) for `ms` from `from`.
template <typename Drift>
void observeFrames(FollowerRateNudge& nudge, qint64 from, qint64 ms, Drift drift) {
  qint64 primary = from, follower = from;
  while (primary < from + ms || follower < from + ms) {
    const qint64 at = std::min(primary, follower);
    nudge.observe(drift(at), at);
    if (at == primary) primary += 33;
    if (at == follower) follower += 23;
  }
}

TEST(FollowerRateNudge, TheFramesOwnJitterIsNoDrift) {
  FollowerRateNudge nudge;
  // Each frame the drift seen jumps between a frame ahead and a frame behind.
  bool ahead = false;
  observeFrames(nudge, 0, 2000, [&](qint64) { return (ahead = !ahead) ? 25 : -25; });
  ASSERT_TRUE(nudge.smoothedDriftMs());
  EXPECT_LT(std::abs(*nudge.smoothedDriftMs()), kNudgeStartMs);
  EXPECT_EQ(nudge.decide(1.0, 1.0, 2000), std::nullopt);
}

TEST(FollowerRateNudge, ADriftIsWeightedByHowLongItWasOnScreenNotByHowOftenItWasSeen) {
  FollowerRateNudge nudge;
  // In step for a second, then looked at three times within 10 ms of a brief 40 ms jump: counted
  // per observation that is 30 ms of drift; on screen it was there for 10 ms of 1000.
  nudge.observe(0, 0);
  nudge.observe(0, 990);
  nudge.observe(40, 995);
  nudge.observe(40, 998);
  nudge.observe(0, 1000);
  nudge.observe(0, 1010);
  ASSERT_TRUE(nudge.smoothedDriftMs());
  EXPECT_LT(std::abs(*nudge.smoothedDriftMs()), 2.0);
  EXPECT_EQ(nudge.decide(1.0, 1.0, 1010), std::nullopt);
}

TEST(FollowerRateNudge, ASteadyLagIsNudgedAwayOnceSeenLongEnoughAndNotAgainWithinTheSpacing) {
  FollowerRateNudge nudge;
  observeFrames(nudge, 0, 300, [](qint64) { return -30; });
  EXPECT_EQ(nudge.decide(1.0, 1.0, 300), std::nullopt) << "300 ms of history is too short";
  observeFrames(nudge, 300, 200, [](qint64) { return -30; });
  const std::optional<double> rate = nudge.decide(1.0, 1.0, 500);
  ASSERT_TRUE(rate);
  EXPECT_GT(*rate, 1.0);
  EXPECT_LE(*rate, 1.0 + kNudgeMaxShare);
  // The lag grows, but the last change is less than 300 ms ago.
  observeFrames(nudge, 500, 200, [](qint64) { return -80; });
  EXPECT_EQ(nudge.decide(1.0, *rate, 700), std::nullopt);
  observeFrames(nudge, 700, 200, [](qint64) { return -80; });
  const std::optional<double> faster = nudge.decide(1.0, *rate, 900);
  ASSERT_TRUE(faster);
  EXPECT_GT(*faster, *rate);
}

TEST(FollowerRateNudge, ANudgedFollowerInStepAgainGoesBackToItsBaseRateExactly) {
  FollowerRateNudge nudge;
  observeFrames(nudge, 0, 1500, [](qint64) { return 0; });
  EXPECT_EQ(nudge.decide(0.7, 0.7 * 1.01, 1500), std::optional<double>(0.7));
  EXPECT_EQ(nudge.decide(0.7, 0.7, 2000), std::nullopt);
}

TEST(FollowerRateNudge, AfterAResetANudgeLeftOverGoesBackAtOnceAndANewOneWaitsForItsHistory) {
  FollowerRateNudge nudge;
  observeFrames(nudge, 0, 1000, [](qint64) { return -40; });
  ASSERT_TRUE(nudge.decide(1.0, 1.0, 1000));
  nudge.reset();
  EXPECT_FALSE(nudge.smoothedDriftMs());
  // The players were stopped and started again; the follower still plays at its nudged rate.
  nudge.observe(-40, 1400);
  EXPECT_EQ(nudge.decide(1.0, 1.02, 1400), std::optional<double>(1.0));
}

// A follower whose clock runs slow by `lossShare` of its rate, nudged at every primary tick (33 ms)
// and observed at every frame change (10 ms, no frame steps): the drift's mean over time from the
// tenth second to the sixtieth.
double meanDriftOfASlowFollower(double baseRate, double lossShare) {
  FollowerRateNudge nudge;
  double rate = baseRate, drift = 0, sum = 0, weight = 0;
  for (qint64 now = 0; now <= 60000; now += 10) {
    nudge.observe(qint64(std::lround(drift)), now);
    if (now % 30 == 0)
      if (const std::optional<double> wanted = nudge.decide(baseRate, rate, now)) rate = *wanted;
    drift += (rate * (1.0 - lossShare) - baseRate) * 10.0;
    if (now >= 10000) {
      sum += drift;
      weight += 1;
    }
  }
  return sum / weight;
}

struct SlowClockCase {
  const char* name;
  double baseRate;
  double lossShare;
};

class NudgeSlowClock : public ::testing::TestWithParam<SlowClockCase> {};

TEST_P(NudgeSlowClock, KeepsTheDriftCentredOnZeroNotAtTheEdgeOfTheBand) {
  // Each frame on screen is off by a frame step at random; a mean a few ms off widens the spread
  // of what the eye sees by as much, so the saw between the nudge's start and its end has to be
  // centred within a millisecond.
  const SlowClockCase& c = GetParam();
  EXPECT_LT(std::abs(meanDriftOfASlowFollower(c.baseRate, c.lossShare)), 1.0);
}

INSTANTIATE_TEST_SUITE_P(Cases, NudgeSlowClock,
                         ::testing::Values(SlowClockCase{"TakeAt143", 1.0 / 0.7, 0.0007},
                                           SlowClockCase{"TakeAt100", 1.0, 0.0007},
                                           SlowClockCase{"SlowerClockAt143", 1.0 / 0.7, 0.0015},
                                           SlowClockCase{"FastClockAt100", 1.0, -0.001}),
                         [](const ::testing::TestParamInfo<SlowClockCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
