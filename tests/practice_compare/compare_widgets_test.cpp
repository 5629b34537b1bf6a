// The mode tabs, the compare offset bar and the compare stage without a controller: what they
// draw from a hand-made PracticeState and which intent each control reports.

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>

#include "features/practice/presentation/controller/practice_state.h"
#include "features/practice/presentation/screens/practice_intents.h"
#include "features/practice/presentation/screens/practice_layout_view.h"
#include "features/practice/presentation/screens/practice_stage.h"
#include "features/practice/presentation/widgets/compare_offset_bar.h"
#include "features/practice/presentation/widgets/compare_stage_side.h"
#include "support/fake_media_player.h"
#include "ui/widgets/va_mode_tab.h"

using namespace vantelo;
using namespace vantelo::test;

namespace {

// The base state the tests copy and then change. It sets no second player, so a view built
// straight from it shows the placeholder on the right.
PracticeState compareState() {
  PracticeState s;
  s.body = PracticeState::Body::ready;
  s.hasPack = true;
  s.title = QStringLiteral("并排");
  s.durationMs = 20'000;
  s.session.mode = PracticeMode::compare;
  // The view draws one tab per entry in this order, which is why the tab test can index solo as 0
  // and compare as 1.
  s.compare.modes = {PracticeMode::solo, PracticeMode::compare};
  s.compare.rightLabel = QStringLiteral("第二路");
  // The clear button is expected to be enabled with this set.
  s.compare.canClear = true;
  return s;
}

class CompareViewTest : public ::testing::Test {
 protected:
  // Builds and shows the view. It has to be shown because isVisible() stays false for children of
  // a hidden window, and 1280 pixels puts it in the wide layout.
  void make(const PracticeState& state) {
    view = std::make_unique<PracticeLayoutView>(&intents, &player, state);
    view->resize(1280, 860);
    view->show();
  }
  CompareOffsetBar* bar() const { return view->findChild<CompareOffsetBar*>(); }
  // Searches below the stage only, and returns null when the stage has no comparison half.
  CompareStageSide* side() const { return view->stage()->findChild<CompareStageSide*>(); }

