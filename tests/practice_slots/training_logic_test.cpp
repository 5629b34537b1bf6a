// The training runner against fakes: starting through the sheet, the progressive speeds of
// each repeat, rests, the run ending by itself or by the user, eligibility and failures.

#include "slots_fixture.h"

namespace vantelo::test {
namespace {

using std::chrono::milliseconds;

// Runs the training logic against a fake player and a fake plan sheet, following a run from its
// start through repeats and rests to its end. A test fills the pack, calls start(), sets the
// sheet's answer and calls configureTraining(); moving the fake player past the end of a step then
// makes the runner advance. The fixture records notices, labels, writes and speed calls, and the
// tests read these lists, clearing them where only later entries count. Failures are switched on
// at the point where the run should meet them.
class TrainingLogic : public SlotsFixture {
 protected:
  // Starts a run of `plan` and waits until the first repeat plays.
  void startRun(TrainingPlan plan) {
    // Has to be set before configureTraining(), which takes it as the sheet's answer; without an
    // answer the sheet counts as cancelled.
    sheetAnswer = std::move(plan);
    await(training->configureTraining());
    // A failed ASSERT leaves only this helper, not the test that called it, so the test's own
    // checks still run afterwards.
    ASSERT_TRUE(training->running());
    ASSERT_TRUE(primary.isPlaying());
  }
  // Plays the current repeat to its end and waits until the next repeat plays (or the run ended).
  void finishRepeat(int timeoutMs = 3000) {
    ASSERT_TRUE(training->running());
    // Going to the step's end makes the runner advance. The wait below accepts a finished run as
    // well as a playing one, so the helper also works for the last repeat.
    playTo(training->queue()->currentStep().endMs());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !training->advancing() && (primary.isPlaying() || !training->running()); },
                                timeoutMs));
  }
  QList<double> trainingSpeeds() const {
    QList<double> out;
    // Each recorded call holds a speed and a flag. The runner's own changes have the flag set,
    // while a change from the speed control passes false and is left out.
    for (const auto& [speed, keep] : speedCalls)
      if (keep) out << speed;
    return out;
  }
};

struct SpeedCase {
  const char* label;
  double slotSpeed;
  QList<double> expected;
};

class TrainingSpeeds : public TrainingLogic, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(TrainingSpeeds, EachRepeatIsFasterUpToNormal) {
  pack.slots = {makeSlot("slot_1", "副歌", 1000, 3000, GetParam().slotSpeed)};
  start();
  // Three repeats without rest, each 0.05 faster. The third finishRepeat() below has no next
  // repeat to wait for and ends the run.
  startRun(TrainingPlan({QStringLiteral("slot_1")}, 3, 0, 0.05));
  finishRepeat();
  finishRepeat();
  finishRepeat();
  EXPECT_FALSE(training->running());
  const QList<double> speeds = trainingSpeeds();
  // Exactly one speed call per repeat is expected, even where the speed stays the same. The check
  // also guards the indexing below.
  ASSERT_EQ(speeds.size(), GetParam().expected.size());
  for (int i = 0; i < speeds.size(); ++i) EXPECT_NEAR(speeds[i], GetParam().expected[i], 1e-9) << i;
}

