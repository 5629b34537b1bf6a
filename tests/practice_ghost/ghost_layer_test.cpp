// The ghost overlay on the practice screen (offscreen, fake players, a real take repository in
// the test's own folder, a hand-moved clock): the reference player draws the ghost in solo and
// follow mode and not in comparison mode, where the ghost's player decodes no frames but still
// starts and stops; the corner label; the beats strip switch; the offset bar, which stays the
// same widget while it is dragged; and the empty comparison side's way to the take history.

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>

#include "features/practice/presentation/controller/practice_ghost.h"
#include "features/practice/presentation/controller/practice_state.h"
#include "features/practice/presentation/screens/practice_intents.h"
#include "features/practice/presentation/screens/practice_layout_view.h"
#include "features/practice/presentation/screens/practice_stage.h"
#include "features/practice/presentation/widgets/beats_strip.h"
#include "features/practice/presentation/widgets/compare_stage_side.h"
#include "features/practice/presentation/widgets/ghost_offset_bar.h"
#include "features/practice/presentation/widgets/ghost_overlay.h"
#include "features/recording/data/local_take_repository.h"
#include "media_fixtures.h"
#include "practice_screen_fixture.h"
#include "support/test_support.h"

using namespace vantelo;
using namespace vantelo::test;
using std::chrono::milliseconds;

