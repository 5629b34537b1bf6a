/*
 * Checks the training run from stored slots to playback order. Slots that fit the video become
 * eligible, a plan picks and orders them, steps carry their marks and speeds, and the queue walks
 * the steps repeat by repeat. The queue is stateful, so the order of calls matters in its tests,
 * while the other helpers are checked by value. Further cases cover the sheet that edits a plan
 * and the test for playback stopping at the end of the video.
 */
#include "features/practice/domain/entities/training_plan.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/errors.h"

using namespace vantelo;

namespace {

// Turns a throw into a comparable text. The placeholder makes a missing exception fail the
// comparison, and exceptions of other types pass through to the test framework.
QString errorMessage(const std::function<void()>& f) {
  try {
    f();
  } catch (const VanteloError& e) {
    return e.message();
  }
  return QStringLiteral("<no error>");
}

PracticeSlot slot(const char* id, std::optional<qint64> a, std::optional<qint64> b,
                  std::optional<double> speed = std::nullopt) {
  return PracticeSlot{id, QStringLiteral("段") + id, a, b, speed};
}

// Reads the speed before each move, and stops once advance() has entered another step or has run
// out. The queue is then already on the next step's first repeat, so successive calls read
// successive steps.
std::vector<double> speedsOfStep(TrainingQueue& q) {
  std::vector<double> out;
  const int step = q.stepIndex();
  do {
    out.push_back(q.speed());
  } while (q.advance() && q.stepIndex() == step);
  return out;
}

}  // namespace

struct SpeedTextCase {
  double speed;
  const char* text;
};
// GoogleTest finds this overload through the parameter's type and prints the speed in failure
// messages instead of raw bytes.
void PrintTo(const SpeedTextCase& c, std::ostream* os) { *os << c.speed; }
class FmtSpeed : public ::testing::TestWithParam<SpeedTextCase> {};
TEST_P(FmtSpeed, Formats) { EXPECT_EQ(fmtSpeed(GetParam().speed), QString::fromUtf8(GetParam().text)); }
// Speeds are rounded to two decimals and then lose trailing zeros: 0.7999 becomes 0.80 and then
// 0.8, and 0.999 becomes 1.
INSTANTIATE_TEST_SUITE_P(Values, FmtSpeed,
                         ::testing::Values(SpeedTextCase{1.0, "1×"}, SpeedTextCase{0.5, "0.5×"},
                                           SpeedTextCase{0.75, "0.75×"}, SpeedTextCase{1.25, "1.25×"},
                                           SpeedTextCase{2.0, "2×"}, SpeedTextCase{0.7999, "0.8×"},
                                           SpeedTextCase{0.25, "0.25×"}, SpeedTextCase{0.999, "1×"},
                                           SpeedTextCase{0.104, "0.1×"}, SpeedTextCase{0.65, "0.65×"}));

TEST(TrainingStep, Validation) {
  EXPECT_NO_THROW(TrainingStep("a", 0, 1, 0.01));
  // Covers a negative start, an end not after the start, and speeds that are zero, negative or not
  // finite. NaN deserves its own case because every ordered comparison with it is false, so a
  // plain "speed <= 0" would let it through.
  for (auto [start, end, speed] :
       std::vector<std::tuple<qint64, qint64, double>>{{-1, 5, 1.0},
                                                       {5, 5, 1.0},
                                                       {6, 5, 1.0},
                                                       {0, 5, 0.0},
                                                       {0, 5, -1.0},
                                                       {0, 5, std::nan("")},
                                                       {0, 5, std::numeric_limits<double>::infinity()}}) {
    EXPECT_EQ(errorMessage([&] { TrainingStep("a", start, end, speed); }), "Invalid training step");
  }
}

TEST(TrainingQueue, RefusesAStepCountOtherThanThePlansSlots) {
  // The arguments are slot ids, repeats, rest and the speed added per repeat.
  const TrainingPlan plan({"a", "b"}, 2, 0, 0.05);
  EXPECT_EQ(errorMessage([&] { TrainingQueue(plan, {TrainingStep("a", 0, 10, 1.0)}); }),
            "Plan references missing slots");
}

