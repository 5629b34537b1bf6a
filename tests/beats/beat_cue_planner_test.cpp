#include "features/practice/domain/entities/beat_cue_plan.h"

#include <gtest/gtest.h>

namespace vantelo {
namespace {

BeatCueInput at(qint64 positionMs, double bpm = 120, double speed = 1.0, std::optional<qint64> loopStart = {},
                std::optional<qint64> loopEnd = {}, double count1 = 0) {
  BeatCueInput in;
  in.bpm = bpm;
  in.count1Ms = count1;
  in.positionMs = positionMs;
  in.speed = speed;
  in.loopStartMs = loopStart;
  in.loopEndMs = loopEnd;
  return in;
}

std::vector<qint64> indexes(const BeatCueBatch& b) {
  std::vector<qint64> out;
  for (const auto& e : b.events) out.push_back(e.index);
  return out;
}

// Starts a planner playing: the first update replans (stop batch), the second advances.
BeatCuePlanner playing(qint64 from, double now, const BeatCueInput& proto = at(0)) {
  BeatCuePlanner p;
  BeatCueInput in = proto;
  in.positionMs = from;
  p.update(in, now);
  return p;
}

TEST(BeatCuePlanner, FirstUpdateIsAStopBatchThenClicksStartWhenPlayingAdvances) {
  BeatCuePlanner p;
  auto first = p.update(at(1000), 0);
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->stop);
  EXPECT_TRUE(first->events.empty());
  EXPECT_EQ(first->revision, 1);
  // Same position again: not advancing, nothing planned.
  EXPECT_FALSE(p.update(at(1000), 50));
  auto second = p.update(at(1840), 890);
  ASSERT_TRUE(second);
  EXPECT_FALSE(second->stop);
  EXPECT_EQ(second->revision, 1);
  EXPECT_EQ(indexes(*second), (std::vector<qint64>{4}));
  EXPECT_DOUBLE_EQ(second->events[0].delayMs, 160);
}

TEST(BeatCuePlanner, DelaysAreRaisedToTwelveAndOnlyTheHorizonIsPlanned) {
  BeatCuePlanner p = playing(1940, 0);
  auto b = p.update(at(1990), 50);
  ASSERT_TRUE(b);
  ASSERT_EQ(indexes(*b), (std::vector<qint64>{4}));
  EXPECT_DOUBLE_EQ(b->events[0].delayMs, 12);  // 10 computed
  EXPECT_TRUE(b->events[0].accent() == false);
  // Beat 4 is not planned twice; beat 5 comes once it is within 250 ms.
  EXPECT_FALSE(p.update(at(2040), 100));
  auto later = p.update(at(2260), 320);
  ASSERT_TRUE(later);
  EXPECT_EQ(indexes(*later), (std::vector<qint64>{5}));
  EXPECT_DOUBLE_EQ(later->events[0].delayMs, 240);
}

TEST(BeatCuePlanner, HalfSpeedDoublesTheRealDelay) {
  BeatCuePlanner p = playing(1850, 0, at(0, 120, 0.5));
  auto b = p.update(at(1900, 120, 0.5), 100);
  ASSERT_TRUE(b);
  ASSERT_EQ(indexes(*b), (std::vector<qint64>{4}));
  EXPECT_DOUBLE_EQ(b->events[0].delayMs, 200);  // 100 ms of media ahead
}

TEST(BeatCuePlanner, AtMostEightEventsInIncreasingOrderWithAccentsOnCountOne) {
  // 300 BPM at speed 3: 250 ms of real time cover 750 ms of media, beats 0 (10 ms late) to 3.
  BeatCuePlanner p = playing(0, 0, at(0, 300, 3.0));
  auto b = p.update(at(30, 300, 3.0), 10);
  ASSERT_TRUE(b);
  EXPECT_EQ(indexes(*b), (std::vector<qint64>{0, 1, 2, 3}));
  EXPECT_TRUE(b->events[0].accent());
  for (const auto& e : b->events) EXPECT_GE(e.delayMs, 12);
  EXPECT_LE(b->events.size(), static_cast<std::size_t>(BeatCuePlanner::kMaxEvents));
  BeatCueEvent e{8, 20};
  EXPECT_TRUE(e.accent());
  const QVariantMap m = e.toMap();
  EXPECT_EQ(m.value("index").toLongLong(), 8);
  EXPECT_EQ(m.value("delayMs").typeId(), QMetaType::Double);
  EXPECT_EQ(m.value("accent").toBool(), true);
  EXPECT_EQ(BeatCueEvent({7, 20}).toMap().value("accent").toBool(), false);
}

struct Discontinuity {
  const char* name;
  BeatCueInput next;
  double nextNow;
  bool expectStop;             // a stop batch (withdraw, new revision)
  std::vector<qint64> events;  // otherwise a new-revision batch with these events
};

class PlannerDiscontinuity : public ::testing::TestWithParam<Discontinuity> {};

TEST_P(PlannerDiscontinuity, StartsANewRevision) {
  const Discontinuity& c = GetParam();
  const BeatCueInput base = at(0, 120, 1.0, 1000, 3000);
  BeatCueInput in = base;
  in.positionMs = 2000;
  BeatCuePlanner p;
  p.update(in, 0);
  in.positionMs = 2050;
  p.update(in, 50);
  ASSERT_TRUE(p.active());
  const qint64 revision = p.revision();
  auto b = p.update(c.next, c.nextNow);
  ASSERT_TRUE(b);
  EXPECT_GT(b->revision, revision);
  EXPECT_EQ(b->stop, c.expectStop);
  EXPECT_EQ(indexes(*b), c.events);
}

INSTANTIATE_TEST_SUITE_P(Cases, PlannerDiscontinuity,
                         ::testing::Values(
                             // Jump back into the loop: immediately clicks again from the loop start's beat.
                             Discontinuity{"loop_return", at(1000, 120, 1.0, 1000, 3000), 100, false, {2}},
                             // Seek backwards outside the loop range: withdraw, no clicks until it advances.
                             Discontinuity{"seek_back_outside_loop", at(500, 120, 1.0, 1000, 3000), 100, true, {}},
                             // Forward jump well beyond what the elapsed time explains.
                             Discontinuity{"seek_forward", at(2600, 120, 1.0, 1000, 3000), 100, true, {}},
                             Discontinuity{"tempo_change", at(2100, 100, 1.0, 1000, 3000), 100, true, {}},
                             Discontinuity{"speed_change", at(2100, 120, 0.75, 1000, 3000), 100, true, {}},
                             Discontinuity{"loop_change", at(2100, 120, 1.0, 1000, 4000), 100, true, {}},
                             Discontinuity{"tempo_too_low", at(2100, 19.9, 1.0, 1000, 3000), 100, true, {}},
                             Discontinuity{"tempo_too_high", at(2100, 301, 1.0, 1000, 3000), 100, true, {}},
                             Discontinuity{"speed_too_low", at(2100, 120, 0.09, 1000, 3000), 100, true, {}},
                             Discontinuity{"speed_too_high", at(2100, 120, 3.01, 1000, 3000), 100, true, {}},
                             Discontinuity{"negative_position", at(-1, 120, 1.0, 1000, 3000), 100, true, {}},
                             // Frozen for longer than the elapsed time allows: the position stopped following.
                             Discontinuity{"frozen_after_gap", at(2050, 120, 1.0, 1000, 3000), 251, true, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BeatCuePlanner, HoldingThePositionStillStopsTheClicksAfter200Ms) {
  BeatCuePlanner p = playing(1000, 0);
  ASSERT_TRUE(p.update(at(1050), 50));  // active, beat 2 planned
  const qint64 r = p.revision();
  for (double now : {100.0, 150.0, 200.0, 250.0}) EXPECT_FALSE(p.update(at(1050), now)) << now;
  auto b = p.update(at(1050), 251);
  ASSERT_TRUE(b);
  EXPECT_TRUE(b->stop);
  EXPECT_EQ(b->revision, r + 1);
  EXPECT_FALSE(p.active());
}

TEST(BeatCuePlanner, InvalidInputBeforeAnyPositionIsIgnored) {
  BeatCuePlanner p;
  BeatCueInput none;
  none.positionMs = 100;
  EXPECT_FALSE(p.update(none, 0));  // no tempo at all
  EXPECT_FALSE(p.update(at(100, 500), 0));
  EXPECT_EQ(p.revision(), 0);
}

TEST(BeatCuePlanner, NeverPlansABeatAtOrAfterTheLoopEnd) {
  BeatCuePlanner p = playing(2800, 0, at(0, 120, 1.0, 1000, 3000));
  auto b = p.update(at(2850, 120, 1.0, 1000, 3000), 50);
  EXPECT_FALSE(b);  // beat 6 at 3000 is the loop end
  // With the loop end one millisecond later the same beat is planned.
  BeatCuePlanner q = playing(2800, 0, at(0, 120, 1.0, 1000, 3001));
  auto c = q.update(at(2850, 120, 1.0, 1000, 3001), 50);
  ASSERT_TRUE(c);
  EXPECT_EQ(indexes(*c), (std::vector<qint64>{6}));
}

TEST(BeatCuePlanner, ALateBeatIsSkippedButASlightlyLateOneStillSounds) {
  // 40 ms after beat 4: still within 60 ms, clicked at the minimum delay.
  BeatCuePlanner p = playing(1990, 0);
  auto b = p.update(at(2040, 120, 1.0), 50);
  ASSERT_TRUE(b);
  EXPECT_EQ(indexes(*b).front(), 4);
  EXPECT_DOUBLE_EQ(b->events.front().delayMs, 12);
  // 70 ms after it: skipped.
  BeatCuePlanner q = playing(2020, 0);
  auto c = q.update(at(2070, 120, 1.0), 50);
  EXPECT_FALSE(c);
}

TEST(BeatCuePlanner, StopAdvancesTheRevisionAndForgetsThePosition) {
  BeatCuePlanner p = playing(1000, 0);
  p.update(at(1050), 50);
  const qint64 r = p.revision();
  BeatCueBatch s = p.stop();
  EXPECT_TRUE(s.stop);
  EXPECT_EQ(s.revision, r + 1);
  EXPECT_FALSE(p.active());
  EXPECT_EQ(p.lastIndex(), -1);
  // After a stop the next update starts over: key changed from absent.
  auto b = p.update(at(1100), 100);
  ASSERT_TRUE(b);
  EXPECT_TRUE(b->stop);
  EXPECT_EQ(b->revision, r + 2);
}

}  // namespace
}  // namespace vantelo
