// The rate nudge inside a real controller (fake players, a hand-moved clock), for both followers:
// the second video of a comparison and the ghost. A follower that plays steadily 40 ms behind
// (under the seek correction's 120 ms) is given a slightly higher rate, not a seek, and its base
// rate again once it is back in step; a pause and start take a nudge back.

#include <QFile>

#include "features/practice/presentation/controller/practice_compare.h"
#include "features/practice/presentation/controller/practice_ghost.h"
#include "practice_screen_fixture.h"
#include "support/test_support.h"

using namespace vantelo;
using namespace vantelo::test;
using std::chrono::milliseconds;

namespace {

enum class Which { compare, ghost };

class FollowerNudge : public PracticeScreenTest, public ::testing::WithParamInterface<Which> {
 protected:
  void SetUp() override {
    PracticeScreenTest::SetUp();
    pack.muted = false;
    durationMs = 60'000;
    secondPath = dir.filePath(QStringLiteral("second.mp4"));
    QFile file(secondPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("a second video, or the last follow recording");
    file.close();
    comparePlayerFactory = [this]() -> std::unique_ptr<MediaPlayerController> {
      auto player = std::make_unique<FakeMediaPlayer>(QStringLiteral("follower"), log);
      player->durationValue = milliseconds(60'000);
      return player;
    };
  }

  // Opens the workspace with the follower shown (the second track in comparison, or the ghost
  // of the last recording, mapped 1:1) and both playing from 5 s.
  void startBoth() {
    if (GetParam() == Which::compare) {
      pack = pack.copyWith({.compareVideoPath = secondPath});
    } else {
      pack.lastFollowRecordingPath = secondPath;
    }
    open();
    if (GetParam() == Which::compare) {
      test::await(c->comparePart()->setMode(PracticeMode::compare));
      ASSERT_EQ(c->mode(), PracticeMode::compare);
    } else {
      test::await(c->ghostPart()->toggleGhost());
      ASSERT_TRUE(c->ghostPart()->ghostOn());
    }
    primary->positionValue = milliseconds(5'000);
    test::await(c->togglePlay());
    ASSERT_TRUE(primary->playing);
    ASSERT_TRUE(follower()->playing);
    at = 5'000;
  }
  FakeMediaPlayer* follower() const {
    MediaPlayerController* player = GetParam() == Which::compare ? c->comparePart()->secondary()
                                                                 : c->ghostPart()->ghost();
    return static_cast<FakeMediaPlayer*>(player);
  }
  // Both play on for `ms`, a frame every 30 ms, the follower's `lagMs` behind the place the
  // mapping asks for at every moment.
  void playFor(qint64 ms, qint64 lagMs) {
    for (qint64 t = 0; t < ms; t += 30) {
      clock.advance(milliseconds(30));
      at += 30;
      follower()->positionValue = milliseconds(at - lagMs);
      primary->playTo(at);
      follower()->tick();
    }
    settle();
  }
  bool followerSeeked() const {
    for (const QString& call : log->of(QStringLiteral("follower")))
      if (call.startsWith(QStringLiteral("seek"))) return true;
    return false;
  }

  QString secondPath;
  qint64 at = 0;
};

TEST_P(FollowerNudge, ASteadyLagUnderTheSeekLimitIsTakenAwayByTheRateAndTheRateComesBack) {
  startBoth();
  log->clear();
  playFor(1'000, 40);
  EXPECT_GT(follower()->speedValue, 1.0) << "a follower 40 ms behind plays a little faster";
  EXPECT_LE(follower()->speedValue, 1.0 + kNudgeMaxShare);
  EXPECT_FALSE(followerSeeked()) << "no seek under 120 ms";
  // Back in step: its own rate again, exactly.
  playFor(2'000, 0);
  EXPECT_EQ(follower()->speedValue, 1.0);
  EXPECT_FALSE(followerSeeked());
}

TEST_P(FollowerNudge, AFollowerAheadPlaysALittleSlower) {
  startBoth();
  playFor(1'000, -30);
  EXPECT_LT(follower()->speedValue, 1.0);
  EXPECT_GE(follower()->speedValue, 1.0 - kNudgeMaxShare);
}

TEST_P(FollowerNudge, APauseAndStartTakeANudgeBack) {
  startBoth();
  playFor(1'000, 40);
  ASSERT_GT(follower()->speedValue, 1.0);
  test::await(c->togglePlay());
  ASSERT_FALSE(primary->playing);
  test::await(c->togglePlay());
  ASSERT_TRUE(primary->playing);
  // The start put both in step; the first ticks take the leftover nudge back.
  playFor(100, 0);
  EXPECT_EQ(follower()->speedValue, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Followers, FollowerNudge, ::testing::Values(Which::compare, Which::ghost),
                         [](const ::testing::TestParamInfo<Which>& info) {
                           return std::string(info.param == Which::compare ? "Compare" : "Ghost");
                         });

}  // namespace
