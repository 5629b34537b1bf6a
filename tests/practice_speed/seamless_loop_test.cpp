// The practice workspace hands its A–B loop to a primary that plays alone, so the player turns
// back at B by itself; it takes the loop back whenever the player stops, the loop goes or B lies
// at the video's end, and the tick's own return stays for everything the player does not cover.

#include "practice_screen_fixture.h"
#include "support/test_support.h"

namespace vantelo::test {
namespace {

using std::chrono::milliseconds;

PracticeSlot loopSlot(qint64 a, qint64 b) {
  PracticeSlot s;
  s.id = QStringLiteral("slot_1");
  s.name = s.id;
  s.aMs = a;
  s.bMs = b;
  return s;
}

class SeamlessLoopTest : public PracticeScreenTest {
 protected:
  // The loop the primary keeps now (the last one handed to it).
  std::optional<SeamlessLoop> kept() const {
    return primary->seamlessLoops.empty() ? std::nullopt : primary->seamlessLoops.back();
  }
  static SeamlessLoop loopOf(qint64 a, qint64 b) { return SeamlessLoop{milliseconds(a), milliseconds(b)}; }
  // The pack's A–B loop, on a grid of 120 BPM with "1" at 1 s and the given count-in choice.
  void loopWithCountIn(qint64 a, qint64 b, const QString& countIn) {
    pack.slots = {loopSlot(a, b)};
    pack.lastLoopMode = QStringLiteral("ab");
    pack.beats.bpm = 120.0;
    pack.beats.count1Ms = 1'000;
    pack.countIn = countIn;
  }
};

TEST_F(SeamlessLoopTest, APrimaryPlayingAloneKeepsTheLoopUntilItPauses) {
  pack.slots = {loopSlot(2'000, 4'000)};
  pack.lastLoopMode = QStringLiteral("ab");
  open();
  primary->playTo(2'500);
  EXPECT_FALSE(kept()) << "a paused player is not handed the loop";
  test::await(c->togglePlay());
  ASSERT_TRUE(primary->playing);
  primary->playTo(2'533);
  EXPECT_EQ(kept(), loopOf(2'000, 4'000));
  const size_t handed = primary->seamlessLoops.size();
  primary->playTo(2'566);
  EXPECT_EQ(primary->seamlessLoops.size(), handed) << "handed once, not at every tick";
  test::await(c->togglePlay());
  ASSERT_FALSE(primary->playing);
  primary->tick();
  EXPECT_FALSE(kept()) << "taken back when the player stops";
}

TEST_F(SeamlessLoopTest, ANewRangeIsHandedOnAndAClearedLoopTakenBack) {
  pack.slots = {loopSlot(2'000, 4'000)};
  pack.lastLoopMode = QStringLiteral("ab");
  open();
  test::await(c->togglePlay());
  primary->playTo(2'500);
  ASSERT_EQ(kept(), loopOf(2'000, 4'000));
  primary->playTo(3'000);
  test::await(c->markB());
  primary->playTo(2'100);
  EXPECT_EQ(kept(), loopOf(2'000, 3'000));
  test::await(c->clearAb());
  primary->playTo(2'200);
  EXPECT_FALSE(kept());
}

TEST_F(SeamlessLoopTest, BAtTheVideosEndIsLeftToTheTicksReturn) {
  pack.slots = {loopSlot(15'000, durationMs)};
  pack.lastLoopMode = QStringLiteral("ab");
  open();
  test::await(c->togglePlay());
  primary->playTo(15'500);
  EXPECT_FALSE(kept());
  // The tick still brings the player back once it stopped at the end.
  primary->playing = false;
  primary->playTo(durationMs);
  waitFor([&] { return !c->loopReturning() && primary->playing; });
  EXPECT_EQ(primary->positionValue, milliseconds(15'000));
}

// A player that does not keep the loop (it plays on past B) is still brought back by the tick.
TEST_F(SeamlessLoopTest, PastBTheTickStillReturnsToA) {
  pack.slots = {loopSlot(2'000, 4'000)};
  pack.lastLoopMode = QStringLiteral("ab");
  open();
  test::await(c->togglePlay());
  primary->playTo(3'900);
  ASSERT_EQ(kept(), loopOf(2'000, 4'000));
  log->clear();
  primary->playTo(4'010);
  waitFor([&] { return !c->loopReturning() && primary->playing; });
  EXPECT_EQ(primary->positionValue, milliseconds(2'000));
  EXPECT_TRUE(log->of(QStringLiteral("primary")).contains(QStringLiteral("seek:2000000")));
}

// A count-in before every pass runs between B and A on the tick's return: the player is not handed
// the loop then; a count-in only before the start leaves the passes to the player.
struct CountInCase {
  const char* countIn;
  bool handed;
};

class SeamlessLoopCountIn : public SeamlessLoopTest, public ::testing::WithParamInterface<CountInCase> {};

TEST_P(SeamlessLoopCountIn, OnlyACountInBeforeEveryPassKeepsTheLoopFromThePlayer) {
  loopWithCountIn(2'000, 4'000, QString::fromLatin1(GetParam().countIn));
  open();
  primary->playing = true;
  primary->playTo(2'500);
  primary->playTo(2'533);
  EXPECT_EQ(kept().has_value(), GetParam().handed);
}

INSTANTIATE_TEST_SUITE_P(Choices, SeamlessLoopCountIn,
                         ::testing::Values(CountInCase{"", true}, CountInCase{"start", true},
                                           CountInCase{"everyPass", false}));

// Where the player does not keep the loop (here: a count-in before every pass), the tick's return
// starts on the loop's last frame rather than once B shows; without a frame rate, at B as before.
struct LastFrameCase {
  const char* name;
  std::optional<double> fps;
  qint64 positionMs;
  bool returns;
};

class TickReturnOnTheLastFrame : public SeamlessLoopTest, public ::testing::WithParamInterface<LastFrameCase> {};

TEST_P(TickReturnOnTheLastFrame, StartsOnlyOnceTheLastFrameInsideTheLoopShows) {
  loopWithCountIn(2'000, 4'000, QStringLiteral("everyPass"));
  open();
  primary->fps = GetParam().fps;
  primary->playing = true;
  primary->playTo(2'500);
  ASSERT_FALSE(kept());
  ASSERT_FALSE(c->loopReturning());
  primary->playTo(GetParam().positionMs);
  EXPECT_EQ(c->loopReturning(), GetParam().returns);
}

INSTANTIATE_TEST_SUITE_P(Frames, TickReturnOnTheLastFrame,
                         ::testing::Values(LastFrameCase{"fps30_second_to_last", 30.0, 3'933, false},
                                           LastFrameCase{"fps30_last_rounded_down", 30.0, 3'966, true},
                                           LastFrameCase{"fps30_last", 30.0, 3'967, true},
                                           LastFrameCase{"fps25_second_to_last", 25.0, 3'920, false},
                                           LastFrameCase{"fps25_last", 25.0, 3'960, true},
                                           LastFrameCase{"no_rate_before_b", std::nullopt, 3'967, false},
                                           LastFrameCase{"no_rate_at_b", std::nullopt, 4'000, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A player keeping the loop by itself makes its own return; the tick does not start one early.
TEST_F(SeamlessLoopTest, APlayerKeepingTheLoopIsNotTurnedBackOnItsLastFrame) {
  pack.slots = {loopSlot(2'000, 4'000)};
  pack.lastLoopMode = QStringLiteral("ab");
  open();
  primary->fps = 30.0;
  test::await(c->togglePlay());
  primary->playTo(2'500);
  ASSERT_EQ(kept(), loopOf(2'000, 4'000));
  primary->playTo(3'967);
  EXPECT_FALSE(c->loopReturning());
}

// A player that cannot keep the loop is not handed it, and the tick turns it back on the last frame.
TEST_F(SeamlessLoopTest, APlayerThatCannotKeepTheLoopIsTurnedBackOnItsLastFrame) {
  pack.slots = {loopSlot(2'000, 4'000)};
  pack.lastLoopMode = QStringLiteral("ab");
  open();
  primary->fps = 30.0;
  primary->keepsLoops = false;
  test::await(c->togglePlay());
  primary->playTo(2'500);
  EXPECT_FALSE(kept());
  log->clear();
  primary->playTo(3'933);
  EXPECT_FALSE(log->of(QStringLiteral("primary")).contains(QStringLiteral("seek:2000000")));
  primary->playTo(3'967);
  waitFor([&] { return !c->loopReturning() && primary->playing; });
  EXPECT_TRUE(log->of(QStringLiteral("primary")).contains(QStringLiteral("seek:2000000")))
      << "the return to A starts while the last frame inside the loop shows";
  EXPECT_EQ(primary->positionValue, milliseconds(2'000));
}

// A loop of two frames turns back at B: on its "last frame" it would be back at A at once.
TEST_F(SeamlessLoopTest, ALoopOfTwoFramesStillTurnsBackAtB) {
  loopWithCountIn(2'000, 2'066, QStringLiteral("everyPass"));
  open();
  primary->fps = 30.0;
  primary->playing = true;
  primary->playTo(2'033);
  EXPECT_FALSE(c->loopReturning());
}

}  // namespace
}  // namespace vantelo::test