// 0.6 rises to 0.65 and 0.7. 0.98 + 0.05 would be 1.03 and is capped at 1.0. A slot already above
// normal, 1.2, is neither raised nor pulled down to 1.0.
INSTANTIATE_TEST_SUITE_P(Speeds, TrainingSpeeds,
                         ::testing::Values(SpeedCase{"slow", 0.6, {0.6, 0.65, 0.7}},
                                           SpeedCase{"nearlyNormal", 0.98, {0.98, 1.0, 1.0}},
                                           SpeedCase{"aboveNormal", 1.2, {1.2, 1.2, 1.2}}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(TrainingLogic, OnlySlotsWithinTheVideoAreOfferedAndNoneGivesTheNotice) {
  // Covers both sides of the limit: slot_2 ends 1 ms after the video and slot_3 has no end, so
  // both are left out, while slot_4 ends exactly with the video and is kept.
  pack.slots = {makeSlot("slot_1", "副歌", 1000, 3000), makeSlot("slot_2", "过长", 5000, durationMs + 1),
                makeSlot("slot_3", "无B", 5000, std::nullopt), makeSlot("slot_4", "到结尾", 18000, durationMs)};
  start();
  await(training->configureTraining());
  ASSERT_EQ(sheetEligible.size(), 2);
  EXPECT_EQ(sheetEligible[0].id, QStringLiteral("slot_1"));
  EXPECT_EQ(sheetEligible[1].id, QStringLiteral("slot_4"));
  EXPECT_FALSE(training->running());  // the sheet was cancelled

  pack.slots = {makeSlot("slot_2", "过长", 5000, durationMs + 1)};
  start();
  // Still holds the two slots from the first call; cleared so that an empty list shows the sheet
  // was not opened again.
  sheetEligible.clear();
  await(training->configureTraining());
  EXPECT_TRUE(sheetEligible.isEmpty());
  EXPECT_EQ(notices.last(), QStringLiteral("先保存带起止点的练习段，再开始串练"));
}

TEST_F(TrainingLogic, StartStoresThePlanSeeksToTheFirstStepAndLabelsTheButton) {
  pack.slots = {makeSlot("slot_1", "副歌", 1000, 3000, 0.7), makeSlot("slot_2", "桥段", 5000, 8000)};
  start();
  // slot_2 has no speed of its own and comes first in the plan, so the run has to start at this
  // 0.9.
  primary.speedValue = 0.9;
  startRun(TrainingPlan({QStringLiteral("slot_2"), QStringLiteral("slot_1")}, 2, 0, 0.0));
  ASSERT_FALSE(writes.isEmpty());
  ASSERT_TRUE(writes.last().trainingPlan.has_value());
  EXPECT_EQ(writes.last().trainingPlan->slotIds(), (QStringList{"slot_2", "slot_1"}));
  EXPECT_EQ(pack_->trainingPlan, writes.last().trainingPlan);
  // Plan order; a slot without a speed runs at the current one.
  EXPECT_EQ(training->queue()->currentStep().name(), QStringLiteral("桥段"));
  EXPECT_EQ(trainingSpeeds(), QList<double>{0.9});
  EXPECT_EQ(primary.positionValue, milliseconds(5000));
  EXPECT_EQ(training->buttonLabel(), QStringLiteral("结束串练 · 桥段 · 第 1/2 遍"));
  finishRepeat();
  EXPECT_EQ(training->buttonLabel(), QStringLiteral("结束串练 · 桥段 · 第 2/2 遍"));
  // The second repeat of slot_2 is done, so the queue moves on to slot_1, with its own start and
  // its own speed of 0.7.
  finishRepeat();
  EXPECT_EQ(training->buttonLabel(), QStringLiteral("结束串练 · 副歌 · 第 1/2 遍"));
  EXPECT_EQ(primary.positionValue, milliseconds(1000));
  EXPECT_NEAR(primary.speedValue, 0.7, 1e-9);
}

TEST_F(TrainingLogic, RestsBetweenRepeatsShowTheRestingLabel) {
  pack.slots = {makeSlot("slot_1", "副歌", 1000, 3000, 0.6)};
  start();
  startRun(TrainingPlan({QStringLiteral("slot_1")}, 2, 1, 0.0));
  // Drops the labels from the start, so the wait below can only be met by one sent during the
  // rest. That label already counts 2/2, because the queue moves on before the rest is over.
  labels.clear();
  playTo(3000);
  EXPECT_TRUE(training->advancing());
  // Advancing pauses first; the label carries the rest marker while it waits.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !primary.isPlaying(); }, 1000));
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return labels.contains(QStringLiteral("结束串练 · 副歌 · 第 2/2 遍 · 休息中")); }, 1000));
  // 999 ms is just short of the one second rest and the next 1 ms completes it, which pins the
  // boundary.
  advance(999);
  EXPECT_FALSE(primary.isPlaying()) << "the rest lasts its whole second";
  EXPECT_TRUE(training->advancing());
  advance(1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return primary.isPlaying(); }, 1000));
  EXPECT_EQ(training->buttonLabel(), QStringLiteral("结束串练 · 副歌 · 第 2/2 遍"));
  EXPECT_EQ(primary.positionValue, milliseconds(1000));
}

TEST_F(TrainingLogic, EndingDuringARestLeavesNoStrayPlayback) {
  pack.slots = {makeSlot("slot_1", "副歌", 1000, 3000, 0.6)};
  start();
  startRun(TrainingPlan({QStringLiteral("slot_1")}, 2, 1, 0.0));
  playTo(3000);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !primary.isPlaying(); }, 1000));
  await(training->configureTraining());  // the button again: ends the run
  EXPECT_FALSE(training->running());
  // Clears the calls made during the run, so any "play" found afterwards was made after it ended.
  primary.log().clear();
  // Goes well past the one second rest, so a continuation left over from the run would have had
  // its chance to start playback.
  advance(1400);
  EXPECT_FALSE(primary.isPlaying());
  EXPECT_FALSE(primary.log().of(QStringLiteral("primary")).contains(QStringLiteral("play")));
}

