// Sampling the playing reference against the steady clock. The player's position moves in frame
// steps and each answer comes back after a delay that differs from query to query (the event
// loop, the player's own thread), so one answer alone is found late by a varying amount. The
// sampler sends its queries at a steady pace without waiting for the answers and places each
// frame's start between the last query that saw the frame before and the first that saw it; the
// median of several such changes holds, on a loaded machine too, within the 2 ms a clock
// alignment allows.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "features/recording/presentation/reference_clock_sample.h"
#include "recording_fakes.h"
#include "support/test_support.h"

namespace vantelo::test {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

constexpr qint64 kFrameUs = 33'333;

// Shows whole frames, and answers each position query after the next of `lags` (in ms).
class SteppedLaggingPlayer : public ClockedPlayer {
 public:
  SteppedLaggingPlayer(ManualRecordingClock* clock, QList<int> lags)
      : ClockedPlayer(clock), _clock(clock), _lags(lags) {}
  microseconds position() const override {
    return microseconds(ClockedPlayer::position().count() / kFrameUs * kFrameUs);
  }
  QCoro::Task<microseconds> samplePosition() override {
    const microseconds shown = position();
    const int lag = _lags[_next++ % _lags.size()];
    co_await _clock->sleepFor(milliseconds(lag));
    co_return shown;
  }

