/*
 * Feeds playback positions to a BeatCueController and checks which calls reach a fake host on the
 * "vantelo/beat_cues" channel. An update goes through the planner, whose batch of clicks or stop
 * is queued and sent asynchronously; the first batch with clicks makes the controller activate its
 * owner on the host before it schedules. Tests therefore await idle() before they look at the
 * host's calls. Time comes from a clock the fixture sets by hand, so delays and withdrawals do not
 * depend on how fast a test runs.
 */
#include "features/practice/application/services/beat_cue_controller.h"

#include "core/channel/channel_registry.h"
#include "core/errors.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <qcoro/qcorotimer.h>

namespace vantelo {
namespace {

using namespace std::chrono_literals;

// At 120 BPM with count 1 at 0 ms, beat k falls at 500 × k ms: beat 4 at 2000, beat 5 at 2500.
// Speed 1.0 makes a millisecond of video a millisecond of clock. The positions used below are
// chosen against this grid.
BeatCueInput at(qint64 positionMs, double bpm = 120) {
  BeatCueInput in;
  in.bpm = bpm;
  in.count1Ms = 0;
  in.positionMs = positionMs;
  in.speed = 1.0;
  return in;
}

// A fake host: records every call; a method listed in `failing` answers "beat_cue_output";
// `activateDelay` holds "activate" back.
class FakeCueHost {
 public:
  // The handler keeps a pointer to this host, so the host must stay in place for as long as calls
  // can arrive.
  explicit FakeCueHost(ChannelRegistry& registry) {
    registry.setHandler("vantelo/beat_cues",
                        [this](QString method, QVariant args) { return handle(this, method, args); });
  }
  static QCoro::Task<QVariant> handle(FakeCueHost* self, QString method, QVariant args) {
    // Recorded on arrival, before the delay and the refusal, so the list shows what was sent even
    // where it failed.
    self->calls.push_back({method, args.toMap()});
    if (method == "activate" && self->activateDelay > 0ms) co_await QCoro::sleepFor(self->activateDelay);
    // Read when the call is about to answer, so a test can clear or fill the list between calls.
    if (self->failing.contains(method)) throw PlatformException("beat_cue_output", "节拍声音暂不可用");
    co_return QVariant();
  }
  QStringList methods() const {
    QStringList out;
    for (const auto& c : calls) out << c.first;
    return out;
  }

  std::vector<std::pair<QString, QVariantMap>> calls;
  QStringList failing;
  std::chrono::milliseconds activateDelay = 0ms;
};

class BeatCueControllerTest : public ::testing::Test {
 protected:
  // The callbacks point into the fixture: one counts the reports of unavailable sound, the other
  // reads the fake clock. Controllers are locals of the tests and go before the fixture does.
  std::unique_ptr<BeatCueController> make() {
    return std::make_unique<BeatCueController>(
        &registry, [this] { ++unavailable; }, [this] { return now; });
  }
  // Updates at a position while the fake clock advances by the same amount.
  void play(BeatCueController& c, qint64 position) {
    // The clock is set before the update, which reads it. Moving both together looks like steady
    // playback, neither frozen nor a seek.
    now = static_cast<double>(position);
    c.update(at(position));
  }