TEST_F(TrainingLogic, EndingRestoresLoopAndMarksButKeepsTheLastSpeed) {
  pack.slots = {makeSlot("slot_1", "副歌", 1000, 3000, 0.6), makeSlot("slot_2", "桥段", 5000, 8000, 0.7)};
  pack.lastSlotId = QStringLiteral("slot_2");
  pack.lastLoopMode = QStringLiteral("none");
  start();
  ASSERT_EQ(vm.session().loopMode, PracticeLoopMode::none);
  startRun(TrainingPlan({QStringLiteral("slot_1")}, 2, 0, 0.05));
  // Something changed the loop during the run.
  vm.markStart(2000);
  // The marks are now 2000 to 2500, which are neither the trained slot's nor the ones from before
  // the run, so the values checked below can only come from the restore.
  vm.markEnd(2500);
  finishRepeat();
  finishRepeat();
  EXPECT_FALSE(training->running());
  EXPECT_EQ(vm.session().loopMode, PracticeLoopMode::none);
  EXPECT_EQ(vm.session().startMs, 5000);
  EXPECT_EQ(vm.session().endMs, 8000);
  EXPECT_EQ(vm.session().slotId, QStringLiteral("slot_2"));
  // The second repeat ran at 0.6 + 0.05 = 0.65, and that speed stays, unlike slot_2's own 0.7.
  EXPECT_NEAR(primary.speedValue, 0.65, 1e-9);
  EXPECT_FALSE(primary.isPlaying());
  // The end by itself writes the progress.
  EXPECT_FALSE(persists.isEmpty());
  EXPECT_EQ(training->buttonLabel(), QStringLiteral("串段练习"));
}

TEST_F(TrainingLogic, CancelPutsAnAbLoopBack) {
  pack.slots = {makeSlot("slot_1", "副歌", 1000, 3000, 0.6)};
  pack.lastSlotId = QStringLiteral("slot_1");
  start();
  ASSERT_EQ(vm.session().loopMode, PracticeLoopMode::ab);
  startRun(TrainingPlan({QStringLiteral("slot_1")}, 3, 0, 0.0));
  vm.clearLoop();
  training->cancelTraining();
  EXPECT_EQ(vm.session().loopMode, PracticeLoopMode::ab);
  EXPECT_EQ(vm.session().startMs, 1000);
  EXPECT_EQ(vm.session().endMs, 3000);
  // The saved state is gone once it has been put back, so it cannot be applied a second time.
  EXPECT_FALSE(training->trainingRestore().has_value());
}

TEST_F(TrainingLogic, AStoredPlanNamingADeletedSlotIsOfferedWithTheRemainingSlots) {
  pack.slots = {makeSlot("slot_1", "副歌", 1000, 3000)};
  pack.trainingPlan = TrainingPlan({QStringLiteral("slot_gone"), QStringLiteral("slot_1")}, 4, 5, 0.05);
  start();
  await(training->configureTraining());
  ASSERT_TRUE(sheetStored.has_value());
  // The stored plan reaches the sheet with the deleted id still in it; only the list of eligible
  // slots is filtered here.
  EXPECT_EQ(sheetStored->slotIds(), (QStringList{"slot_gone", "slot_1"}));
  EXPECT_EQ(sheetEligible.size(), 1);
}

TEST_F(TrainingLogic, AdvancesWhenTheRepeatEndsAtTheMediaEnd) {
  pack.slots = {makeSlot("slot_1", "结尾", 15000, durationMs)};
  start();
  startRun(TrainingPlan({QStringLiteral("slot_1")}, 2, 0, 0.0));
  playTo(19900);  // armed while playing
  // Being armed is what lets the run advance below although the player is no longer playing when
  // the end is reported.
  EXPECT_TRUE(training->armed());
  // The player stops by itself at the end: not playing, position = duration.
  primary.playing = false;
  playTo(durationMs);
  ASSERT_TRUE(QTest::qWaitFor([&] { return primary.isPlaying() && !training->advancing(); }, 3000));
  EXPECT_EQ(primary.positionValue, milliseconds(15000));
  EXPECT_EQ(training->queue()->repeatIndex(), 1);
}

TEST_F(TrainingLogic, APausedRepeatDoesNotAdvanceUntilItPlaysAgain) {
  pack.slots = {makeSlot("slot_1", "副歌", 1000, 3000)};
  start();
  startRun(TrainingPlan({QStringLiteral("slot_1")}, 2, 0, 0.0));
  // The user pauses (the transport disarms the run) and scrubs past B.
  primary.playing = false;
  // Called by hand in place of the transport. Without it the runner would still be armed, and
  // passing B while paused would count as the end of the repeat, as it does at the end of the
  // video.
  training->disarm();
  playTo(3500);
  EXPECT_FALSE(training->advancing());
  EXPECT_TRUE(training->running());
  primary.playing = true;
  // Playing again at 3600 is already past B at 3000, so this position alone makes the run advance.
  playTo(3600);
  ASSERT_TRUE(QTest::qWaitFor([&] { return training->queue() && training->queue()->repeatIndex() == 1; }, 2000));
}

