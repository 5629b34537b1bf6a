// The hooks a part gets from the workspace, driven through a probe part added to a real
// controller (fake players, no widget): keys, recording, holding the loop, followers, the
// progress write, and the tick / stop / leave notifications.

#include "features/practice/presentation/controller/practice_state.h"
#include "features/practice/presentation/controller/practice_workspace.h"
#include "practice_screen_fixture.h"
#include "support/test_support.h"

using namespace vantelo;
using namespace vantelo::test;
using std::chrono::milliseconds;

namespace {

// A part whose answers the test sets and which counts what it was told.
class ProbePart : public PracticePart {
 public:
  using PracticePart::PracticePart;

  void primaryTicked() override { ++ticks; }
  void playbackInterrupted() override { ++interruptions; }
  void stopActivities() override { ++stops; }
  // Notes the name before answering, so `keys` also lists those the probe turned down; the return
  // value decides whether dispatchPracticeKey reports the key as consumed.
  bool handleKey(const QString& name) override {
    keys << name;
    return usedKeys.contains(name);
  }
  bool holdsLoop() const override { return holding; }
  bool recordingActive() const override { return recording; }
  // Offers a ghost only once a test has set one. The mapping puts it half a second ahead, so 3000
  // ms on the primary becomes 3500 ms, and the reference speed divides its rate: 0.8 / 0.5 = 1.6.
  void addFollowers(PracticeFollowers& followers) const override {
    if (!ghost) return;
    followers.ghost = ghost;
    followers.ghostPosition = [](std::chrono::microseconds p) -> std::optional<std::chrono::microseconds> {
      return p + std::chrono::milliseconds(500);
    };
    followers.ghostReferenceSpeed = 0.5;
  }
  // An unset path leaves the change untouched, so by default the probe adds nothing to a progress
  // write.
  void addProgress(DancePackChange& change) const override {
    if (followPath) change.lastFollowRecordingPath = followPath;
  }

