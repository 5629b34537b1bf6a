// The count-in against the player's start: playback is asked to start on the beat after "8",
// but a real player's sound of the first frame reaches the speaker a while later. The fake
// primary here sounds 30 ms after it is told to play (its heard position runs from the start
// position from then on); once a counted-in start has been timed, the next count-in's clicks
// sound 30 ms later, so that "8" lies one beat before the music (before any start was timed, a
// typical delay; what one screen timed serves the next). With the clicks on, the beat
// playback starts on is clicked with the count-in, on the music, and the cues go on from the
// beat after it; a start without a count-in clicks its first beat with the start too, when the
// cues' own plan would reach it too late.
#include <QVariantList>
#include <QVariantMap>

#include "core/async/run_detached.h"
#include "core/logging.h"
#include "features/practice/application/services/playback_start_delay.h"
#include "features/practice/presentation/controller/practice_beats.h"
#include "practice_screen_fixture.h"

namespace vantelo::test {
namespace {

using std::chrono::milliseconds;

QCoro::Task<QVariant> answerNull() { co_return QVariant(); }

constexpr qint64 kSoundAfterPlayUs = 30'000;

class CountInStart : public PracticeScreenTest {
 protected:
  void SetUp() override {
    PracticeScreenTest::SetUp();
    pack.beats.bpm = 100.0;  // 600 ms a beat
    pack.beats.count1Ms = 1200;
    pack.countIn = QStringLiteral("start");
    channels.setHandler(QStringLiteral("vantelo/beat_cues"), [this](QString method, QVariant args) {
      calls << method;
      callTimesUs << clock.steadyMicros();
      if (method == QLatin1String("schedule")) {
        for (const QVariant& e : args.toMap().value(QStringLiteral("events")).toList()) {
          // When each click is due on the clock.
          clicksDueUs << clock.steadyMicros() +
                             std::llround(e.toMap().value(QStringLiteral("delayMs")).toDouble() * 1000);
          indexes << e.toMap().value(QStringLiteral("index")).toLongLong();
          accents << e.toMap().value(QStringLiteral("accent")).toBool();
          callAt << int(calls.size()) - 1;
        }
      }
      return answerNull();
    });
    configurePrimary = [this](FakePrimaryPlayer& player) {
      player.onCall = [this, &player](const QString& op) {
        if (op == QLatin1String("play")) playedAtUs = clock.steadyMicros();
        if (op == QLatin1String("sampleHeardPosition") && playedAtUs) {
          // A start at a speed whose shift the player reports sounds `lag` later, and its
          // sound after the first moments runs `runAhead` ahead of the speed.
          const StartSoundShift shift = player.startSoundShiftValue;
          const qint64 sounding = std::max<qint64>(
              0, clock.steadyMicros() - *playedAtUs - soundAfterPlayUs - shift.lag.count());
          const qint64 ahead = sounding > 0 ? shift.runAhead.count() : 0;
          player.heardPositionValue = std::chrono::microseconds(
              startMs * 1000 + std::llround(double(sounding + ahead) * player.speedValue));
        }
      };
    };
  }

  // A start from `startMs`, counted in, played for `playMs` with ticks every 50 ms, paused.
  void countedInStart(int playMs) {
    clicksDueUs.clear();
    indexes.clear();
    accents.clear();
    calls.clear();
    callTimesUs.clear();
    callAt.clear();
    playedAtUs.reset();
    primary->positionValue = milliseconds(startMs);
    runDetached(c->togglePlay(), lcPractice, "test play");
    settle();
    for (int t = 0; t < 4 * 1000 + 200 && !primary->playing; t += 50) advance(50);
    ASSERT_TRUE(primary->playing) << "playback did not start after the count-in";
    for (int t = 0; t < playMs; t += 50) {
      advance(50);
      primary->tick();
    }
    runDetached(c->togglePlay(), lcPractice, "test pause");
    settle();
    ASSERT_FALSE(primary->playing);
  }