TEST(TrainingQueue, SpeedRisesPerRepeatButNeverBeyondNormal) {
  const TrainingPlan plan({"a", "b", "c"}, 3, 0, 0.05);
  // One step for each side of the cap: 0.6 climbs freely, 0.98 would reach 1.03 and is held at
  // 1.0, and 1.2 starts above the cap and is neither raised nor lowered.
  TrainingQueue q(plan, {TrainingStep("a", 0, 10, 0.6), TrainingStep("b", 0, 10, 0.98), TrainingStep("c", 0, 10, 1.2)});
  const auto first = speedsOfStep(q);
  ASSERT_EQ(first.size(), 3u);
  // Repeatedly adding 0.05 is not exact in binary, hence the tolerant comparison for these three.
  EXPECT_DOUBLE_EQ(first[0], 0.6);
  EXPECT_DOUBLE_EQ(first[1], 0.65);
  EXPECT_DOUBLE_EQ(first[2], 0.7);
  EXPECT_EQ(speedsOfStep(q), (std::vector<double>{0.98, 1.0, 1.0}));
  EXPECT_EQ(speedsOfStep(q), (std::vector<double>{1.2, 1.2, 1.2}));
}

TEST(TrainingQueue, AdvanceWalksRepeatsThenStepsThenStops) {
  TrainingQueue q(TrainingPlan({"a", "b"}, 2, 0, 0.0), {TrainingStep("a", 0, 10, 1.0), TrainingStep("b", 20, 30, 0.5)});
  // The starting position is recorded first, since advance() moves before it can be read.
  std::vector<std::pair<int, int>> seen{{q.stepIndex(), q.repeatIndex()}};
  while (q.advance()) seen.emplace_back(q.stepIndex(), q.repeatIndex());
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {1, 0}, {1, 1}}));
  // Calling again at the end is harmless to the position: the queue stays on the last repeat of
  // the last step, so currentStep() and speed() still answer.
  EXPECT_FALSE(q.advance());
  EXPECT_EQ(q.stepIndex(), 1);
  EXPECT_EQ(q.repeatIndex(), 1);
  EXPECT_EQ(q.currentStep().startMs(), 20);
  EXPECT_EQ(q.speed(), 0.5);
}

TEST(TrainingQueue, SingleRepeatMovesStraightToTheNextStep) {
  TrainingQueue q(TrainingPlan({"a", "b"}, 1, 0, 0.25), {TrainingStep("a", 0, 10, 0.5), TrainingStep("b", 0, 10, 0.5)});
  EXPECT_TRUE(q.advance());
  EXPECT_EQ(q.stepIndex(), 1);
  EXPECT_EQ(q.repeatIndex(), 0);
  EXPECT_FALSE(q.advance());
}

TEST(TrainingSlots, EligibleNeedBothEndsInsideTheVideo) {
  // The limits are inclusive: "f" ends exactly at 60000 and stays, "e" ends one later and goes.
  // "d" has no length and "g" starts before zero.
  const QList<PracticeSlot> all = {slot("a", 0, 1000),    slot("b", std::nullopt, 1000), slot("c", 500, std::nullopt),
                                   slot("d", 1000, 1000), slot("e", 0, 60001),           slot("f", 59000, 60000),
                                   slot("g", -5, 100)};
  QStringList ids;
  for (const auto& s : eligibleTrainingSlots(all, 60000)) ids.append(s.id);
  EXPECT_EQ(ids, (QStringList{"a", "f"}));
}

TEST(TrainingSlots, StepsFollowPlanOrderAndFallBackToTheCurrentSpeed) {
  const QList<PracticeSlot> eligible = {slot("a", 0, 1000, 0.7), slot("b", 2000, 3000)};
  // The plan's order b, a wins over the list's a, b. Only "b" lacks a speed of its own and takes
  // 0.85.
  const auto steps = trainingStepsFor(TrainingPlan({"b", "a"}, 2, 0, 0.05), eligible, 0.85);
  ASSERT_EQ(steps.size(), 2);
  EXPECT_EQ(steps[0], TrainingStep("段b", 2000, 3000, 0.85));
  EXPECT_EQ(steps[1], TrainingStep("段a", 0, 1000, 0.7));
  // A plan naming a slot that no longer exists ends in the same error as a short list of steps.
  const TrainingPlan stale({"a", "gone"}, 2, 0, 0.05);
  EXPECT_EQ(errorMessage([&] { TrainingQueue(stale, trainingStepsFor(stale, eligible, 1.0)); }),
            "Plan references missing slots");
}

