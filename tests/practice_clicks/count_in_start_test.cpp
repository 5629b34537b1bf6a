// The count-in against the player's start: playback is asked to start on the beat after "8",
// but a real player's sound of the first frame reaches the speaker a while later. The fake
// primary here sounds 30 ms after it is told to play (its heard position runs from the start
// position from then on); once a counted-in start has been timed, the next count-in's clicks
// sound 30 ms later, so that "8" lies one beat before the music.
#include <QVariantList>
#include <QVariantMap>

#include "core/async/run_detached.h"
#include "core/logging.h"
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
      if (method == QLatin1String("schedule")) {
        for (const QVariant& e : args.toMap().value(QStringLiteral("events")).toList()) {
          // When each click is due on the clock.
          clicksDueUs << clock.steadyMicros() +
                             std::llround(e.toMap().value(QStringLiteral("delayMs")).toDouble() * 1000);
        }
      }
      return answerNull();
    });
    configurePrimary = [this](FakePrimaryPlayer& player) {
      player.onCall = [this, &player](const QString& op) {
        if (op == QLatin1String("play")) playedAtUs = clock.steadyMicros();
        if (op == QLatin1String("sampleHeardPosition") && playedAtUs) {
          const qint64 sounding = std::max<qint64>(0, clock.steadyMicros() - *playedAtUs - kSoundAfterPlayUs);
          player.heardPositionValue = std::chrono::microseconds(startMs * 1000 +
                                                                std::llround(double(sounding) * player.speedValue));
        }
      };
    };
  }

  // A start from `startMs`, counted in, played for `playMs` with ticks every 50 ms, paused.
  void countedInStart(int playMs) {
    clicksDueUs.clear();
    playedAtUs.reset();
    primary->positionValue = milliseconds(startMs);
    runDetached(c->togglePlay(), lcPractice, "test play");
    settle();
    for (int t = 0; t < 4 * 600 + 200 && !primary->playing; t += 50) advance(50);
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
  QList<qint64> clicksDueUs;
  std::optional<qint64> playedAtUs;
};

TEST_F(CountInStart, AfterAStartWasTimedTheCountInEndsOneBeatBeforeTheSound) {
  open();
  PracticeBeats* beats = c->beatsPart();
  ASSERT_TRUE(beats);
  EXPECT_EQ(beats->startLatency().count(), 0) << "nothing measured yet";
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

TEST_F(CountInStart, AStartPausedBeforeItsSoundWasTimedTeachesNothing) {
  open();
  PracticeBeats* beats = c->beatsPart();
  ASSERT_TRUE(beats);
  countedInStart(50);  // paused before the sound could be timed
  EXPECT_EQ(beats->startLatency().count(), 0);
}

}  // namespace
}  // namespace vantelo::test