  qint64 startMs = 1200;
  qint64 soundAfterPlayUs = kSoundAfterPlayUs;
  QList<qint64> clicksDueUs;
  QList<qint64> indexes;
  QList<bool> accents;
  QStringList calls;
  QList<qint64> callTimesUs;
  QList<int> callAt;  // the call that scheduled each click
  std::optional<qint64> playedAtUs;
};

TEST_F(CountInStart, AfterAStartWasTimedTheCountInEndsOneBeatBeforeTheSound) {
  open();
  PracticeBeats* beats = c->beatsPart();
  ASSERT_TRUE(beats);
  EXPECT_EQ(beats->startLatency(), PlaybackStartDelay::kFirstEstimate) << "nothing measured yet";
  countedInStart(400);
  ASSERT_EQ(clicksDueUs.size(), 4);
  EXPECT_EQ(beats->startLatency().count(), kSoundAfterPlayUs);

  countedInStart(400);
  ASSERT_EQ(clicksDueUs.size(), 4);
  ASSERT_TRUE(playedAtUs);
  const qint64 soundUs = *playedAtUs + kSoundAfterPlayUs;
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(double(clicksDueUs[k]), double(soundUs - (4 - k) * 600'000), 1000.0) << "click " << k + 5;
  }
}

TEST_F(CountInStart, WithTheClicksOnTheStartsBeatIsClickedOnTheMusicAndTheCuesGoOnFromTheNext) {
  startMs = 1200 + 8 * 600;  // count "1" of the second eight (beat 8): an accented beat
  open();
  PracticeBeats* beats = c->beatsPart();
  ASSERT_TRUE(beats);
  countedInStart(400);  // the start's sound is timed
  beats->toggleBeatCues(true);
  settle();
  countedInStart(1000);
  ASSERT_TRUE(playedAtUs);
  const qint64 soundUs = *playedAtUs + kSoundAfterPlayUs;
  // "5" to "8" (beats 4 to 7 of an eight), the start's beat, then the cues from the next beat.
  ASSERT_GE(indexes.size(), 6);
  EXPECT_EQ(indexes.mid(0, 6), (QList<qint64>{4, 5, 6, 7, 8, 9}));
  // The start's beat sounds with the music, accented, and nothing withdraws it before its
  // click (42 ms at most) has sounded.
  EXPECT_TRUE(accents[4]);
  EXPECT_NEAR(double(clicksDueUs[4]), double(soundUs), 1000.0);
  const qsizetype stop = calls.indexOf(QStringLiteral("stop"), callAt[4]);
  if (stop >= 0) {
    EXPECT_GE(callTimesUs[stop], clicksDueUs[4] + 42'000) << calls.join(',').toStdString();
  }
  // The cues' first click is the next beat, a beat after the start's sound.
  EXPECT_NEAR(double(clicksDueUs[5]), double(soundUs + 600'000), 1000.0);
}

TEST_F(CountInStart, TheDelayIsTheMeanOfTheStartsTimedSoFar) {
  open();
  PracticeBeats* beats = c->beatsPart();
  ASSERT_TRUE(beats);
  soundAfterPlayUs = 30'000;
  countedInStart(400);
  EXPECT_EQ(beats->startLatency().count(), 30'000);
  soundAfterPlayUs = 10'000;  // a start that sounds sooner
  countedInStart(400);
  EXPECT_EQ(beats->startLatency().count(), 20'000);
}

TEST_F(CountInStart, AStartPausedBeforeItsSoundWasTimedTeachesNothing) {
  open();
  PracticeBeats* beats = c->beatsPart();
  ASSERT_TRUE(beats);
  countedInStart(50);  // paused before the sound could be timed
  EXPECT_EQ(beats->startLatency(), PlaybackStartDelay::kFirstEstimate);
}

// The clicks of a count-in against the sound of the start that follows: "5" to "8" a beat apart,
// "8" one beat before the sound, less `earlyUs` (what the count-in did not know of the delay).
void expectCountInBefore(const QList<qint64>& clicksDueUs, qint64 soundUs, qint64 earlyUs) {
  ASSERT_EQ(clicksDueUs.size(), 4);
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(double(clicksDueUs[k]), double(soundUs - earlyUs - (4 - k) * 600'000), 1000.0) << "click " << k + 5;
  }
}

TEST_F(CountInStart, BeforeAnyStartWasTimedTheCountInAllowsForATypicalDelay) {
  soundAfterPlayUs = PlaybackStartDelay::kFirstEstimate.count();
  open();
  countedInStart(400);
  ASSERT_TRUE(playedAtUs);
  // The screen's very first count-in: the clicks sound the typical delay after their beats.
  expectCountInBefore(clicksDueUs, *playedAtUs + soundAfterPlayUs, 0);
}

TEST_F(CountInStart, AScreensFirstCountInUsesTheDelayEarlierScreensTimed) {
  // One start delay for the run of the program, as the bootstrap hands it to every screen.
  PlaybackStartDelay runDelay;
  configureServices = [&runDelay](PracticeServices& s) { s.beats.startDelay = &runDelay; };
  open();
  countedInStart(400);
  EXPECT_TRUE(runDelay.timed());
  EXPECT_EQ(runDelay.estimate().count(), kSoundAfterPlayUs);
  // The screen closes; the next one opens with the delay the first timed.
  delete c.data();
  QCoreApplication::processEvents();
  open();
  PracticeBeats* beats = c->beatsPart();
  ASSERT_TRUE(beats);
  EXPECT_EQ(beats->startLatency().count(), kSoundAfterPlayUs);
  countedInStart(400);
  ASSERT_TRUE(playedAtUs);
  expectCountInBefore(clicksDueUs, *playedAtUs + kSoundAfterPlayUs, 0);
}

// A start without a count-in, `aheadMs` before beat 8 (count "1" of the second eight), with the
// clicks on: that beat sounds with the music, once, and the cues go on from the next.
class StartWithoutCountIn : public CountInStart, public ::testing::WithParamInterface<int> {};

TEST_P(StartWithoutCountIn, TheFirstBeatIsClickedOnTheMusic) {
  const int aheadMs = GetParam();
  pack.countIn = QString();
  startMs = 1200 + 8 * 600 - aheadMs;
  soundAfterPlayUs = PlaybackStartDelay::kFirstEstimate.count();
  open();
  c->beatsPart()->toggleBeatCues(true);
  settle();
  countedInStart(1000);
  ASSERT_TRUE(playedAtUs);
  const qint64 soundUs = *playedAtUs + soundAfterPlayUs;
  ASSERT_GE(indexes.size(), 2) << calls.join(',').toStdString();
  EXPECT_EQ(indexes.mid(0, 2), (QList<qint64>{8, 9}));
  EXPECT_EQ(indexes.count(8), 1) << "beat 8 is clicked once";
  EXPECT_TRUE(accents[0]);
  EXPECT_NEAR(double(clicksDueUs[0]), double(soundUs + aheadMs * 1000), 1000.0);
  EXPECT_NEAR(double(clicksDueUs[1]), double(soundUs + (aheadMs + 600) * 1000), 1000.0);
}

TEST_F(CountInStart, AStartAtASpeedThePlayerShiftsIsCountedInOnItsSoundAndTimedAsAtNormalSpeed) {
  // A player whose starts at 0.7x sound 7 ms later than at normal speed, and whose sound then
  // runs 20 ms ahead of a steady 0.7x (a time-stretcher's first block).
  configurePrimary = [this, base = configurePrimary](FakePrimaryPlayer& player) {
    base(player);
    player.startSoundShiftValue = StartSoundShift{std::chrono::microseconds(7'000), std::chrono::microseconds(20'000)};
  };
  soundAfterPlayUs = PlaybackStartDelay::kFirstEstimate.count();
  pack.lastSpeed = 0.7;
  open();
  PracticeBeats* beats = c->beatsPart();
  ASSERT_TRUE(beats);
  ASSERT_DOUBLE_EQ(primary->speed(), 0.7);
  const qint64 beatUs = std::llround(600'000 / 0.7);
  for (int start = 0; start < 2; ++start) {
    countedInStart(400);
    ASSERT_TRUE(playedAtUs);
    ASSERT_EQ(clicksDueUs.size(), 4);
    const qint64 soundUs = *playedAtUs + soundAfterPlayUs + 7'000;
    for (int k = 0; k < 4; ++k) {
      EXPECT_NEAR(double(clicksDueUs[k]), double(soundUs - (4 - k) * beatUs), 1000.0)
          << "start " << start << ", click " << k + 5;
    }
    // Timed as at normal speed: the player's shift is not taken for a longer delay.
    EXPECT_NEAR(double(beats->startLatency().count()), double(soundAfterPlayUs), 1000.0) << "start " << start;
  }
}

INSTANTIATE_TEST_SUITE_P(Starts, StartWithoutCountIn, ::testing::Values(0, 30, 100, 400),
                         [](const auto& info) { return std::to_string(info.param) + "_ms_before_the_beat"; });

}  // namespace
}  // namespace vantelo::test