namespace {

class GhostLayerTest : public PracticeScreenTest {
 protected:
  void SetUp() override {
    PracticeScreenTest::SetUp();
    withScreen = true;
    durationMs = 60'000;
    LocalTakeRepository::Options options;
    options.root = dir.filePath(QStringLiteral("library"));
    takes = std::make_unique<LocalTakeRepository>(options);
    comparePlayerFactory = [this]() -> std::unique_ptr<MediaPlayerController> {
      auto player = std::make_unique<FakeMediaPlayer>(QStringLiteral("follower"), log);
      player->durationValue = milliseconds(30'000);
      return player;
    };
    configureServices = [this](PracticeServices& s) { s.takeRepository = takes.get(); };
  }

  // Opens the screen with a stored take as the last follow recording, and the ghost on.
  void openWithGhost(double speed = 1.0) {
    open();
    const QString camera = dir.filePath(QStringLiteral("camera.mp4"));
    ASSERT_TRUE(QFile::copy(mediaFixtures().steps, camera));
    const PracticeTake take(PracticeTakeFields{.id = QStringLiteral("take_1"),
                                               .packId = pack.id,
                                               .videoPath = camera,
                                               .referencePath = videoPath,
                                               .createdAt = DateTime::now(),
                                               .referenceStartMs = 0,
                                               .referenceEndMs = 40'000,
                                               .referenceSpeed = speed,
                                               .selfieMirrored = true});
    test::await(takes->save(take));
    c->replacePack(c->pack()->copyWith({.lastFollowRecordingPath = camera}));
    test::await(c->ghostPart()->toggleGhost());
    ASSERT_TRUE(c->ghostPart()->ghostOn());
    settle();
  }
  FakeMediaPlayer* ghost() const { return static_cast<FakeMediaPlayer*>(c->ghostPart()->ghost()); }
  PracticeLayoutView* view() const { return screen->layoutView(); }
  QLabel* label() const { return view()->stage()->ghostOverlay()->label(); }
  void chooseMode(PracticeMode mode) {
    test::await(c->chooseMode(mode));
    settle();
  }

  std::unique_ptr<LocalTakeRepository> takes;
};

TEST_F(GhostLayerTest, InSoloTheReferenceDrawsTheGhostWashedOrangeAt58PercentWithItsLabel) {
  openWithGhost(0.7);
  EXPECT_EQ(primary->overlay.data(), ghost());
  EXPECT_DOUBLE_EQ(primary->overlayStyle.opacity, 0.58);
  EXPECT_EQ(primary->overlayStyle.tint.rgba(), 0x22FF6B00u);
  EXPECT_TRUE(ghost()->videoEnabled());
  EXPECT_TRUE(c->state().ghost.drawn);
  ASSERT_TRUE(label()->isVisible());
  EXPECT_EQ(label()->text(), QStringLiteral("实验叠影 · 0.7×"));
  EXPECT_EQ(label()->pos(), QPoint(12, 12));
}

TEST_F(GhostLayerTest, InComparisonTheGhostIsNotDrawnDecodesNothingAndStillStartsAndStops) {
  openWithGhost();
  chooseMode(PracticeMode::compare);
  ASSERT_EQ(c->mode(), PracticeMode::compare);
  EXPECT_FALSE(c->state().ghost.drawn);
  EXPECT_EQ(primary->overlay.data(), nullptr);
  EXPECT_FALSE(ghost()->videoEnabled());
  EXPECT_FALSE(label()->isVisible());
  test::await(c->clearAb());
  test::await(c->togglePlay());
  advance(2'000);
  EXPECT_TRUE(primary->playing);
  EXPECT_TRUE(ghost()->playing);
  test::await(c->togglePlay());
  EXPECT_FALSE(ghost()->playing);

  // Back in solo it is drawn and decodes again.
  chooseMode(PracticeMode::solo);
  EXPECT_EQ(primary->overlay.data(), ghost());
  EXPECT_TRUE(ghost()->videoEnabled());
  EXPECT_TRUE(label()->isVisible());
}

TEST_F(GhostLayerTest, SwitchingTheGhostOffTakesTheOverlayAway) {
  openWithGhost();
  test::await(c->ghostPart()->toggleGhost());
  settle();
  EXPECT_FALSE(c->ghostPart()->ghostOn());
  EXPECT_EQ(primary->overlay.data(), nullptr);
  EXPECT_FALSE(label()->isVisible());
}

TEST_F(GhostLayerTest, TheBeatsStripSwitchNamesTheStateAndAsksForTheToggle) {
  open();
  BeatsStrip* strip = view()->beatsStrip();
  ASSERT_NE(strip, nullptr);
  ASSERT_NE(strip->ghostButton(), nullptr);
  EXPECT_EQ(strip->ghostButton()->text(), QStringLiteral("实验·叠影"));
  QSignalSpy toggled(screen->findChild<PracticeIntents*>(), &PracticeIntents::ghostToggled);
  strip->ghostButton()->click();
  EXPECT_EQ(toggled.count(), 1);
  // Without a recording it stays off and says why.
  settle();
  EXPECT_FALSE(c->ghostPart()->ghostOn());
  EXPECT_EQ(view()->beatsStrip()->ghostButton()->text(), QStringLiteral("实验·叠影"));
  EXPECT_EQ(view()->ghostOffsetBar(), nullptr);
}

TEST_F(GhostLayerTest, WithTheGhostOnTheSwitchReadsOnAndTheOffsetBarIsShown) {
  openWithGhost();
  ASSERT_NE(view()->beatsStrip(), nullptr);
  EXPECT_EQ(view()->beatsStrip()->ghostButton()->text(), QStringLiteral("实验叠影 ON"));
  ASSERT_NE(view()->ghostOffsetBar(), nullptr);
  EXPECT_EQ(view()->ghostOffsetBar()->valueText()->text(), QStringLiteral("+0.00s"));
}

// A change of the offset used to rebuild the whole control area, so the slider being dragged was
// replaced under the pointer after every step.
TEST_F(GhostLayerTest, DraggingTheOffsetKeepsTheSameSliderAndMovesTheGhost) {
  openWithGhost();
  test::await(c->seekReference(20'000));
  QPointer<GhostOffsetBar> bar = view()->ghostOffsetBar();
  ASSERT_TRUE(bar);
  QPointer<QSlider> slider = bar->slider();
  slider->setSliderDown(true);
  slider->setValue(3);  // +0.3 s
  settle();
  slider->setValue(-5);  // −0.5 s
  settle();
  ASSERT_TRUE(slider) << "the slider was rebuilt during the drag";
  EXPECT_EQ(view()->ghostOffsetBar(), bar.data());
  EXPECT_DOUBLE_EQ(c->ghostPart()->ghostOffsetSec(), -0.5);
  EXPECT_EQ(ghost()->positionValue, milliseconds(19'500));
  EXPECT_EQ(bar->valueText()->text(), QStringLiteral("-0.50s"));
  slider->setSliderDown(false);
}

TEST_F(GhostLayerTest, TheEmptyComparisonSideOffersTheTakeHistory) {
  open();
  chooseMode(PracticeMode::compare);
  auto* side = view()->stage()->findChild<CompareStageSide*>();
  ASSERT_NE(side, nullptr);
  ASSERT_TRUE(side->placeholder()->isVisible());
  ASSERT_NE(side->historyButton(), nullptr);
  EXPECT_EQ(side->historyButton()->text(), QStringLiteral("从录像历史选择"));
  QSignalSpy history(screen->findChild<PracticeIntents*>(), &PracticeIntents::takeHistoryPressed);
  side->historyButton()->click();
  EXPECT_EQ(history.count(), 1);
}

}  // namespace