  // Declared before the host, whose constructor registers its handler here: members are
  // initialised in declaration order.
  ChannelRegistry registry;
  FakeCueHost host{registry};
  double now = 0;
  int unavailable = 0;
};

TEST_F(BeatCueControllerTest, ActivatesLazilyThenSchedulesTheBatch) {
  auto c = make();
  play(*c, 1000);  // stop batch of the first update: not activated yet, nothing sent
  test::await(c->idle());
  EXPECT_TRUE(host.calls.empty());
  play(*c, 1840);
  test::await(c->idle());
  ASSERT_EQ(host.methods(), (QStringList{"activate", "schedule"}));
  EXPECT_EQ(host.calls[0].second.value("owner").toString(), c->owner());
  const QVariantMap schedule = host.calls[1].second;
  EXPECT_EQ(schedule.value("owner").toString(), c->owner());
  // The batch carries the planner's current revision, by which an overtaken batch can be told from
  // a live one.
  EXPECT_EQ(schedule.value("revision").toLongLong(), c->planner().revision());
  const QVariantList events = schedule.value("events").toList();
  // Only beat 4 is near enough. Beat 5 is still 660 ms away and is left to a later update.
  ASSERT_EQ(events.size(), 1);
  EXPECT_EQ(events[0].toMap().value("index").toLongLong(), 4);
  // Beat 4 is due at 4 × 500 = 2000 ms, and 2000 − 1840 = 160 ms from now.
  EXPECT_DOUBLE_EQ(events[0].toMap().value("delayMs").toDouble(), 160);
  EXPECT_EQ(events[0].toMap().value("accent").toBool(), false);
  EXPECT_TRUE(c->activated());
  // Stopping after activation withdraws on the host; activation stays.
  c->stop();
  test::await(c->idle());
  EXPECT_EQ(host.methods().last(), "stop");
  EXPECT_TRUE(c->activated());
  EXPECT_EQ(unavailable, 0);
}

TEST_F(BeatCueControllerTest, OwnersAreUniqueAndNumbered) {
  auto a = make();
  auto b = make();
  // The first group is a number of at least 16 digits, the second a counter.
  static const QRegularExpression form("^practice-(\\d{16,})-(\\d+)$");
  const auto ma = form.match(a->owner());
  const auto mb = form.match(b->owner());
  ASSERT_TRUE(ma.hasMatch()) << a->owner().toStdString();
  ASSERT_TRUE(mb.hasMatch()) << b->owner().toStdString();
  // The counter rises by one because no other controller is made between these two.
  EXPECT_EQ(mb.captured(2).toLongLong(), ma.captured(2).toLongLong() + 1);
}

TEST_F(BeatCueControllerTest, AFailingActivateReportsOnceAndTriesAgainLater) {
  host.failing = {"activate"};
  auto c = make();
  play(*c, 1000);
  play(*c, 1840);
  test::await(c->idle());
  // The batch that was waiting for the activation is dropped, not scheduled after the refusal.
  EXPECT_EQ(host.methods(), (QStringList{"activate"}));
  EXPECT_EQ(unavailable, 1);
  EXPECT_FALSE(c->activated());
  // The planner stopped: the next updates start over and activate again.
  host.failing.clear();
  play(*c, 1900);  // stop batch (new key), not sent
  // Beat 5 at 2500 ms is now 200 ms ahead, so this batch has a click and needs the activation
  // again.
  play(*c, 2300);
  test::await(c->idle());
  EXPECT_EQ(host.methods(), (QStringList{"activate", "activate", "schedule"}));
  // Still the one report from before: the successful retry adds none.
  EXPECT_EQ(unavailable, 1);
}

TEST_F(BeatCueControllerTest, AFailingScheduleStopsTheOwnerAndReportsOnce) {
  host.failing = {"schedule"};
  auto c = make();
  play(*c, 1000);
  play(*c, 1840);
  test::await(c->idle());
  // idle() does not cover this stop, so the test gives it time of its own.
  test::await(QCoro::sleepFor(10ms));  // the fire-and-forget stop
  EXPECT_EQ(host.methods(), (QStringList{"activate", "schedule", "stop"}));
  EXPECT_EQ(unavailable, 1);
  // A refused schedule also clears the activation, although "activate" itself succeeded.
  EXPECT_FALSE(c->activated());
}

TEST_F(BeatCueControllerTest, BatchesOvertakenWhileActivatingAreWithdrawnNotScheduled) {
  host.activateDelay = 50ms;
  auto c = make();
  play(*c, 1000);
  // There is no await between the updates, so the second one arrives while "activate" is still
  // held for 50 ms.
  play(*c, 1840);  // events of revision 1; waits for activation
  // The clock is set by hand because play() always uses the default tempo.
  now = 1900;
  c->update(at(1900, 100));  // tempo change: revision 2, stop batch
  test::await(c->idle());
  // The overtaken batch is withdrawn after activation; then the stop batch of revision 2.
  EXPECT_EQ(host.methods(), (QStringList{"activate", "stop", "stop"}));
}

TEST_F(BeatCueControllerTest, DisposeStopsOnceAndIgnoresLaterUpdates) {
  auto c = make();
  play(*c, 1000);
  play(*c, 1840);
  test::await(c->idle());
  c->dispose();
  // The second call must add no further "stop".
  c->dispose();
  play(*c, 2000);
  test::await(c->idle());
  EXPECT_EQ(host.methods(), (QStringList{"activate", "schedule", "stop"}));
  EXPECT_TRUE(c->disposed());
  // A failure after disposal is not reported.
  host.failing = {"stop"};
  // The host now refuses "stop", which on a live controller would count as a report.
  c->stop();
  test::await(c->idle());
  EXPECT_EQ(unavailable, 0);
}

TEST_F(BeatCueControllerTest, DroppingTheControllerWithSendsInFlightIsSafe) {
  host.activateDelay = 30ms;
  auto c = make();
  play(*c, 1000);
  play(*c, 1840);
  c.reset();  // the queued send keeps its own state alive
  test::await(QCoro::sleepFor(80ms));
  // Destroying the controller is not disposing of it: the queued batch is still activated and
  // scheduled, and no "stop" follows.
  EXPECT_EQ(host.methods(), (QStringList{"activate", "schedule"}));
}


// ---- What reaches the host, rule by rule ------------------------------------------------------

struct ControllerStep {
  // One action on the controller. Position and clock are separate here, so a case can freeze the
  // video while time runs on, or jump back; for stop and dispose both are ignored.
  enum Kind { play, stop, dispose } kind = play;
  qint64 position = 0;  // play: the sampled position
  double now = 0;       // play: the fake clock
};

// A row of the table: what the host refuses, what is done, and the exact calls and number of
// reports that must result.
struct SendCase {
  const char* name;
  QStringList failing;  // methods the fake host refuses
  std::vector<ControllerStep> steps;
  QStringList calls;  // what the host receives, in order
  int unavailable;    // reports through the callback
};

// Building on the fixture gives each case a fresh registry, host, clock and report count.
class ControllerSends : public BeatCueControllerTest, public ::testing::WithParamInterface<SendCase> {};

TEST_P(ControllerSends, HostSeesTheCallsOfEachRule) {
  const SendCase& c = GetParam();
  host.failing = c.failing;
  auto controller = make();
  for (const ControllerStep& step : c.steps) {
    switch (step.kind) {
      case ControllerStep::play:
        now = step.now;
        controller->update(at(step.position));
        break;
      case ControllerStep::stop:
        controller->stop();
        break;
      case ControllerStep::dispose:
        controller->dispose();
        break;
    }
    // Waiting after each step lets its sends finish before the next, so no batch here is overtaken
    // during activation; that has its own test above.
    test::await(controller->idle());
  }
  test::await(QCoro::sleepFor(10ms));  // a fire-and-forget stop after a failure
  EXPECT_EQ(host.methods(), c.calls);
  EXPECT_EQ(unavailable, c.unavailable);
  // Every call names this controller's owner.
  for (const auto& call : host.calls) EXPECT_EQ(call.second.value("owner").toString(), controller->owner());
}

using S = ControllerStep;
// Here the clock starts at 0 while the video is at 1000 ms; what counts is that both then advance
// by 840. At 2300 beat 5 is 200 ms ahead, hence a second "schedule" without a second "activate".
// In the frozen case the position stays at 1840 while the clock gains 60 and then 260 ms, and a
// single "stop" results. A refused "stop" is followed by one more "stop" from the failure
// handling, whose own refusal is not reported: one report in total, or none after dispose.
INSTANTIATE_TEST_SUITE_P(
    Rules, ControllerSends,
    ::testing::Values(SendCase{"first_update_is_not_sent", {}, {{S::play, 1000, 0}}, {}, 0},
                      SendCase{"stop_before_activation_sends_nothing", {}, {{S::play, 1000, 0}, {S::stop}}, {}, 0},
                      SendCase{"clicks_activate_once_then_schedule",
                               {},
                               {{S::play, 1000, 0}, {S::play, 1840, 840}, {S::play, 2300, 1300}},
                               {"activate", "schedule", "schedule"},
                               0},
                      SendCase{"stop_after_activation_withdraws",
                               {},
                               {{S::play, 1000, 0}, {S::play, 1840, 840}, {S::stop}},
                               {"activate", "schedule", "stop"},
                               0},
                      SendCase{"seek_back_withdraws",
                               {},
                               {{S::play, 1000, 0}, {S::play, 1840, 840}, {S::play, 500, 890}},
                               {"activate", "schedule", "stop"},
                               0},
                      SendCase{"frozen_position_withdraws",
                               {},
                               {{S::play, 1000, 0}, {S::play, 1840, 840}, {S::play, 1840, 900}, {S::play, 1840, 1100}},
                               {"activate", "schedule", "stop"},
                               0},
                      SendCase{"dispose_withdraws_and_ignores_later_updates",
                               {},
                               {{S::play, 1000, 0}, {S::play, 1840, 840}, {S::dispose}, {S::play, 2300, 1300}},
                               {"activate", "schedule", "stop"},
                               0},
                      SendCase{"dispose_before_activation_sends_nothing", {}, {{S::play, 1000, 0}, {S::dispose}}, {}, 0},
                      SendCase{"failing_activate_reports_once",
                               {"activate"},
                               {{S::play, 1000, 0}, {S::play, 1840, 840}},
                               {"activate"},
                               1},
                      SendCase{"failing_schedule_stops_and_reports_once",
                               {"schedule"},
                               {{S::play, 1000, 0}, {S::play, 1840, 840}},
                               {"activate", "schedule", "stop"},
                               1},
                      SendCase{"failing_stop_reports_once",
                               {"stop"},
                               {{S::play, 1000, 0}, {S::play, 1840, 840}, {S::stop}},
                               {"activate", "schedule", "stop", "stop"},
                               1},
                      SendCase{"failure_after_dispose_is_not_reported",
                               {"stop"},
                               {{S::play, 1000, 0}, {S::play, 1840, 840}, {S::dispose}},
                               {"activate", "schedule", "stop", "stop"},
                               0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantelo
