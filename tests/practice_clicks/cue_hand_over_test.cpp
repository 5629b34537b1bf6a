// A click's delay is counted from the moment its batch was planned, so whatever holds the batch
// back before it reaches the output (the output's first activation opening its sound stream, a
// call still in flight ahead of it in the queue) must come off the delay it is sent with. The
// controller's clock is a value the fake host moves while it "opens the stream".
#include "features/practice/application/services/beat_cue_controller.h"
#include "features/practice/domain/entities/beat_cue_plan.h"

#include "core/channel/channel_registry.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QVariantList>

namespace vantelo {
namespace {

struct HandOverCase {
  const char* name;
  double activationMs;           // how long the first activation takes
  double delayMs;                // the click's delay when planned
  std::optional<double> sentMs;  // the delay it reaches the output with; none: left out
};

class CueHandOver : public ::testing::TestWithParam<HandOverCase> {
 protected:
  static QCoro::Task<QVariant> answer() { co_return QVariant(); }

  void SetUp() override {
    registry.setHandler("vantelo/beat_cues", [this](QString method, QVariant args) {
      if (method == "activate") now += GetParam().activationMs;
      if (method == "schedule") {
        for (const QVariant& e : args.toMap().value("events").toList()) {
          sent.push_back({e.toMap().value("index").toLongLong(), e.toMap().value("delayMs").toDouble()});
        }
        ++schedules;
      }
      return answer();
    });
  }

  ChannelRegistry registry;
  double now = 5000;
  std::vector<std::pair<qint64, double>> sent;
  int schedules = 0;
};

TEST_P(CueHandOver, TheTimeBeforeTheOutputHadTheClickComesOffItsDelay) {
  const HandOverCase& c = GetParam();
  BeatCueController controller(
      &registry, [] {}, [this] { return now; });
  // The count-in's first click, handed over as the output is first activated.
  controller.clickAfter(4, c.delayMs);
  test::await(controller.idle());
  ASSERT_EQ(schedules, 1);
  if (c.sentMs) {
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, 4);
    EXPECT_NEAR(sent[0].second, *c.sentMs, 1e-9);
  } else {
    EXPECT_TRUE(sent.empty()) << "a click far past its beat is not sounded";
  }
  // The next click finds the output active: nothing holds it back.
  sent.clear();
  controller.clickAfter(5, 100);
  test::await(controller.idle());
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NEAR(sent[0].second, 100, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Activations, CueHandOver,
                         ::testing::Values(HandOverCase{"Instant", 0, 100, 100.0},
                                           HandOverCase{"StreamOpening45ms", 45, 100, 55.0},
                                           // Past its time but within a late click's allowance: at once.
                                           HandOverCase{"SlightlyOverdue", 130, 100, 0.0},
                                           HandOverCase{"FarOverdue", 250, 100, std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantelo

namespace vantelo {
namespace {

// Beats the count-in clicked already are not planned again, and the plan goes on after them.
TEST(BeatCuePlannerFirstIndex, BeatsBeforeItAreNotPlanned) {
  BeatCuePlanner planner;
  BeatCueInput in;
  in.bpm = 120;
  in.count1Ms = 0;
  in.firstIndex = 5;
  in.positionMs = 1990;
  ASSERT_TRUE(planner.update(in, 0));  // the first sample only starts the plan
  in.positionMs = 2040;                // 40 ms after beat 4: without the limit it still sounds
  const auto batch = planner.update(in, 50);
  EXPECT_FALSE(batch && !batch->events.empty() && batch->events.front().index == 4) << "beat 4 planned again";
  in.positionMs = 2300;
  const auto later = planner.update(in, 310);
  ASSERT_TRUE(later);
  ASSERT_FALSE(later->events.empty());
  EXPECT_EQ(later->events.front().index, 5);
}

}  // namespace
}  // namespace vantelo
