// The rate nudge's rules: the rate a smoothed drift asks for, and the smoothing over the time each
// drift was on screen, which neither the frames' own jitter nor the moments it is looked at move.

#include <gtest/gtest.h>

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
                      RateCase{"WithinTheStartBand", -3.9, 1.0, Nudge::none, 1.0},
                      RateCase{"AheadBeyondTheBandPlaysSlower", 15.0, 1.0, Nudge::none, 1.0 - 15.0 / 1500.0},
                      // A take recorded at 0.7x follows a reference at 1.0x: 20 ms made up in 1.5 s.
                      RateCase{"BehindPlaysFaster", -20.0, 1.0 / 0.7, Nudge::none, 1.0 / 0.7 + 20.0 / 1500.0},
                      RateCase{"AFasterNudgeGoesOnWithinTheStartBand", -3.0, 1.0, Nudge::faster, 1.0 + 3.0 / 1500.0},
                      RateCase{"AFasterNudgeEndsWithin1ms", -0.9, 1.0, Nudge::faster, 1.0},
                      RateCase{"AFasterNudgeEndsPastZero", 2.5, 1.0, Nudge::faster, 1.0},
                      RateCase{"ASlowerNudgeGoesOnWithinTheStartBand", 3.0, 0.7, Nudge::slower, 0.7 - 3.0 / 1500.0},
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

}  // namespace