 private:
  ManualRecordingClock* _clock;
  QList<int> _lags;
  int _next = 0;
};

// Runs the sampler to its end on the hand-moved clock.
std::optional<ReferenceClockSample> runSampler(ManualRecordingClock& clock,
                                               QCoro::Task<std::optional<ReferenceClockSample>> task) {
  for (int i = 0; i < 10'000 && !task.isReady(); ++i) clock.advance(milliseconds(1));
  return await(std::move(task));
}

// How far a sample's reference time lies behind the true one at its host time (the player
// started at `playedAtUs` on the steady clock, from 0).
double lateByUs(const ReferenceClockSample& s, qint64 playedAtUs) {
  return double(s.hostUs - playedAtUs) - double(s.referenceUs);
}

TEST(ReferenceClockSample, TheSteadiestOfSeveralSamplesIsFoundSoonAfterItsFrameBegan) {
  ManualRecordingClock clock;
  // Answers late by 0 to 12 ms, now and then twice at once.
  SteppedLaggingPlayer player(&clock, {6, 0, 0, 9, 4, 12});
  const qint64 playedAtUs = clock.steadyMicros();
  await(player.play());
  clock.advance(milliseconds(400));
  QPointer<MediaPlayerController> reference(&player);

  // Single samples are found late by amounts further apart than an alignment allows.
  QList<double> singles;
  for (int i = 0; i < 8; ++i) {
    const std::optional<ReferenceClockSample> one = runSampler(clock, sampleReferenceClock(reference, &clock));
    ASSERT_TRUE(one);
    singles << lateByUs(*one, playedAtUs);
  }
  const double spread = *std::max_element(singles.begin(), singles.end()) -
                        *std::min_element(singles.begin(), singles.end());
  EXPECT_GT(spread, 2'000.0);

  // The sample of eight changes, twice, 1.5 s apart: each lies at its frame's start, and the two
  // describe one timebase, as a take's alignment requires.
  QList<ReferenceClockSample> steady;
  for (int i = 0; i < 2; ++i) {
    if (i) clock.advance(milliseconds(1500));
    const std::optional<ReferenceClockSample> s = runSampler(clock,
                                                             sampleReferenceClockSteadily(reference, &clock, 1.0, 8));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->referenceUs % kFrameUs, 0) << "a frame's start";
    EXPECT_LE(std::abs(lateByUs(*s, playedAtUs)), 1'000.0) << "within half a poll gap of its frame's start";
    steady << *s;
  }
  EXPECT_TRUE(alignmentFromSamples(steady[0].hostUs - 100'000, 0, 1.0, steady[0], steady[1]))
      << "the two agree within 2 ms";
}

// Frame changes on one timebase (each within a poll window of it), one of them 7 ms off (a
// frame shown early, as a loaded player does now and then): the sample keeps the timebase the
// others agree on, and lies at a frame's start.
TEST(ReferenceClockSample, OneFrameChangeOffTheTimebaseDoesNotMoveTheSample) {
  const qint64 startUs = 9'000'000;  // the steady time of the reference's frame 0
  std::vector<ReferenceFrameChange> changes;
  const QList<int> offsUs{300, -200, 7'000, 100, -300};
  for (int i = 0; i < offsUs.size(); ++i) {
    const qint64 frameUs = (i + 1) * kFrameUs;
    const qint64 beganUs = startUs + frameUs - offsUs[i];
    changes.push_back({frameUs, beganUs - 1'000, beganUs + 1'000, beganUs + 4'000});
  }
  const std::optional<ReferenceClockSample> s = steadySampleOf(changes, 1.0);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->referenceUs % kFrameUs, 0) << "a frame's start";
  EXPECT_LE(std::abs(double(s->hostUs - startUs - s->referenceUs)), 300.0) << "on the timebase of the others";
  EXPECT_FALSE(steadySampleOf({}, 1.0)) << "no change, no sample";
}

TEST(ReferenceClockSample, AStoppedOrGonePlayerGivesNoSample) {
  ManualRecordingClock clock;
  SteppedLaggingPlayer player(&clock, {1});
  QPointer<MediaPlayerController> reference(&player);
  EXPECT_FALSE(runSampler(clock, sampleReferenceClockSteadily(reference, &clock, 1.0, 4))) << "paused: no change";
  EXPECT_FALSE(runSampler(clock, sampleReferenceClockSteadily(QPointer<MediaPlayerController>(), &clock, 1.0, 4)));
}

}  // namespace
}  // namespace vantelo::test

namespace vantelo::test {
namespace {

// Of the samples of a recording, the pair that agrees best is kept; pairs closer than the
// shortest gap are not pairs.
TEST(ReferenceClockSample, TheStoredPairIsTheOneThatAgreesBest) {
  // Host and reference times in microseconds; the second sample was found 4 ms late.
  const std::vector<ReferenceClockSample> samples{
      {1'000'000, 0}, {2'500'000, 1'496'000}, {4'000'000, 3'000'300}, {4'200'000, 3'201'000}};
  const auto pair = steadiestPair(samples, 1.0, 500'000);
  ASSERT_TRUE(pair);
  EXPECT_EQ(pair->first.hostUs, 1'000'000);
  EXPECT_EQ(pair->second.hostUs, 4'000'000) << "0.3 ms apart from one timebase; the late one 4 ms";
  EXPECT_TRUE(alignmentFromSamples(900'000, 0, 1.0, pair->first, pair->second));
  EXPECT_FALSE(alignmentFromSamples(900'000, 0, 1.0, samples[0], samples[1])) << "the late one alone fails";
  EXPECT_FALSE(steadiestPair({samples[2], samples[3]}, 1.0, 500'000)) << "too close to be a pair";
  EXPECT_FALSE(steadiestPair({samples[0]}, 1.0, 500'000));
}

}  // namespace
}  // namespace vantelo::test

namespace vantelo::test {
namespace {

// A reference played on a machine with little to spare: the position of each frame shows up to a
// millisecond and a half early or late (one frame in eight by 3 ms: the player's own thread is late, then
// catches up), and each query comes back 3 to 8 ms late, one in five on time (the event loop is
// busy with the frame just shown). The answer is the frame shown when the query was sent.
class LoadedPlayer : public ClockedPlayer {
 public:
  LoadedPlayer(ManualRecordingClock* clock, unsigned seed) : ClockedPlayer(clock), _clock(clock), _seed(seed) {}
  microseconds position() const override {
    const qint64 media = ClockedPlayer::position().count();
    qint64 frame = media / kFrameUs;
    if (media >= (frame + 1) * kFrameUs + jitterUs(frame + 1)) ++frame;
    if (frame > 0 && media < frame * kFrameUs + jitterUs(frame)) --frame;
    return microseconds(frame * kFrameUs);
  }
  QCoro::Task<microseconds> samplePosition() override {
    const microseconds shown = position();
    std::uniform_int_distribution<int> onTime(0, 4);
    std::uniform_int_distribution<int> late(3, 8);
    const int lag = onTime(_replies) == 0 ? 0 : late(_replies);
    if (lag) co_await _clock->sleepFor(milliseconds(lag));
    co_return shown;
  }

 private:
  qint64 jitterUs(qint64 frame) const {
    std::mt19937 draw(_seed * 7919u + unsigned(frame));
    const bool far = std::uniform_int_distribution<int>(0, 7)(draw) == 0;
    const int bound = far ? 3000 : 1500;
    return std::uniform_int_distribution<int>(-bound, bound)(draw);
  }
  ManualRecordingClock* _clock;
  unsigned _seed;
  std::mt19937 _replies{_seed};
};

// Two samples 1.5 s apart on twenty differently loaded runs: every pair makes an alignment, and
// each sample lies within 1.5 ms of the timebase the frames keep on average.
TEST(ReferenceClockSample, UnderLoadEveryTakeKeepsItsAlignment) {
  int aligned = 0;
  double worstUs = 0;
  for (unsigned seed = 1; seed <= 20; ++seed) {
    ManualRecordingClock clock;
    LoadedPlayer player(&clock, seed);
    const qint64 playedAtUs = clock.steadyMicros();
    await(player.play());
    clock.advance(milliseconds(400));
    QPointer<MediaPlayerController> reference(&player);
    std::vector<ReferenceClockSample> samples;
    for (int i = 0; i < 2; ++i) {
      if (i) clock.advance(milliseconds(1500));
      const std::optional<ReferenceClockSample> s = runSampler(
          clock, sampleReferenceClockSteadily(reference, &clock, 1.0, 12));
      ASSERT_TRUE(s) << "seed " << seed;
      EXPECT_EQ(s->referenceUs % kFrameUs, 0) << "a frame's start";
      worstUs = std::max(worstUs, std::abs(lateByUs(*s, playedAtUs)));
      samples.push_back(*s);
    }
    if (alignmentFromSamples(samples[0].hostUs - 100'000, 0, 1.0, samples[0], samples[1])) ++aligned;
  }
  EXPECT_EQ(aligned, 20) << "takes that kept their alignment";
  EXPECT_LT(worstUs, 1'500.0) << "the furthest a sample lay from the timebase";
}

}  // namespace
}  // namespace vantelo::test
