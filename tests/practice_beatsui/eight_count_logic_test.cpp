// Counting in eights over a beat grid and the tap pad's arithmetic, as tables of cases.

#include <gtest/gtest.h>

#include "features/practice/domain/entities/eight_count.h"
#include "features/practice/presentation/widgets/tap_tempo.h"

namespace vantelo {
namespace {

// Sets just the two values that counting depends on and leaves the rest of the beats at their
// defaults.
PackBeats grid(std::optional<double> bpm, std::optional<qint64> count1) {
  PackBeats b;
  b.bpm = bpm;
  b.count1Ms = count1;
  return b;
}

// --- The live count at 120 BPM with count "1" at 1 000 ms ---

struct LiveCase {
  qint64 positionMs;
  bool showAnd;
  // Empty when no count applies, which differs from any of the counts 1 to 8.
  std::optional<int> count;
  bool onAnd;
};

class LiveCountAt120 : public ::testing::TestWithParam<LiveCase> {};

TEST_P(LiveCountAt120, CountsFromCountOne) {
  const LiveCase& c = GetParam();
  const LiveCount live = liveCountAt(grid(120.0, 1000), c.positionMs, c.showAnd);
  EXPECT_EQ(live.count, c.count) << c.positionMs;
  EXPECT_EQ(live.onAnd, c.onAnd) << c.positionMs;
}

// A beat lasts 60000 / 120 = 500 ms, so x = (position - 1000) / 500 is the number of beats since
// count "1". Its whole part modulo 8, plus one, is the count: 4500 gives x = 7 and count 8, and
// 5000 gives x = 8, which wraps to 1. The pair 4774 and 4775 pins the switch to "an" at 0.55 of a
// beat, not at the exact half.
INSTANTIATE_TEST_SUITE_P(Positions, LiveCountAt120,
                         ::testing::Values(LiveCase{999, true, std::nullopt, false},  // before "1": no count
                                           LiveCase{1000, true, 1, false}, LiveCase{4500, true, 8, false},
                                           LiveCase{4775, true, 8, true},    // x = 7.55: the "an" of 8
                                           LiveCase{4775, false, 8, false},  // "an" hidden: never on it
                                           LiveCase{4774, true, 8, false},   // x = 7.548: still the beat
                                           LiveCase{5000, true, 1, false}));

TEST(LiveCount, NeedsTempoAndCountOne) {
  EXPECT_FALSE(liveCountAt(grid(std::nullopt, 1000), 2000, false).count);
  EXPECT_FALSE(liveCountAt(grid(120.0, std::nullopt), 2000, false).count);
  // A tempo of zero has no beat length, so it must be treated like a missing tempo before anything
  // is divided by it.
  EXPECT_FALSE(liveCountAt(grid(0.0, 1000), 2000, false).count);
}

// --- Jumps and window moves from 6 200 ms ---

struct JumpCase {
  qint64 positionMs;
  int count;
  bool half;
  qint64 targetMs;
};

class CountJump : public ::testing::TestWithParam<JumpCase> {};

TEST_P(CountJump, LandsInTheCurrentWindow) {
  const JumpCase& c = GetParam();
  EXPECT_EQ(countTargetMs(grid(120.0, 1000), c.positionMs, c.count, c.half), c.targetMs);
}

// Windows are 4000 ms long and start at 1000, 5000 and so on, so 6200 lies in the one from 5000.
// Count 3 is two beats in, at 5000 + 2 * 500 = 6000, and its half beat adds 250. The jump may go
// backwards, as count 1 does, because it stays in the current window instead of seeking the next
// such count.
INSTANTIATE_TEST_SUITE_P(Cells, CountJump,
                         ::testing::Values(JumpCase{6200, 3, false, 6000}, JumpCase{6200, 3, true, 6250},
                                           JumpCase{6200, 1, false, 5000}, JumpCase{6200, 8, true, 8750},
                                           // before count "1": the first window
                                           JumpCase{200, 2, false, 1500}));

TEST(CountJump, ClampsToTheStartOfTheVideoAndNeedsAGrid) {
  // Position 0 is in the window that starts at -3000, so count 1 would lie before the video and is
  // raised to 0.
  EXPECT_EQ(countTargetMs(grid(120.0, -3000), 0, 1, false), 0) << "a window before the video's start";
  EXPECT_FALSE(countTargetMs(grid(120.0, std::nullopt), 6200, 3, false));
}

struct WindowCase {
  qint64 positionMs;
  int step;
  // Counted from zero, so index 0 is the window that begins at count "1".
  qint64 index;
  qint64 startMs;
};

class WindowMove : public ::testing::TestWithParam<WindowCase> {};

TEST_P(WindowMove, MovesByWholeWindows) {
  const WindowCase& c = GetParam();
  const std::optional<EightWindow> w = nudgedWindow(grid(120.0, 1000), c.positionMs, c.step);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->index, c.index);
  EXPECT_EQ(w->startMs, c.startMs);
  EXPECT_EQ(w->lengthMs, 4000);
}

// Position 6200 is in window 1, so one step leads to window 2 at 1000 + 2 * 4000 = 9000 or back to
// window 0 at 1000. A position before count "1" counts as window 0, which is why one step forward
// from 300 gives window 1.
INSTANTIATE_TEST_SUITE_P(Steps, WindowMove,
                         ::testing::Values(WindowCase{6200, +1, 2, 9000}, WindowCase{6200, -1, 0, 1000},
                                           // "上8" in the first window, or before count "1", stays at window 1
                                           WindowCase{2000, -1, 0, 1000}, WindowCase{300, -1, 0, 1000},
                                           WindowCase{300, +1, 1, 5000}));

TEST(WindowMove, NothingWithoutAStepAGridOrAWindowLength) {
  EXPECT_FALSE(nudgedWindow(grid(120.0, 1000), 6200, 0));
  EXPECT_FALSE(nudgedWindow(grid(std::nullopt, 1000), 6200, 1));
  // Eight beats at this tempo last 8 * 60000 / 2000000 = 0.24 ms. A window of length 0 could not
  // be stepped through, so none is returned.
  EXPECT_FALSE(nudgedWindow(grid(2'000'000.0, 1000), 6200, 1)) << "eight beats round to 0 ms";
}

TEST(WindowMove, StopsAtTheLastWindowIndex) {
  // The position is in window 99 999, since 399 999 000 / 4000 is 99 999.75. Five steps would lead
  // to 100 004, but the index is held at 100 000.
  const auto w = nudgedWindow(grid(120.0, 0), 399'999'000, +5);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->index, 100'000);
  EXPECT_EQ(w->startMs, 400'000'000);
}

struct LoopWindowCase {
  std::optional<double> bpm;
  std::optional<qint64> count1;
  bool loops;
};

class FirstLoopWindow : public ::testing::TestWithParam<LoopWindowCase> {};

// Where a window is returned it starts exactly at count "1", so count1 is known to be set when it
// is read here.
TEST_P(FirstLoopWindow, OnlyAWindowThatCanBeALoop) {
  const LoopWindowCase& c = GetParam();
  const auto w = firstLoopWindow(grid(c.bpm, c.count1));
  EXPECT_EQ(w.has_value(), c.loops);
  if (w) {
    EXPECT_EQ(w->startMs, *c.count1);
  }
}

// The loop has tighter rules than counting: a count "1" at 0 is accepted, but a negative one is
// refused instead of being moved to 0.
INSTANTIATE_TEST_SUITE_P(Grids, FirstLoopWindow,
                         ::testing::Values(LoopWindowCase{120.0, 1000, true}, LoopWindowCase{120.0, 0, true},
                                           LoopWindowCase{120.0, -250, false},        // a negative "one_time"
                                           LoopWindowCase{1'000'000.0, 1000, false},  // the window rounds to 0 ms
                                           LoopWindowCase{std::nullopt, 1000, false}));

// --- The tap pad ---

struct TapCase {
  // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
  // or underscores.
  const char* name;
  std::vector<qint64> intervals;  // between consecutive taps, from a first tap at 10 000 ms
  std::optional<double> tempo;
  QString hint;
};

class TapTempoCases : public ::testing::TestWithParam<TapCase> {};

TEST_P(TapTempoCases, EstimatesFromTheSteadyIntervals) {
  const TapCase& c = GetParam();
  TapTempo tempo;
  qint64 t = 10'000;
  tempo.tap(t);
  // Intervals are added up first, because tap() takes a point in time and not a gap.
  for (qint64 iv : c.intervals) tempo.tap(t += iv);
  if (c.tempo) {
    ASSERT_TRUE(tempo.shownTempo());
    EXPECT_NEAR(*tempo.shownTempo(), *c.tempo, 1e-9);
  } else {
    EXPECT_FALSE(tempo.shownTempo());
  }
  EXPECT_EQ(tempo.hint().value_or(QString()), c.hint);
}

// The tempo is 60000 divided by the typical interval, so the single 800 in "oneSlip" leaves 60000
// / 400 = 150 untouched. The two ends of the range differ: 1100 ms would be about 54.5 BPM and is
// raised to 60, while 200 ms would be 300 BPM and gives no tempo. "wideSpread" still gives a tempo
// but changes the hint, whereas "unsteady" gives none.
INSTANTIATE_TEST_SUITE_P(
    Taps, TapTempoCases,
    ::testing::Values(
        TapCase{"steady500", {500, 500, 500}, 120.0, QStringLiteral("可继续点校准；点错请「重测」")},
        TapCase{"oneSlip", {400, 400, 800, 400}, 150.0, QStringLiteral("可继续点校准；点错请「重测」")},
        TapCase{"tooFast", {200, 200, 200}, std::nullopt, QStringLiteral("节奏超出范围，试试分析视频")},
        TapCase{"slowClampsTo60", {1100, 1100, 1100}, 60.0, QStringLiteral("可继续点校准；点错请「重测」")},
        TapCase{"twoTaps", {500}, std::nullopt, QStringLiteral("再点 2 次（点错就按「重测」）")},
        TapCase{"unsteady", {300, 900, 600}, std::nullopt, QStringLiteral("点拍不稳定，建议用「分析视频节拍」")},
        TapCase{"wideSpread", {400, 500, 520, 540}, 60000.0 / 520, QStringLiteral("波动偏大，更推荐「分析视频节拍」")},
        // a 3 s pause restarts: the series is the one tap after it
        TapCase{"pauseRestarts", {500, 500, 500, 3000}, std::nullopt, QStringLiteral("间隔太久，已重新开始")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TapTempo, TheSeventeenthTapDropsTheFirst) {
  TapTempo tempo;
  qint64 t = 0;
  // Eight slow intervals, then seven fast ones: sixteen taps, and the slow ones still decide.
  tempo.tap(t);
  for (int i = 0; i < 8; ++i) tempo.tap(t += 1000);
  for (int i = 0; i < 7; ++i) tempo.tap(t += 500);
  ASSERT_EQ(tempo.taps().size(), 16);
  // Sixteen taps make fifteen intervals, eight of 1000 ms and seven of 500 ms. The middle one in
  // order of size is 1000, hence 60 BPM, where an average would give about 78.
  EXPECT_EQ(tempo.shownTempo(), 60.0);
  // The seventeenth drops the first tap, and with it a slow interval: the fast ones now decide.
  tempo.tap(t += 500);
  EXPECT_EQ(tempo.taps().size(), 16);
  EXPECT_EQ(tempo.taps().first(), 1000);
  EXPECT_EQ(tempo.shownTempo(), 120.0);
}

TEST(TapTempo, RetapClearsTheSeriesAndTheTempo) {
  TapTempo tempo;
  for (qint64 t : {0, 500, 1000, 1500}) tempo.tap(t);
  ASSERT_TRUE(tempo.shownTempo());
  tempo.reset();
  EXPECT_TRUE(tempo.taps().isEmpty());
  EXPECT_FALSE(tempo.shownTempo());
  // A cleared series has its own hint, so the user is told that the earlier taps are gone.
  EXPECT_EQ(tempo.hint(), QStringLiteral("已清空，重新跟着鼓点点"));
}

}  // namespace
}  // namespace vantelo

#include "features/media_library/domain/entities/dance_pack.h"

namespace vantelo {
namespace {

// An empty countIn means that no choice was made. It is left out of the JSON, and reading JSON
// without the key gives the empty value again, so both directions agree.
TEST(PackCountIn, WrittenOnlyWhenSetAndReadBack) {
  DancePack pack;
  pack.id = QStringLiteral("pack_1");
  const Json off = pack.toJson();
  EXPECT_FALSE(off.contains("countIn")) << "a pack without the choice is written as before";
  EXPECT_TRUE(DancePack::fromJson(off).countIn.isEmpty());
  const DancePack on = pack.copyWith({.countIn = QStringLiteral("everyPass")});
  const Json j = on.toJson();
  // Stops the test if the key is missing, because reading an absent key from a const Json with []
  // is not allowed.
  ASSERT_TRUE(j.contains("countIn"));
  EXPECT_EQ(j["countIn"].get<std::string>(), "everyPass");
  EXPECT_EQ(DancePack::fromJson(j).countIn, QStringLiteral("everyPass"));
  // Compares whole packs, so a field lost or changed on the way through JSON would show up too if
  // it takes part in the comparison.
  EXPECT_EQ(DancePack::fromJson(j), on);
}

}  // namespace
}  // namespace vantelo
