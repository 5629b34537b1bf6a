// When a click is planned: the beats part inside a real controller with a fake primary whose
// picture runs 40 ms ahead of its sound (its audio output holds 40 ms) and whose position answer
// takes 6 ms on the hand-moved clock. The click of the next beat must be handed over with the
// delay after which the player's sound of that beat reaches the speaker: measured from the heard
// position, at the playing speed, less the time since the position was true.
#include <QVariantList>
#include <QVariantMap>

#include "features/practice/presentation/controller/practice_beats.h"
#include "practice_screen_fixture.h"

namespace vantelo::test {
namespace {

using std::chrono::milliseconds;

QCoro::Task<QVariant> answerNull() { co_return QVariant(); }

struct TimingCase {
  const char* name;
  double speed;
  qint64 firstHeardMs;   // the sound's position at the first sample
  qint64 secondHeardMs;  // … and 50 ms later
  qint64 beatIndex;      // the next beat: count1 1000 ms + index × 500 ms (120 BPM)
};

constexpr qint64 kPictureAheadMs = 40;
constexpr int kAnswerMs = 6;

class CueTiming : public PracticeScreenTest, public ::testing::WithParamInterface<TimingCase> {
 protected:
  void SetUp() override {
    PracticeScreenTest::SetUp();
    pack.beats.bpm = 120.0;
    pack.beats.count1Ms = 1000;
    pack.beats.method = QStringLiteral("tap");
    channels.setHandler(QStringLiteral("vantelo/beat_cues"), [this](QString method, QVariant arguments) {
      if (method == QLatin1String("schedule")) {
        for (const QVariant& e : arguments.toMap().value(QStringLiteral("events")).toList()) {
          scheduled.push_back({e.toMap().value(QStringLiteral("index")).toLongLong(),
                               e.toMap().value(QStringLiteral("delayMs")).toDouble()});
        }
      }
      return answerNull();
    });
  }

  // The sound at `heardMs`, the picture ahead of it.
  void soundAt(qint64 heardMs) {
    primary->heardPositionValue = milliseconds(heardMs);
    primary->livePositionValue = milliseconds(heardMs + kPictureAheadMs);
    primary->positionValue = milliseconds(heardMs + kPictureAheadMs);
  }

  std::vector<std::pair<qint64, double>> scheduled;
};

TEST_P(CueTiming, AClickIsDueWhenThePlayersSoundOfItsBeatReachesTheSpeaker) {
  const TimingCase& t = GetParam();
  open();
  PracticeBeats* beats = c->beatsPart();
  ASSERT_TRUE(beats);
  primary->speedValue = t.speed;
  // Every position answer comes back 6 ms after the question.
  primary->onCall = [this](const QString& op) {
    if (op.startsWith(QLatin1String("sample"))) clock.advance(milliseconds(kAnswerMs));
  };
  soundAt(t.firstHeardMs);
  primary->playing = true;
  primary->tick();
  settle();
  beats->toggleBeatCues(true);
  settle();
  soundAt(t.secondHeardMs);
  advance(50);
  ASSERT_FALSE(scheduled.empty()) << "no click was planned";
  EXPECT_EQ(scheduled.front().first, t.beatIndex);
  const double beatMs = 1000 + double(t.beatIndex) * 500;
  // The sound was at secondHeardMs half the answer's time before the plan was made.
  const double expected = (beatMs - double(t.secondHeardMs)) / t.speed - kAnswerMs / 2.0;
  EXPECT_NEAR(scheduled.front().second, expected, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Speeds, CueTiming,
                         ::testing::Values(TimingCase{"FullSpeed", 1.0, 2250, 2300, 3},
                                           TimingCase{"ReducedSpeed", 0.7, 2365, 2400, 3},
                                           TimingCase{"FastSpeed", 1.5, 2325, 2400, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantelo::test
