// Slots and training inside the practice screen (offscreen, fake primary player): the strip in
// the control area, jumping by a chip, the training button driving a run through the screen's
// own tick, and the actions that end a run.

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "features/practice/presentation/screens/practice_layout_view.h"
#include "features/practice/presentation/controller/practice_slots.h"
#include "features/practice/presentation/controller/practice_training.h"
#include "features/practice/presentation/widgets/slot_dialog.h"
#include "features/practice/presentation/widgets/slots_strip.h"
#include "features/practice/presentation/widgets/training_plan_sheet.h"
#include "practice_screen_fixture.h"
#include "slots_fixture.h"
#include "support/test_support.h"
#include "ui/widgets/modal_route.h"
#include "ui/widgets/va_action_button.h"

namespace vantelo::test {
namespace {

using std::chrono::milliseconds;

class SlotsInScreen : public PracticeScreenTest {
 protected:
  void SetUp() override {
    PracticeScreenTest::SetUp();
    withScreen = true;
    pack.slots = {makeSlot("slot_1", "副歌", 1000, 3000, 0.6), makeSlot("slot_2", "桥段", 5000, 7000, 0.8)};
    pack.lastSlotId = QStringLiteral("slot_1");
  }
  SlotsStrip* strip() const { return screen->findChild<SlotsStrip*>(); }
  VaActionButton* trainingButton() const {
    return screen->findChild<VaActionButton*>(QStringLiteral("practice_training"));
  }
  TrainingPlanSheet* openSheet() {
    TrainingPlanSheet* sheet = nullptr;
    EXPECT_TRUE(QTest::qWaitFor([&] { return (sheet = navigator.findChild<TrainingPlanSheet*>()) != nullptr; }, 2000));
    return sheet;
  }
};

TEST_F(SlotsInScreen, TheStripSitsInTheControlAreaAndAChipJumps) {
  open();
  ASSERT_NE(strip(), nullptr);
  ASSERT_EQ(strip()->chips().size(), 2);
  EXPECT_TRUE(strip()->chips()[0]->isChecked());
  QTest::mouseClick(strip()->chips()[1], Qt::LeftButton);
  waitFor([&] { return c->session().slotId == QStringLiteral("slot_2") && primary->speed() == 0.8; });
  waitFor([&] { return primary->positionValue == milliseconds(5000); });
  waitFor([&] { return c->notice() && c->notice()->startsWith(QStringLiteral("跳入「桥段」")); });
  // The strip was rebuilt with the new active chip; the old slot kept its marks and speed.
  waitFor([&] { return strip() && strip()->chips().size() == 2 && strip()->chips()[1]->isChecked(); });
  const DancePack stored = *store.byId(pack.id);
  EXPECT_EQ(stored.lastSlotId, QStringLiteral("slot_2"));
  EXPECT_EQ(stored.slots[0].aMs, 1000);
  EXPECT_EQ(stored.slots[0].bMs, 3000);
}

TEST_F(SlotsInScreen, TrainingRunsThroughTheScreenTickAndEndsByItself) {
  open();
  ASSERT_NE(trainingButton(), nullptr);
  EXPECT_EQ(trainingButton()->text(), QStringLiteral("串段练习"));
  trainingButton()->click();
  TrainingPlanSheet* sheet = openSheet();
  ASSERT_NE(sheet, nullptr);
  sheet->repeatsBox()->setCurrentIndex(0);  // 1 repeat per slot
  sheet->startButton()->click();
  waitFor([&] { return c->trainingPart()->running() && primary->isPlaying(); });
  EXPECT_EQ(trainingButton()->text(), QStringLiteral("结束串练 · 副歌 · 第 1/1 遍"));
  EXPECT_NEAR(primary->speed(), 0.6, 1e-9);
  ASSERT_TRUE(store.byId(pack.id)->trainingPlan.has_value());

  // Reaching B of the active A–B loop does not jump back while the run decides.
  primary->playTo(3000);
  waitFor([&] { return primary->isPlaying() && primary->positionValue == milliseconds(5000); });
  EXPECT_FALSE(c->loopReturning());
  EXPECT_NEAR(primary->speed(), 0.8, 1e-9);
  waitFor([&] { return trainingButton()->text() == QStringLiteral("结束串练 · 桥段 · 第 1/1 遍"); });

  primary->playTo(7000);
  waitFor([&] { return !c->trainingPart()->running(); });
  waitFor([&] { return !primary->isPlaying(); });
  EXPECT_EQ(trainingButton()->text(), QStringLiteral("串段练习"));
  // The loop of the first slot is back; the speed of the last step stays.
  EXPECT_EQ(c->session().startMs, 1000);
  EXPECT_EQ(c->session().endMs, 3000);
  EXPECT_NEAR(primary->speed(), 0.8, 1e-9);
  // The active slot's chip shows the speed its progress write stored, without a rebuild.
  await(c->persistProgress(true));
  ASSERT_NE(strip(), nullptr);
  waitFor([&] {
    primary->tick();  // the next repaint of the transport areas
    return strip()->chips()[0]->text() == QStringLiteral("副歌 0.8×");
  });
}

TEST_F(SlotsInScreen, MarkingAAndPlayWhileAdvancingEndTheRun) {
  open();
  PracticeTraining* training = c->trainingPart();
  trainingButton()->click();
  TrainingPlanSheet* sheet = openSheet();
  ASSERT_NE(sheet, nullptr);
  sheet->restBox()->setCurrentIndex(1);  // 3 s rest
  sheet->startButton()->click();
  waitFor([&] { return training->running() && primary->isPlaying(); });
  await(c->markA());
  EXPECT_FALSE(training->running());

  trainingButton()->click();
  sheet = openSheet();
  ASSERT_NE(sheet, nullptr);
  sheet->startButton()->click();
  waitFor([&] { return training->running() && primary->isPlaying(); });
  primary->playTo(3000);
  waitFor([&] { return training->advancing() && !primary->isPlaying(); });
  waitFor([&] { return trainingButton()->text().endsWith(QStringLiteral(" · 休息中")); });
  await(c->togglePlay());
  EXPECT_FALSE(training->running());
  EXPECT_FALSE(primary->isPlaying());
  settle(100);
  EXPECT_FALSE(primary->isPlaying());
}

TEST_F(SlotsInScreen, NoEligibleSlotGivesTheNotice) {
  pack.slots = {makeSlot("slot_1", "太长", 1000, durationMs + 5000)};
  open();
  trainingButton()->click();
  waitFor([&] { return c->notice() == QStringLiteral("先保存带起止点的练习段，再开始串练"); });
  EXPECT_EQ(navigator.findChild<TrainingPlanSheet*>(), nullptr);
}

// --- The control area keeps its place when a slot changes ---

enum class SlotChange { save, rename };

struct ScrollCase {
  const char* name;
  SlotChange change;
};

class SlotsKeepTheControlsPlace : public SlotsInScreen, public ::testing::WithParamInterface<ScrollCase> {
 protected:
  QScrollArea* controls() const {
    return screen->layoutView() ? qobject_cast<QScrollArea*>(screen->layoutView()->controlArea()) : nullptr;
  }
  // Presses the dialog's button labelled `label` once the field of the open dialog holds `text`.
  void answerDialog(const QString& text, const QString& label) {
    ModalRoute* route = nullptr;
    waitFor([&] { return (route = navigator.findChild<ModalRoute*>()) != nullptr; });
    auto* field = route->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    field->setText(text);
    QPushButton* button = nullptr;
    for (auto* b : route->findChildren<QPushButton*>())
      if (b->text() == label) button = b;
    ASSERT_NE(button, nullptr) << label.toStdString();
    button->click();
  }
};

TEST_P(SlotsKeepTheControlsPlace, TheScrollPositionIsUnchangedAfterTheRebuild) {
  navigator.resize(1280, 800);
  open();
  settle(50);
  QPointer<QScrollArea> before = controls();
  ASSERT_NE(before, nullptr);
  QScrollBar* bar = before->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 40) << "the control area must scroll at this window size";
  // The dancer has scrolled down towards the slots (not to the very end: saving the first slot
  // drops the hint under the strip, and the area then ends earlier).
  const int place = bar->maximum() / 3;
  bar->setValue(place);

  if (GetParam().change == SlotChange::save) {
    ASSERT_NE(strip(), nullptr);
    strip()->saveChip()->click();
    answerDialog(QStringLiteral("尾段"), QStringLiteral("保存练习段"));
    waitFor([&] { return store.byId(pack.id)->slots.size() == 3; });
  } else {
    PracticeSlot slot = *c->slotsPart()->slotById(QStringLiteral("slot_2"));
    runDetached(c->slotsPart()->quickRenameSlot(slot), lcPractice, "test");
    answerDialog(QStringLiteral("新桥段"), QStringLiteral("确定"));
    waitFor([&] { return store.byId(pack.id)->slots[1].name == QStringLiteral("新桥段"); });
  }
  settle(50);
  QScrollArea* after = controls();
  ASSERT_NE(after, nullptr);
  EXPECT_TRUE(before.isNull() || before != after) << "the control area was built again";
  EXPECT_EQ(after->verticalScrollBar()->value(), place);
}

INSTANTIATE_TEST_SUITE_P(Changes, SlotsKeepTheControlsPlace,
                         ::testing::Values(ScrollCase{"SaveNewSlot", SlotChange::save},
                                           ScrollCase{"RenameSlot", SlotChange::rename}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantelo::test