TEST_F(TrainingLogic, AFailingSeekEndsTheRunWithTheNotice) {
  pack.slots = {makeSlot("slot_1", "副歌", 1000, 3000)};
  start();
  startRun(TrainingPlan({QStringLiteral("slot_1")}, 2, 0, 0.0));
  // Added only after startRun(), because starting a run seeks as well and would fail already.
  primary.failing.insert(QStringLiteral("seek"));
  playTo(3000);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !training->running(); }, 3000));
  EXPECT_EQ(notices.last(), QStringLiteral("串练已停止，请检查视频后重试"));
  EXPECT_FALSE(training->advancing());
}

TEST_F(TrainingLogic, ARunThatCannotSeekToItsFirstStepEndsWithTheNotice) {
  pack.slots = {makeSlot("slot_1", "副歌", 1000, 3000, 0.7)};
  start();
  primary.failing.insert(QStringLiteral("seek"));
  // Sets the answer directly instead of using startRun(), which asserts that the run is playing.
  sheetAnswer = TrainingPlan({QStringLiteral("slot_1")}, 2, 0, 0.0);
  await(training->configureTraining());
  EXPECT_FALSE(training->running());
  EXPECT_FALSE(primary.isPlaying());
  EXPECT_EQ(notices.last(), QStringLiteral("串练已停止，请检查视频后重试"));
  EXPECT_EQ(training->buttonLabel(), QStringLiteral("串段练习"));
  // The plan was stored before the run started.
  ASSERT_FALSE(writes.isEmpty());
  EXPECT_TRUE(writes.last().trainingPlan.has_value());
}

TEST_F(TrainingLogic, AFailingPlayAfterTheRestEndsTheRunWithTheNotice) {
  pack.slots = {makeSlot("slot_1", "副歌", 1000, 3000)};
  start();
  startRun(TrainingPlan({QStringLiteral("slot_1")}, 2, 0, 0.0));
  // Seeking still works here, so the run gets as far as restarting playback and ends there.
  primary.failing.insert(QStringLiteral("play"));
  playTo(3000);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !training->running(); }, 3000));
  EXPECT_EQ(notices.last(), QStringLiteral("串练已停止，请检查视频后重试"));
  EXPECT_FALSE(primary.isPlaying());
}

TEST_F(TrainingLogic, APlanThatCannotBeStoredStillStartsTheRun) {
  pack.slots = {makeSlot("slot_1", "副歌", 1000, 3000, 0.7)};
  start();
  failWrites = true;
  startRun(TrainingPlan({QStringLiteral("slot_1")}, 2, 3, 0.05));
  // The write failed, so nothing was recorded, yet the pack in memory has the new plan and the run
  // goes on with it.
  EXPECT_TRUE(writes.isEmpty());
  ASSERT_TRUE(pack_->trainingPlan.has_value());
  EXPECT_EQ(pack_->trainingPlan->restSeconds(), 3);
  EXPECT_NEAR(primary.speedValue, 0.7, 1e-9);
}

TEST_F(TrainingLogic, NothingStartsWhileRecording) {
  pack.slots = {makeSlot("slot_1", "副歌", 1000, 3000)};
  start();
  recording = true;
  sheetAnswer = TrainingPlan({QStringLiteral("slot_1")}, 2, 0, 0.0);
  await(training->configureTraining());
  EXPECT_FALSE(training->running());
  // The refusal comes before the sheet is opened, so no slots were offered to it.
  EXPECT_TRUE(sheetEligible.isEmpty());
}

TEST_F(TrainingLogic, ASpeedChangeFromTheControlEndsTheRun) {
  pack.slots = {makeSlot("slot_1", "副歌", 1000, 3000)};
  start();
  startRun(TrainingPlan({QStringLiteral("slot_1")}, 2, 0, 0.0));
  const int token = training->token();
  // The false flag marks this as a change made from the speed control; the runner's own calls pass
  // true and do not end the run.
  await(fakeSetSpeed(0.5, false));
  EXPECT_FALSE(training->running());
  // Ending a run moves the token on, so a value taken during the run no longer matches.
  EXPECT_GT(training->token(), token);
}

}  // namespace
}  // namespace vantelo::test
