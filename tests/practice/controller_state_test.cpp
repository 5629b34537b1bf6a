// The controller's published state and its part hooks, without a widget: which signal a change
// sends and what the state then says, and the training part stopping when the workspace loses
// the foreground or is left.

#include <QSignalSpy>

#include "features/practice/presentation/controller/practice_training.h"
#include "practice_screen_fixture.h"
#include "support/test_support.h"

using namespace vantelo;
using namespace vantelo::test;

namespace {

struct PublishCase {
  const char* name;
  std::function<void(PracticeController&)> act;
  bool structural;  // `changed` (the controls are built again), else `ticked`
  // Checked against the controller's state after the action has returned, so an action that is a
  // task must be awaited inside `act`.
  std::function<bool(const PracticeState&)> holds;
};

class PublishedState : public PracticeScreenTest, public ::testing::WithParamInterface<PublishCase> {};

TEST_P(PublishedState, EachChangeSendsItsSignalWithTheNewState) {
  open();
  // The spies are attached after open(), which keeps the signals of the opening out of the counts.
  QSignalSpy changed(c.data(), &PracticeController::changed);
  QSignalSpy ticked(c.data(), &PracticeController::ticked);
  GetParam().act(*c);
  // This works in both directions: a change that is not structural must send no `changed` at all.
  // For "Mirror" that leaves 0 here, so the sum below can only be met by `ticked`.
  EXPECT_EQ(changed.size() >= 1, GetParam().structural);
  EXPECT_GE(ticked.size() + changed.size(), 1);
  EXPECT_TRUE(GetParam().holds(c->state()));
}

INSTANTIATE_TEST_SUITE_P(
    Changes, PublishedState,
    ::testing::Values(PublishCase{"Mirror", [](PracticeController& c) { c.toggleMirror(); }, false,
                                  [](const PracticeState& s) { return s.mirrorView && s.session.mirrored; }},
                      PublishCase{"Notice", [](PracticeController& c) { c.flash(QStringLiteral("你好")); }, false,
                                  [](const PracticeState& s) { return s.notice == QStringLiteral("你好"); }},
                      PublishCase{"Fullscreen", [](PracticeController& c) { c.toggleFullscreen(); }, true,
                                  [](const PracticeState& s) { return s.fullscreenInEffect && s.chromeHidden; }},
                      PublishCase{"Chrome", [](PracticeController& c) { c.toggleChrome(); }, true,
                                  [](const PracticeState& s) { return s.chromeHidden && !s.fullscreen; }},
                      PublishCase{"MarkA", [](PracticeController& c) { test::await(c.markA()); }, true,
                                  [](const PracticeState& s) { return s.session.startMs == 0; }},
                      PublishCase{"Play", [](PracticeController& c) { test::await(c.togglePlay()); }, false,
                                  [](const PracticeState& s) { return s.playing && !s.transportBusy; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PracticeScreenTest, TheStateCarriesThePacksTitleAndTheBody) {
  // With these arguments open() returns while the workspace is still opening, which makes the
  // first body state visible before the wait.
  open(true, false);
  EXPECT_EQ(c->state().body, PracticeState::Body::opening);
  waitFor([&] { return c->ready(); });
  EXPECT_EQ(c->state().body, PracticeState::Body::ready);
  EXPECT_EQ(c->state().title, pack.title);
  EXPECT_TRUE(c->state().hasPack);
}

enum class Ending { foregroundLost, leaving };

class TrainingEnds : public PracticeScreenTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(TrainingEnds, WhenTheWorkspaceStops) {
  PracticeSlot slot;
  slot.id = QStringLiteral("slot_1");
  slot.name = QStringLiteral("副歌");
  slot.aMs = 1000;
  slot.bMs = 3000;
  // The slot has to be in the pack before open(), because the training plan below refers to it by
  // id.
  pack.slots = {slot};
  open();
  PracticeTraining* training = c->trainingPart();
  // Replaces the plan sheet with one that answers at once, so no widget is needed. The plan is
  // passed to the inner coroutine as a parameter, not captured: parameters are copied into the
  // coroutine's frame, while captures would die with the temporary lambda.
  training->setPlanSheet([](QWidget*, QList<PracticeSlot>, std::optional<TrainingPlan>) {
    return [](TrainingPlan plan) -> QCoro::Task<std::optional<TrainingPlan>> {
      co_return plan;
    }(TrainingPlan({QStringLiteral("slot_1")}, 2, 0, 0.0));
  });
  test::await(training->configureTraining());
  // Without a running training the checks after the stop would pass for nothing, so the test ends
  // here if it did not start.
  ASSERT_TRUE(training->running());
  EXPECT_TRUE(c->state().training.running);
  if (GetParam() == Ending::foregroundLost) {
    c->didChangeAppLifecycleState(Qt::ApplicationHidden);
  } else {
    test::await(c->leavePractice());
  }
  // Checked before settle(): the training must have stopped by the time the lifecycle call or the
  // leaving returns. The player gets until after settle() to stop.
  EXPECT_FALSE(training->running());
  settle();
  EXPECT_FALSE(primary->playing);
  // The published state is compared only when the foreground was lost; after leaving, the training
  // part and the player are what counts.
  if (GetParam() == Ending::foregroundLost) {
    EXPECT_FALSE(c->state().training.running);
  }
}

INSTANTIATE_TEST_SUITE_P(Stops, TrainingEnds, ::testing::Values(Ending::foregroundLost, Ending::leaving),
                         [](const auto& info) {
                           return std::string(info.param == Ending::foregroundLost ? "ForegroundLost" : "Leaving");
                         });

}  // namespace
