// The speed part inside the workspace (fake primary player, no widget): the control's limits
// and steps, the busy state, failures, and a speed change ending a training run.

#include "features/practice/presentation/controller/practice_speed.h"
#include "features/practice/presentation/controller/practice_training.h"
#include "practice_screen_fixture.h"
#include "support/test_support.h"

using namespace vantelo;
using namespace vantelo::test;

namespace {

enum class SpeedAction { slower, faster, normal, percent };

// One press on the speed control: the speed the pack opens with, what is done, and the speed that
// must come out.
struct SpeedCase {
  const char* label;
  double startSpeed;
  SpeedAction action;
  int percent;                     // for SpeedAction::percent
  std::optional<double> expected;  // none: the players are not asked
};

class SpeedControlLogic : public PracticeScreenTest, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(SpeedControlLogic, AppliesWithinTheLimits) {
  // Set before open(), because the workspace takes its first speed from the pack.
  pack.lastSpeed = GetParam().startSpeed;
  open(true);
  PracticeSpeed* speed = c->speedPart();
  ASSERT_NE(speed, nullptr);
  // Drops whatever opening asked of the players, so a setSpeed found later can come just from the
  // action under test.
  log->clear();
  switch (GetParam().action) {
    case SpeedAction::slower:
      test::await(speed->step(-1));
      break;
    case SpeedAction::faster:
      test::await(speed->step(+1));
      break;
    case SpeedAction::normal:
      test::await(speed->normalSpeed());
      break;
    case SpeedAction::percent:
      test::await(speed->applyPercent(GetParam().percent));
      break;
  }
  const bool asked = log->of(QStringLiteral("primary")).join(',').contains(QStringLiteral("setSpeed"));
  if (GetParam().expected) {
    EXPECT_TRUE(asked);
    // The speeds are doubles reached by arithmetic, so they are compared with a small tolerance.
    EXPECT_NEAR(primary->speedValue, *GetParam().expected, 1e-9);
    EXPECT_NEAR(store.packs.value(pack.id).lastSpeed, *GetParam().expected, 1e-9) << "the pack keeps it";
  } else {
    // A change that leads nowhere must not reach the player at all; asking for the same speed
    // again would fail here.
    EXPECT_FALSE(asked) << log->calls.join(' ').toStdString();
    EXPECT_NEAR(primary->speedValue, GetParam().startSpeed, 1e-9);
  }
  // Checked for both outcomes: an early return has to leave the control and the transport as free
  // as a finished change does.
  EXPECT_FALSE(speed->busy());
  EXPECT_FALSE(c->transportBusy());
}

// One step is 0.05, so 0.25 goes up to 0.30 and 1.0 down to 0.95, and the limits are 0.25 and
// 1.25. A percent is clamped first and compared with the current speed afterwards: 400 becomes
// 1.25, which is a change from 0.5 but none when the speed is already 1.25.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpeedControlLogic,
    ::testing::Values(SpeedCase{"slowerAtTheLowestDoesNothing", 0.25, SpeedAction::slower, 0, std::nullopt},
                      SpeedCase{"fasterFromTheLowest", 0.25, SpeedAction::faster, 0, 0.30},
                      SpeedCase{"fasterAtTheHighestDoesNothing", 1.25, SpeedAction::faster, 0, std::nullopt},
                      SpeedCase{"slowerFromNormal", 1.0, SpeedAction::slower, 0, 0.95},
                      SpeedCase{"normalAtNormalDoesNothing", 1.0, SpeedAction::normal, 0, std::nullopt},
                      SpeedCase{"normalFromSlow", 0.6, SpeedAction::normal, 0, 1.0},
                      SpeedCase{"percentAboveIsClamped", 0.5, SpeedAction::percent, 400, 1.25},
                      SpeedCase{"percentBelowIsClamped", 0.5, SpeedAction::percent, 10, 0.25},
                      SpeedCase{"clampedToTheCurrentDoesNothing", 1.25, SpeedAction::percent, 400, std::nullopt}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(PracticeScreenTest, SpeedStateFollowsThePlayerAndTheTransport) {
  pack.lastSpeed = 0.25;
  open(true);
  const PracticeSpeedState& s = c->state().speed;
  EXPECT_EQ(s.percent, 25);
  EXPECT_TRUE(s.enabled);
  EXPECT_FALSE(s.canSlowDown);
  EXPECT_TRUE(s.canSpeedUp);
  // While a change is applied the control shows busy and takes nothing else.
  primary->delayMs = 200;
  // Started without waiting. The player's 200 ms delay keeps this change open, so the next lines
  // can look at the busy state.
  runDetached(c->speedPart()->applyPercent(80), lcPractice, "test");
  EXPECT_TRUE(c->state().speed.busy);
  EXPECT_FALSE(c->state().speed.enabled);
  // This call comes back while the first change is still under way. It is dropped, not queued,
  // which is why the speed ends at 0.8 and not 0.5.
  test::await(c->speedPart()->applyPercent(50));
  waitFor([&] { return !c->speedPart()->busy(); });
  EXPECT_NEAR(primary->speedValue, 0.8, 1e-9) << "the change during the first one was refused";
  EXPECT_EQ(c->state().speed.percent, 80);
  EXPECT_TRUE(c->state().speed.enabled);
}

TEST_F(PracticeScreenTest, AFailedSpeedChangeEndsBusyAndSaysSo) {
  open();
  // Makes the fake player fail this one call by name. The failure has to end as a notice, with the
  // control usable again.
  primary->failing.insert(QStringLiteral("setSpeed"));
  test::await(c->speedPart()->applyPercent(70));
  EXPECT_FALSE(c->speedPart()->busy());
  EXPECT_TRUE(c->state().speed.enabled);
  EXPECT_EQ(c->notice(), QString::fromUtf8("速度切换未能完成，请重试"));
}

TEST_F(PracticeScreenTest, ASpeedChangeFromTheControlEndsATrainingRunButTheRunnersOwnDoesNot) {
  // The slot's id must be the one the plan below names, and it has both marks, so there is a
  // section to practise.
  pack.slots = {PracticeSlot{}};
  pack.slots[0].id = QStringLiteral("slot_1");
  pack.slots[0].name = QStringLiteral("副歌");
  pack.slots[0].aMs = 1000;
  pack.slots[0].bMs = 3000;
  open();
  PracticeTraining* training = c->trainingPart();
  // Stands in for the dialog and answers at once with a fixed plan. The inner lambda is a
  // coroutine that takes the plan as a parameter, not a capture: parameters are moved into the
  // coroutine's own frame, while captures would be gone with the temporary lambda.
  training->setPlanSheet([](QWidget*, QList<PracticeSlot>, std::optional<TrainingPlan>) {
    return [](TrainingPlan plan) -> QCoro::Task<std::optional<TrainingPlan>> {
      co_return plan;
    }(TrainingPlan({QStringLiteral("slot_1")}, 2, 0, 0.0));
  });
  test::await(training->configureTraining());
  ASSERT_TRUE(training->running());
  // This has to come before applyPercent(), which ends the run.
  test::await(c->setSpeed(0.6, true));
  EXPECT_TRUE(training->running()) << "the runner's own change keeps the run";
  test::await(c->speedPart()->applyPercent(70));
  EXPECT_FALSE(training->running());
  // Ending the run does not swallow the change: the chosen 70 percent is still applied.
  EXPECT_NEAR(primary->speedValue, 0.7, 1e-9);
}

}  // namespace