TEST(TrainingSheet, InitialValuesWithAndWithoutAStoredPlan) {
  const QList<PracticeSlot> eligible = {slot("a", 0, 1000), slot("b", 2000, 3000)};
  EXPECT_EQ(initialTrainingSelection(eligible, std::nullopt), (QSet<QString>{"a", "b"}));
  EXPECT_EQ(initialTrainingRepeats(std::nullopt), 2);
  EXPECT_EQ(initialTrainingRest(std::nullopt), 0);
  EXPECT_FALSE(initialTrainingIncrease(std::nullopt));
  const TrainingPlan stored({"b", "gone"}, 4, 7, 0.05);
  // A stored selection is not filtered here, so "gone" survives until trainingPlanFromSheet drops
  // it.
  EXPECT_EQ(initialTrainingSelection(eligible, stored), (QSet<QString>{"b", "gone"}));
  EXPECT_EQ(initialTrainingRepeats(stored), 4);
  EXPECT_EQ(initialTrainingRest(stored), 7);
  EXPECT_TRUE(initialTrainingIncrease(stored));
  // An unlisted stored rest is inserted in sorted place; one already listed is not repeated.
  EXPECT_EQ(trainingRestChoices(7), (QList<int>{0, 3, 5, 7, 10, 30}));
  EXPECT_EQ(trainingRestChoices(5), (QList<int>{0, 3, 5, 10, 30}));
}

TEST(TrainingSheet, PlanUsesPackOrderAndDropsIneligibleIds) {
  const QList<PracticeSlot> eligible = {slot("a", 0, 1000), slot("b", 2000, 3000), slot("c", 4000, 5000)};
  // The selection is a set without order, so the plan takes its order from the eligible slots. The
  // final flag becomes a step of 0.05 or 0.0.
  const auto plan = trainingPlanFromSheet(eligible, {"c", "gone", "a"}, 3, 5, true);
  ASSERT_TRUE(plan);
  EXPECT_EQ(*plan, TrainingPlan({"a", "c"}, 3, 5, 0.05));
  EXPECT_EQ(trainingPlanFromSheet(eligible, {"b"}, 1, 0, false), TrainingPlan({"b"}, 1, 0, 0.0));
  // When no selected id is eligible there is no plan at all, rather than an empty one.
  EXPECT_FALSE(trainingPlanFromSheet(eligible, {"gone"}, 3, 5, true));
  EXPECT_FALSE(trainingPlanFromSheet(eligible, {}, 3, 5, true));
  // Two stored slots that share an id still give a valid plan.
  const QList<PracticeSlot> twins = {slot("a", 0, 1000), slot("a", 2000, 3000)};
  EXPECT_EQ(trainingPlanFromSheet(twins, {"a"}, 2, 0, false), TrainingPlan({"a"}, 2, 0, 0.0));
}

TEST(TrainingSheet, SlotRangeInSecondsWithOneDecimal) {
  // 1250 ms is exactly halfway at one decimal and goes up to 1.3; rounding ties to even would give
  // 1.2.
  EXPECT_EQ(trainingSlotRange(slot("a", 1250, 12340)), QStringLiteral("1.3–12.3 秒"));
  EXPECT_EQ(trainingSlotRange(slot("a", std::nullopt, 5000)), QStringLiteral("0.0–5.0 秒"));
}

TEST(TrainingTick, StoppedAtEndNeedsArmedIdleAndPositionAtDuration) {
  EXPECT_TRUE(trainingStoppedAtEnd(true, false, false, false, 60'000'000, 60'000'000));
  // A position past the duration counts as the end too, while one unit short does not.
  EXPECT_TRUE(trainingStoppedAtEnd(true, false, false, false, 60'000'001, 60'000'000));
  EXPECT_FALSE(trainingStoppedAtEnd(false, false, false, false, 60'000'000, 60'000'000));
  EXPECT_FALSE(trainingStoppedAtEnd(true, true, false, false, 60'000'000, 60'000'000));
  EXPECT_FALSE(trainingStoppedAtEnd(true, false, true, false, 60'000'000, 60'000'000));
  EXPECT_FALSE(trainingStoppedAtEnd(true, false, false, true, 60'000'000, 60'000'000));
  EXPECT_FALSE(trainingStoppedAtEnd(true, false, false, false, 59'999'999, 60'000'000));
  // A zero duration must be ruled out separately, because position 0 would otherwise already have
  // reached it.
  EXPECT_FALSE(trainingStoppedAtEnd(true, false, false, false, 0, 0));
}