  PracticeIntents intents;
  FakeMediaPlayer player{QStringLiteral("primary")};
  // Not passed to the view's constructor; a test hands it over through compare.secondary in the
  // state.
  FakeMediaPlayer second{QStringLiteral("secondary")};
  // Declared last so that it is destroyed first, while the intents and players it was given
  // pointers to still exist.
  std::unique_ptr<PracticeLayoutView> view;
};

TEST_F(CompareViewTest, TheTabsShowSoloAndCompareWithTheCurrentOneSelected) {
  make(compareState());
  const QList<VaModeTab*> tabs = view->findChildren<VaModeTab*>();
  // An ASSERT, because the lines below index both tabs and must not run on a shorter list.
  ASSERT_EQ(tabs.size(), 2) << "no follow tab until follow mode is there";
  EXPECT_EQ(tabs[0]->accessibleName(), QStringLiteral("单练"));
  EXPECT_EQ(tabs[1]->accessibleName(), QStringLiteral("并排"));
  EXPECT_FALSE(tabs[0]->selected());
  EXPECT_TRUE(tabs[1]->selected());
  QSignalSpy chosen(&intents, &PracticeIntents::modeChosen);
  QTest::mouseClick(tabs[0], Qt::LeftButton);
  ASSERT_EQ(chosen.size(), 1);
  // The first call's first argument, unpacked from the QVariant the spy stores.
  EXPECT_EQ(chosen.first().first().value<PracticeMode>(), PracticeMode::solo);
}

TEST_F(CompareViewTest, ANarrowWindowShowsTheTabsInARowUnderTheAppBar) {
  make(compareState());
  auto* row = view->findChild<QWidget*>(QStringLiteral("practice_mode_row"));
  auto* bar = view->findChild<QWidget*>(QStringLiteral("practice_app_bar"));
  auto* tabs = view->findChild<QWidget*>(QStringLiteral("practice_mode_tabs"));
  ASSERT_TRUE(row && bar && tabs);
  EXPECT_FALSE(row->isVisible());
  EXPECT_TRUE(bar->isAncestorOf(tabs)) << "1280 wide: among the app bar's actions";
  // The switch lies between 699 and 700 pixels: 699 moves the tabs into the row, 700 moves them
  // back to the app bar.
  view->resize(699, 860);
  // Lets pending layout events run before visibility and height are read.
  QCoreApplication::processEvents();
  EXPECT_TRUE(row->isVisible());
  EXPECT_EQ(row->height(), 56);
  EXPECT_TRUE(row->isAncestorOf(tabs));
  // Checked separately from the parent, because Qt hides a widget when it gets a new parent and it
  // must be shown again. The pointer was fetched before the resize, so the same tabs widget has to
  // be moved, not recreated.
  EXPECT_TRUE(tabs->isVisible());
  view->resize(700, 860);
  QCoreApplication::processEvents();
  EXPECT_FALSE(row->isVisible());
  EXPECT_TRUE(bar->isAncestorOf(tabs));
  EXPECT_TRUE(tabs->isVisible());
}

TEST_F(CompareViewTest, TheBarSaysWhatIsOnTheRightAndOffersItsButtons) {
  make(compareState());
  ASSERT_NE(bar(), nullptr);
  // The label takes its name for the right side from compare.rightLabel.
  EXPECT_EQ(bar()->sideText()->text(), QStringLiteral("并排：左=参考 · 右=第二路（声音互斥，默认只听一路）"));
  EXPECT_TRUE(bar()->clearButton()->isEnabled());
  QSignalSpy pick(&intents, &PracticeIntents::compareVideoPickPressed);
  QSignalSpy clear(&intents, &PracticeIntents::compareClearPressed);
  QTest::mouseClick(bar()->pickButton(), Qt::LeftButton);
  QTest::mouseClick(bar()->clearButton(), Qt::LeftButton);
  EXPECT_EQ(pick.size(), 1);
  EXPECT_EQ(clear.size(), 1);
}

TEST_F(CompareViewTest, WhilePreparingTheButtonsCannotBePressed) {
  PracticeState s = compareState();
  // One flag disables the pick button in the bar and the choose button on the stage, and gives
  // both the same text.
  s.compare.pending = true;
  make(s);
  EXPECT_EQ(bar()->pickButton()->text(), QStringLiteral("正在准备对比视频…"));
  EXPECT_FALSE(bar()->pickButton()->isEnabled());
  ASSERT_NE(side(), nullptr);
  EXPECT_EQ(side()->chooseButton()->text(), QStringLiteral("正在准备对比视频…"));
  EXPECT_FALSE(side()->chooseButton()->isEnabled());
}

TEST_F(CompareViewTest, TheListenChipsShowTheChoiceAndAskForAnother) {
  PracticeState s = compareState();
  s.compare.listen = QStringLiteral("left");
  make(s);
  QPushButton* left = bar()->listenChip(QStringLiteral("left"));
  QPushButton* right = bar()->listenChip(QStringLiteral("right"));
  ASSERT_TRUE(left && right && bar()->listenChip(QStringLiteral("mute")));
  EXPECT_TRUE(left->isChecked());
  EXPECT_EQ(left->text(), QStringLiteral("✓ 听左"));
  EXPECT_GE(right->minimumWidth(), 44);
  EXPECT_GE(right->minimumHeight(), 44);
  QSignalSpy chosen(&intents, &PracticeIntents::compareListenChosen);
  QTest::mouseClick(right, Qt::LeftButton);
  ASSERT_EQ(chosen.size(), 1);
  EXPECT_EQ(chosen.first().first().toString(), QStringLiteral("right"));
  EXPECT_FALSE(right->isChecked()) << "the chip waits for the published choice";
  s.compare.listen = QStringLiteral("right");
  // Selection follows the state and not the click: the click only reported "right", and this
  // refresh is what moves the check mark. The chips are updated in place, since the pointers taken
  // earlier are still used.
  view->refresh(s);
  EXPECT_TRUE(right->isChecked());
  EXPECT_FALSE(left->isChecked());
  EXPECT_EQ(left->text(), QStringLiteral("听左"));
}

TEST_F(CompareViewTest, TheOffsetSliderMovesInTenthsAndShowsTheValue) {
  PracticeState s = compareState();
  s.compare.offsetSec = -0.4;
  make(s);
  QSlider* slider = bar()->offsetSlider();
  EXPECT_EQ(slider->objectName(), QStringLiteral("take_comparison_offset"));
  // The slider holds whole tenths of a second, so -20 to 20 stands for -2.0 to 2.0 s, the same
  // range clampCompareOffset keeps. An offset of -0.4 shows as -4, and setting 3 reports 0.3.
  EXPECT_EQ(slider->minimum(), -20);
  EXPECT_EQ(slider->maximum(), 20);
  EXPECT_EQ(slider->value(), -4);
  EXPECT_EQ(bar()->offsetText()->text(), QStringLiteral("-0.40s"));
  QSignalSpy chosen(&intents, &PracticeIntents::compareOffsetChosen);
  slider->setValue(3);
  ASSERT_EQ(chosen.size(), 1);
  EXPECT_DOUBLE_EQ(chosen.first().first().toDouble(), 0.3);
  EXPECT_EQ(formatCompareOffset(0.3), QStringLiteral("+0.30s"));
  // Zero carries a plus sign too.
  EXPECT_EQ(formatCompareOffset(0.0), QStringLiteral("+0.00s"));
}

TEST_F(CompareViewTest, WithoutASecondPlayerTheRightHalfIsThePlaceholder) {
  make(compareState());
  ASSERT_NE(side(), nullptr);
  // The stage must report the same widget that the search below it finds.
  EXPECT_EQ(view->stage()->companion(), side());
  EXPECT_TRUE(side()->placeholder()->isVisible());
  // Without a second player there is no picture to zoom, so callers have to expect null here.
  EXPECT_EQ(side()->zoomable(), nullptr);
  QSignalSpy pick(&intents, &PracticeIntents::compareVideoPickPressed);
  QTest::mouseClick(side()->chooseButton(), Qt::LeftButton);
  EXPECT_EQ(pick.size(), 1);
  // The reference keeps the left half.
  EXPECT_LT(view->stage()->zoomable()->width(), view->stage()->width() / 2 + 2);
}

TEST_F(CompareViewTest, TheSecondPictureAppearsBesideTheReferenceAndLeavesWithTheMode) {
  PracticeState s = compareState();
  s.compare.secondary = &second;
  s.compare.mirrored = true;
  make(s);
  ASSERT_NE(side(), nullptr);
  EXPECT_FALSE(side()->placeholder()->isVisible());
  ASSERT_NE(side()->zoomable(), nullptr);
  EXPECT_EQ(side()->zoomable()->child(), second.originalView(true));
  EXPECT_TRUE(second.lastMirrored);
  EXPECT_TRUE(second.stageTransform.mirrored);
  // Kept for comparing after the rebuild: leaving comparison must reuse the reference's picture
  // widget rather than make another.
  QWidget* reference = view->stage()->zoomable()->child();
  // Back to solo: one stage again, the reference's picture is the same widget.
  PracticeState solo = s;
  solo.session.mode = PracticeMode::solo;
  solo.compare.secondary = nullptr;
  // A change of mode goes through rebuild, while the listen choice above needs only refresh.
  view->rebuild(solo);
  EXPECT_EQ(view->stage()->companion(), nullptr);
  EXPECT_EQ(view->stage()->zoomable()->child(), reference);
  // The reference gets the whole stage width less 2 pixels, where it had about half during
  // comparison.
  EXPECT_EQ(view->stage()->zoomable()->width(), view->stage()->width() - 2);
  // Widgets given to deleteLater() live on until their DeferredDelete event is delivered. Without
  // this flush the old offset bar could still be found below.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the old controls go
  EXPECT_EQ(bar(), nullptr) << "the offset bar belongs to comparison";
  // Qt deletes children with their parent, so the picture has to be detached before the old
  // comparison half goes, or the player's widget would be destroyed with it.
  EXPECT_EQ(second.originalView(false)->parent(), nullptr) << "the second picture was handed back";
}

}  // namespace
