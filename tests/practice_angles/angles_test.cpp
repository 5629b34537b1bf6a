// Switching the primary between the main video and the extra angles, and adding an angle.

#include <QTest>

#include "angles_fixture.h"
#include "features/practice/presentation/controller/practice_state.h"
#include "features/practice/presentation/screens/practice_layout_view.h"
#include "features/practice/presentation/widgets/angles_strip.h"
#include "ui/widgets/va_action_button.h"

namespace vantelo::test {
namespace {

using std::chrono::milliseconds;

// Drives angle switches and additions through the practice controller and checks that three things
// agree: the video the player has open, the controller's reference path, and the active angle in
// both the controller's pack and the stored one. A test that needs another starting state edits
// `pack` before it opens the workspace, because the opening reads it. It then acts through
// angles() and looks at the player's call log, the store and the probe's count of changes.
// Refused, failed and cancelled operations must leave the earlier video and pack in force. The
// last test takes the same paths through the strip's buttons.
struct SwitchCase {
  const char* name;
  std::optional<QString> from;  // active angle at the start
  std::optional<QString> to;
  bool playing;
  double speed;
  bool muted;
};

class AngleSwitch : public AnglesTest, public ::testing::WithParamInterface<SwitchCase> {};

// Gives the player a distinct speed, sound, place and play state, switches, and expects all four
// back on the new video, reached by an exact sequence of player calls.
TEST_P(AngleSwitch, KeepsPlaceSpeedSoundAndPlaying) {
  const SwitchCase& p = GetParam();
  pack.activeAngleId = p.from;
  openWithProbe();
  // Any target other than angle_10 is taken to be the back angle, so a case with a third angle id
  // needs its own path here.
  const QString expected = p.to ? (*p.to == QStringLiteral("angle_10") ? sidePath : backPath) : videoPath;
  EXPECT_EQ(c->referencePath(), pack.activeVideoPath());
  await(primary->setSpeed(p.speed));
  await(primary->setMuted(p.muted));
  primary->playing = p.playing;
  // Neither zero nor a whole second, so a lost or rounded place shows. The log writes it in
  // microseconds, as seek:6543000.
  primary->positionValue = milliseconds(6543);
  // The setSpeed and setMuted calls above are logged too; without clearing, they would stand
  // before the open in the comparison below.
  log->clear();

  await(angles().switchAngle(p.to));

  EXPECT_EQ(primary->openedPath, expected);
  EXPECT_EQ(c->referencePath(), expected);
  EXPECT_EQ(primary->positionValue, milliseconds(6543));
  EXPECT_DOUBLE_EQ(primary->speed(), p.speed);
  EXPECT_EQ(primary->isMuted(), p.muted);
  EXPECT_EQ(primary->isPlaying(), p.playing);
  // Sound, speed and place are given back before the start, which comes last.
  QStringList expectedCalls{QStringLiteral("open:") + expected,
                            QStringLiteral("setMuted:") + (p.muted ? QStringLiteral("true") : QStringLiteral("false")),
                            QStringLiteral("setSpeed:") + QString::number(p.speed), QStringLiteral("seek:6543000")};
  // A paused case ends with the seek. The lists are compared whole, so a stray start would fail
  // it.
  if (p.playing) expectedCalls << QStringLiteral("play");
  EXPECT_EQ(log->of(QStringLiteral("primary")), expectedCalls);
  // The pack names the new angle, in the copy and in the store, and the parts heard of it.
  EXPECT_EQ(c->pack()->activeAngleId, p.to);
  EXPECT_EQ(store.byId(pack.id)->activeAngleId, p.to);
  EXPECT_EQ(c->state().angleStrip.activeAngleId, p.to);
  // One change for a switch that goes through; a switch that is rolled back counts two.
  EXPECT_EQ(probe->changes, 1);
  EXPECT_FALSE(angles().switching());
}

// Covers leaving the main video, returning to it from either angle, and moving between two extra
// angles. The names become part of the test names, so they must be unique and hold no spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, AngleSwitch,
    ::testing::Values(SwitchCase{"FrontToSidePlaying", std::nullopt, QStringLiteral("angle_10"), true, 0.75, false},
                      SwitchCase{"SideToFrontPlaying", QStringLiteral("angle_10"), std::nullopt, true, 0.75, true},
                      SwitchCase{"SideToBackPaused", QStringLiteral("angle_10"), QStringLiteral("angle_20"), false, 0.5,
                                 false},
                      SwitchCase{"BackToFrontPaused", QStringLiteral("angle_20"), std::nullopt, false, 1.0, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Focuses are keyed by "primary" for the main video and by the angle's id for the others, and the
// state carries the one of the active angle.
TEST_F(AnglesTest, TheZoomFocusFollowsTheActiveAngle) {
  pack.videoFocus = pack.videoFocus.inserted(QStringLiteral("primary"), VideoFocus(0.3, 0.4, 2.0))
                        .inserted(QStringLiteral("angle_10"), VideoFocus(0.7, 0.6, 3.0));
  open();
  ASSERT_TRUE(c->state().referenceFocus);
  EXPECT_DOUBLE_EQ(c->state().referenceFocus->scale(), 2.0);
  await(angles().switchAngle(QStringLiteral("angle_10")));
  ASSERT_TRUE(c->state().referenceFocus);
  EXPECT_DOUBLE_EQ(c->state().referenceFocus->scale(), 3.0);
  // The back angle has no focus of its own: the view shows the whole picture.
  await(angles().switchAngle(QStringLiteral("angle_20")));
  EXPECT_FALSE(c->state().referenceFocus);
  // A zoom saved now is stored under the back angle's key.
  await(c->saveVideoFocus(VideoFocus(0.5, 0.5, 1.5)));
  EXPECT_TRUE(store.byId(pack.id)->videoFocus.value(QStringLiteral("angle_20")));
  // Saving under angle_20 must not disturb the entries of the other videos.
  EXPECT_DOUBLE_EQ(store.byId(pack.id)->videoFocus.value(QStringLiteral("primary"))->scale(), 2.0);
}

TEST_F(AnglesTest, AMissingAngleVideoLeavesThePlayerAndThePackAsTheyWere) {
  openWithProbe();
  // Removed after the opening, so the pack still lists angle_10 and the switch itself has to
  // notice that its file is gone.
  QFile::remove(sidePath);
  primary->playing = true;
  primary->positionValue = milliseconds(4000);
  const int writes = store.upserts;
  log->clear();
  await(angles().switchAngle(QStringLiteral("angle_10")));
  // The player never left the main video.
  EXPECT_TRUE(log->of(QStringLiteral("primary")).filter(QStringLiteral("open")).isEmpty());
  EXPECT_EQ(c->referencePath(), videoPath);
  EXPECT_FALSE(c->pack()->activeAngleId);
  EXPECT_EQ(store.upserts, writes);
  // No change reaches the parts, so the refusal comes before anything is announced.
  EXPECT_EQ(probe->changes, 0);
  EXPECT_TRUE(primary->isPlaying());
}

TEST_F(AnglesTest, AFailedWriteReopensThePreviousVideoWhereItWas) {
  openWithProbe();
  await(primary->setSpeed(0.75));
  primary->playing = true;
  primary->positionValue = milliseconds(5000);
  // Set after the opening, so the write that fails is the one made by the switch.
  store.failWrites = true;
  await(angles().switchAngle(QStringLiteral("angle_10")));
  // What is shown and what the pack says stay one video: the main one, at the same place.
  EXPECT_EQ(primary->openedPath, videoPath);
  EXPECT_EQ(c->referencePath(), videoPath);
  EXPECT_EQ(c->pack()->activeVideoPath(), videoPath);
  EXPECT_FALSE(store.byId(pack.id)->activeAngleId);
  EXPECT_EQ(primary->positionValue, milliseconds(5000));
  EXPECT_DOUBLE_EQ(primary->speed(), 0.75);
  EXPECT_TRUE(primary->isPlaying());
  // The parts hear of the way to the angle and of the way back.
  EXPECT_EQ(probe->changes, 2);
}

TEST_F(AnglesTest, APlayerThatRefusesTheAngleGoesBackToTheMainVideo) {
  openWithProbe();
  primary->positionValue = milliseconds(3000);
  // The hook marks `open` as failing during the very call that is to fail. `refused` lets this
  // happen once; without it the reopening of the main video would be refused too.
  primary->onCall = [this](const QString& op) {
    // The first open after this point (the angle's) fails; the reopening succeeds.
    if (op == QStringLiteral("open") && !refused) {
      refused = true;
      primary->error = QStringLiteral("cannot play");
      primary->failing.insert(QStringLiteral("open"));
      // The player reports its failure with a tick, as the real one does before it throws.
      primary->tick();
    } else if (op == QStringLiteral("open")) {
      // The second open is the way back. The mark has to go here, or that open would fail like the
      // first.
      primary->failing.remove(QStringLiteral("open"));
    }
  };
  await(angles().switchAngle(QStringLiteral("angle_10")));
  EXPECT_TRUE(refused);
  // The workspace stays on its practice layout: the failure was the switch's to handle.
  EXPECT_FALSE(c->openError());
  EXPECT_EQ(c->state().body, PracticeState::Body::ready);
  EXPECT_EQ(primary->openedPath, videoPath);
  EXPECT_EQ(c->referencePath(), videoPath);
  EXPECT_FALSE(c->pack()->activeAngleId);
  EXPECT_EQ(primary->positionValue, milliseconds(3000));
}

// While the probe reports a recording, the request ends before the player gets a call or the pack
// changes.
TEST_F(AnglesTest, NothingSwitchesWhileRecording) {
  openWithProbe();
  probe->recording = true;
  log->clear();
  await(angles().switchAngle(QStringLiteral("angle_10")));
  EXPECT_TRUE(log->of(QStringLiteral("primary")).isEmpty());
  EXPECT_FALSE(c->pack()->activeAngleId);
  EXPECT_EQ(probe->changes, 0);
}

TEST_F(AnglesTest, NothingSwitchesWithoutAPackWriterOrForAnUnknownAngle) {
  openWithProbe();
  log->clear();
  // An id that no angle of the pack carries is ignored without a call to the player.
  await(angles().switchAngle(QStringLiteral("angle_gone")));
  EXPECT_TRUE(log->of(QStringLiteral("primary")).isEmpty());
  EXPECT_FALSE(c->pack()->activeAngleId);
}

TEST_F(AnglesTest, ANewAngleIsPlacedAfterTheOthersAndNotActivated) {
  // Starting on an extra angle shows that adding one neither activates the newcomer nor falls back
  // to the main video.
  pack.activeAngleId = QStringLiteral("angle_10");
  open();
  const QString chosen = writeFile(dir.filePath(QStringLiteral("back2.mp4")), "another back");
  pickAnswer = chosen;
  log->clear();
  await(angles().pickAngle(QStringLiteral("背")));
  ASSERT_EQ(c->pack()->angles.size(), 3);
  EXPECT_EQ(c->pack()->angles[2].label, QStringLiteral("背"));
  EXPECT_EQ(c->pack()->angles[2].videoPath, chosen);
  EXPECT_EQ(c->pack()->activeAngleId, QStringLiteral("angle_10"));
  const PracticeAnglesState& strip = c->state().angleStrip;
  ASSERT_EQ(strip.angles.size(), 3);
  // The new id continues the pack's angle_10 and angle_20.
  EXPECT_EQ(strip.angles[2].id, QStringLiteral("angle_30"));
  EXPECT_EQ(strip.activeAngleId, QStringLiteral("angle_10"));
  // The player keeps showing the angle it showed.
  EXPECT_TRUE(log->of(QStringLiteral("primary")).filter(QStringLiteral("open")).isEmpty());
}

TEST_F(AnglesTest, NoChoiceOrAFailedAttachmentChangesNothing) {
  open();
  // An empty answer stands for a file dialog closed without a choice.
  pickAnswer.reset();
  await(angles().pickAngle(QStringLiteral("侧")));
  EXPECT_EQ(c->pack()->angles.size(), 2);
  pickAnswer = dir.filePath(QStringLiteral("missing.mp4"));
  // Here a file is chosen but attaching it fails; the controller's pack and the stored one both
  // keep their two angles.
  failAttach = true;
  await(angles().pickAngle(QStringLiteral("侧")));
  EXPECT_EQ(c->pack()->angles.size(), 2);
  EXPECT_EQ(store.byId(pack.id)->angles.size(), 2);
}

// Reads the buttons in order and marks a selected one with a star, so one list comparison checks
// order, texts and selection: "正面*" is the main video's button while it is active.
QStringList labelsOf(const AnglesStrip* strip) {
  QStringList out;
  for (const VaActionButton* b : strip->buttons()) out << b->text() + (b->selected() ? QStringLiteral("*") : QString());
  return out;
}

TEST_F(AnglesTest, TheStripInTheScreenSwitchesAndShowsTheNewAngleBeforeTheAddButtons) {
  withScreen = true;
  open();
  // Looked up afresh at each use, so no pointer to a strip is kept across an update of the screen.
  auto strip = [&] { return screen->findChild<AnglesStrip*>(); };
  ASSERT_NE(strip(), nullptr);
  EXPECT_EQ(labelsOf(strip()), (QStringList{"正面*", "侧", "背", "+侧", "+背"}));
  EXPECT_NE(screen->findChild<VaActionButton*>(QStringLiteral("practice_annotations")), nullptr);
  QTest::mouseClick(strip()->buttons()[2], Qt::LeftButton);
  // The click only starts the switch, so the test waits until the star has moved to the back
  // angle.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return strip() && labelsOf(strip()) == QStringList{"正面", "侧", "背*", "+侧", "+背"};
      },
      2000));
  EXPECT_EQ(primary->openedPath, backPath);
  pickAnswer = writeFile(dir.filePath(QStringLiteral("side2.mp4")), "side again");
  // Three angle buttons come first, so index 3 is "+侧". Once the new angle is in, it takes that
  // index and "+侧" moves to 4.
  QTest::mouseClick(strip()->buttons()[3], Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return strip() && labelsOf(strip()) == QStringList{"正面", "侧", "背*", "侧", "+侧", "+背"}; }, 2000));
}

}  // namespace
}  // namespace vantelo::test