  int ticks = 0;
  int interruptions = 0;
  int stops = 0;
  QStringList keys;
  QStringList usedKeys;
  bool holding = false;
  bool recording = false;
  MediaPlayerController* ghost = nullptr;
  std::optional<QString> followPath;
};

class PartHooks : public PracticeScreenTest {
 protected:
  // The part is built on the controller, so open() has to come first. The plain pointer is taken
  // before the move, since `part` is null afterwards, and it is good only while the controller
  // keeps the part.
  void openWithProbe() {
    open();
    auto part = std::make_unique<ProbePart>(*c);
    probe = part.get();
    c->addPart(std::move(part));
  }
  ProbePart* probe = nullptr;
};

TEST_F(PartHooks, KeysOtherThanSpaceGoToThePartsAndOnlyAUsedKeyIsConsumed) {
  openWithProbe();
  // Comma and period are the beats part's (made before the probe): the probe sees other names.
  probe->usedKeys = {QStringLiteral("f1")};
  EXPECT_TRUE(c->dispatchPracticeKey(QStringLiteral("f1")));
  EXPECT_FALSE(c->dispatchPracticeKey(QStringLiteral("f2")));
  EXPECT_TRUE(c->dispatchPracticeKey(QStringLiteral("comma")));
  EXPECT_TRUE(c->dispatchPracticeKey(QStringLiteral("space")));
  EXPECT_EQ(probe->keys, (QStringList{"f1", "f2"})) << "space is the transport's own, comma the beats part's";
  // Playback need not have started when the key is reported as consumed, so it is waited for.
  waitFor([&] { return primary->playing; });
}

TEST_F(PartHooks, ARecordingPartKeepsTheTransportAndTheMarksStill) {
  openWithProbe();
  probe->recording = true;
  primary->positionValue = milliseconds(4'000);
  test::await(c->togglePlay());
  test::await(c->markA());
  EXPECT_TRUE(c->dispatchPracticeKey(QStringLiteral("space"))) << "keys are consumed while recording";
  // Gives a play started by the key time to show up; checked at once, the next line could pass too
  // early.
  settle();
  EXPECT_FALSE(primary->playing);
  EXPECT_FALSE(c->session().startMs.has_value());
  c->flash(QStringLiteral("刷新"));  // publishes the state again
  EXPECT_TRUE(c->state().recordingActive);
  EXPECT_FALSE(c->state().speed.enabled);
}

TEST_F(PartHooks, APartHoldingTheLoopKeepsThePlayerPastB) {
  // The slot goes into the pack before the screen opens, so that the loop from 2000 to 4000 ms is
  // there when the pack is loaded.
  pack.slots = {PracticeSlot{}};
  pack.slots[0].id = QStringLiteral("slot_1");
  pack.slots[0].aMs = 2'000;
  pack.slots[0].bMs = 4'000;
  openWithProbe();
  test::await(c->togglePlay());
  probe->holding = true;
  primary->playTo(4'000);
  settle();
  EXPECT_FALSE(c->loopReturning());
  EXPECT_EQ(primary->positionValue, milliseconds(4'000));
  probe->holding = false;
  // With the hold gone, the next tick past B, at 4030 ms, sends the player back to A at 2000 ms;
  // nothing has to restart the loop.
  primary->playTo(4'030);
  waitFor([&] { return !c->loopReturning() && primary->positionValue == milliseconds(2'000); });
  EXPECT_GE(probe->ticks, 2);
}

TEST_F(PartHooks, AFollowerOfAPartStartsAtItsMappedPlaceAndTakesItsOwnRate) {
  openWithProbe();
  FakeMediaPlayer ghost(QStringLiteral("ghost"), log);
  ghost.initialized = true;
  ghost.durationValue = milliseconds(durationMs);
  probe->ghost = &ghost;
  primary->positionValue = milliseconds(3'000);
  test::await(c->togglePlay());
  EXPECT_TRUE(primary->playing);
  EXPECT_TRUE(ghost.playing);
  EXPECT_EQ(ghost.positionValue, milliseconds(3'500));
  test::await(c->setSpeed(0.8));
  EXPECT_NEAR(ghost.speedValue, 1.6, 1e-9) << "a take recorded at half speed plays twice as fast";
  test::await(c->pausePlayers());
  EXPECT_FALSE(ghost.playing);
  EXPECT_GE(probe->interruptions, 1);
  probe->ghost = nullptr;  // the ghost goes before the controller
}

TEST_F(PartHooks, TheProgressWriteCarriesThePartsFields) {
  openWithProbe();
  probe->followPath = QStringLiteral("/takes/take_1.mp4");
  primary->positionValue = milliseconds(6'000);
  // One write has to hold both the controller's own position and the part's path.
  test::await(c->persistProgress(true));
  const DancePack written = store.packs.value(pack.id);
  EXPECT_EQ(written.lastFollowRecordingPath, QStringLiteral("/takes/take_1.mp4"));
  EXPECT_EQ(written.lastPositionMs, 6'000);
}

TEST_F(PartHooks, LeavingAndLosingTheForegroundStopThePartsActivities) {
  openWithProbe();
  // The counter adds up over the test: hiding gives 1 and leaving raises it to 2, although the
  // activities were already told to stop. A part's stopActivities therefore has to bear repeated
  // calls.
  c->didChangeAppLifecycleState(Qt::ApplicationHidden);
  EXPECT_EQ(probe->stops, 1);
  test::await(c->leavePractice());
  EXPECT_EQ(probe->stops, 2);
}

TEST_F(PracticeScreenTest, FollowerPlayersComeFromTheComparisonFactory) {
  int made = 0;
  open();
  // Without a comparison factory there is none.
  EXPECT_EQ(c->makeFollowerPlayer(), nullptr);
  PracticeScreenConfig config;
  config.packId = pack.id;
  config.comparePlayerFactory = [&made]() -> std::unique_ptr<MediaPlayerController> {
    ++made;
    return std::make_unique<FakeMediaPlayer>(QStringLiteral("secondary"));
  };
  // The factory is part of the config given at construction, so a second controller is needed.
  // `made` ending at 1 shows that the constructor itself makes no follower.
  PracticeController other(config, services(), clock);
  EXPECT_NE(other.makeFollowerPlayer(), nullptr);
  EXPECT_EQ(made, 1);
}

}  // namespace
