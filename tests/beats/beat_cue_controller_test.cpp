#include "infrastructure/media/playback/beat_cue_controller.h"

#include "core/channel/channel_registry.h"
#include "core/errors.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <qcoro/qcorotimer.h>

namespace vantelo {
namespace {

using namespace std::chrono_literals;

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
  explicit FakeCueHost(ChannelRegistry& registry) {
    registry.setHandler("vantelo/beat_cues",
                        [this](QString method, QVariant args) { return handle(this, method, args); });
  }
  static QCoro::Task<QVariant> handle(FakeCueHost* self, QString method, QVariant args) {
    self->calls.push_back({method, args.toMap()});
    if (method == "activate" && self->activateDelay > 0ms) co_await QCoro::sleepFor(self->activateDelay);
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
  std::unique_ptr<BeatCueController> make() {
    return std::make_unique<BeatCueController>(&registry, [this] { ++unavailable; }, [this] { return now; });
  }
  // Updates at a position while the fake clock advances by the same amount.
  void play(BeatCueController& c, qint64 position) {
    now = static_cast<double>(position);
    c.update(at(position));
  }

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
  EXPECT_EQ(schedule.value("revision").toLongLong(), c->planner().revision());
  const QVariantList events = schedule.value("events").toList();
  ASSERT_EQ(events.size(), 1);
  EXPECT_EQ(events[0].toMap().value("index").toLongLong(), 4);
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
  static const QRegularExpression form("^practice-(\\d{16,})-(\\d+)$");
  const auto ma = form.match(a->owner());
  const auto mb = form.match(b->owner());
  ASSERT_TRUE(ma.hasMatch()) << a->owner().toStdString();
  ASSERT_TRUE(mb.hasMatch()) << b->owner().toStdString();
  EXPECT_EQ(mb.captured(2).toLongLong(), ma.captured(2).toLongLong() + 1);
}

TEST_F(BeatCueControllerTest, AFailingActivateReportsOnceAndTriesAgainLater) {
  host.failing = {"activate"};
  auto c = make();
  play(*c, 1000);
  play(*c, 1840);
  test::await(c->idle());
  EXPECT_EQ(host.methods(), (QStringList{"activate"}));
  EXPECT_EQ(unavailable, 1);
  EXPECT_FALSE(c->activated());
  // The planner stopped: the next updates start over and activate again.
  host.failing.clear();
  play(*c, 1900);  // stop batch (new key), not sent
  play(*c, 2300);
  test::await(c->idle());
  EXPECT_EQ(host.methods(), (QStringList{"activate", "activate", "schedule"}));
  EXPECT_EQ(unavailable, 1);
}

TEST_F(BeatCueControllerTest, AFailingScheduleStopsTheOwnerAndReportsOnce) {
  host.failing = {"schedule"};
  auto c = make();
  play(*c, 1000);
  play(*c, 1840);
  test::await(c->idle());
  test::await(QCoro::sleepFor(10ms));  // the fire-and-forget stop
  EXPECT_EQ(host.methods(), (QStringList{"activate", "schedule", "stop"}));
  EXPECT_EQ(unavailable, 1);
  EXPECT_FALSE(c->activated());
}

TEST_F(BeatCueControllerTest, BatchesOvertakenWhileActivatingAreWithdrawnNotScheduled) {
  host.activateDelay = 50ms;
  auto c = make();
  play(*c, 1000);
  play(*c, 1840);  // events of revision 1; waits for activation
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
  c->dispose();
  play(*c, 2000);
  test::await(c->idle());
  EXPECT_EQ(host.methods(), (QStringList{"activate", "schedule", "stop"}));
  EXPECT_TRUE(c->disposed());
  // A failure after disposal is not reported.
  host.failing = {"stop"};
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
  EXPECT_EQ(host.methods(), (QStringList{"activate", "schedule"}));
}

}  // namespace
}  // namespace vantelo
