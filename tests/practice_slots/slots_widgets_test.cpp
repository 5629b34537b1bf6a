// The slot and training widgets on the offscreen platform: the strip, the slot editor and its
// dialogs shown over a navigator, the long-press panel and the training plan sheet.

#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "features/practice/presentation/widgets/slot_dialog.h"
#include "features/practice/presentation/widgets/slot_long_press_panel.h"
#include "features/practice/presentation/widgets/slots_strip.h"
#include "features/practice/presentation/widgets/training_plan_sheet.h"
#include "slots_fixture.h"
#include "support/test_support.h"
#include "ui/theme/vantelo_colors.h"
#include "ui/theme/vantelo_theme.h"
#include "ui/widgets/modal_route.h"
#include "ui/widgets/navigator.h"

namespace vantelo::test {
namespace {

// Builds the slot strip, the slot editor, the long-press panel and the training plan sheet from
// plain model data, then compares their texts, their states and what they report. The strip
// reports through callbacks, which the tests append to a string list so that both the calls and
// their order can be compared. Dialogs shown over a navigator report through a coroutine: a test
// starts it, polls until the widget appears, clicks, and polls again until the coroutine has
// filled an optional. The optional therefore has to be empty before each flow and outlive it.
template <typename T>
T* findVisible(QWidget* root, const QString& name) {
  // isVisibleTo(root) asks whether the widget would show if root did, so a match hidden by itself
  // or by a parent below root is skipped, whether or not root is on screen.
  for (T* w : root->findChildren<T*>(name))
    if (w->isVisibleTo(root)) return w;
  return nullptr;
}

// The first visible widget of a shown route.
template <typename T>
T* inRoute(Navigator& navigator) {
  // A closed route can still be a child of the navigator. Skipping it matters when the same kind
  // of dialog is opened twice in one test, because the first one would otherwise be found again.
  for (ModalRoute* route : navigator.findChildren<ModalRoute*>()) {
    if (route->isClosed()) continue;
    if (auto* w = route->findChild<T*>()) return w;
  }
  // Null means "not yet", which lets callers poll this function inside qWaitFor.
  return nullptr;
}

QPushButton* buttonWithText(QWidget* root, const QString& text) {
  // The whole label has to match, so 删除 does not find a button whose text merely contains it. With
  // several matches the first in findChildren order wins.
  for (QPushButton* b : root->findChildren<QPushButton*>())
    if (b->text() == text && b->isVisibleTo(root)) return b;
  return nullptr;
}

TEST(SlotsStripTest, ShowsChipsWithSpeedsSelectsTheActiveOneAndReports) {
  // Declared before the strip because the callbacks capture it by reference; locals are destroyed
  // in reverse order, so the list outlives the strip.
  QStringList events;
  SlotsStripActions actions;
  actions.save = [&] { events << "save"; };
  actions.jump = [&](const PracticeSlot& s) { events << "jump:" + s.id; };
  actions.longPress = [&](const PracticeSlot& s) { events << "long:" + s.id; };
  actions.closeHint = [&] { events << "hint"; };
  SlotsStripModel model;
  // Only slot_1 has a speed, so one chip must show name and speed and the other the bare name.
  model.slots = {makeSlot("slot_1", "副歌", 1000, 4000, 0.75), makeSlot("slot_2", "桥段", 5000, 9000)};
  model.activeId = QStringLiteral("slot_2");
  SlotsStrip strip(model, actions);
  strip.resize(700, 160);
  strip.show();
  // An assertion that stops the test, because the lines below index into the list.
  ASSERT_EQ(strip.chips().size(), 2);
  EXPECT_EQ(strip.chips()[0]->text(), QStringLiteral("副歌 0.75×"));
  EXPECT_EQ(strip.chips()[1]->text(), QStringLiteral("桥段"));
  EXPECT_FALSE(strip.chips()[0]->isChecked());
  EXPECT_TRUE(strip.chips()[1]->isChecked());
  EXPECT_EQ(strip.saveChip()->text(), QStringLiteral("把当前 A/B 存成一段"));
  EXPECT_EQ(strip.chipRow()->height(), 48);
  ASSERT_NE(strip.menuButton(), nullptr);
  EXPECT_EQ(strip.menuButton()->toolTip(), QStringLiteral("管理当前练习段"));
  QStringList entries;
  for (QAction* a : strip.menuButton()->menu()->actions()) entries << a->text();
  // The extra parentheses keep the macro from splitting the braced list at its commas.
  EXPECT_EQ(entries, (QStringList{"重命名", "编辑", "删除"}));
  ASSERT_NE(strip.hint(), nullptr);
  EXPECT_EQ(strip.hint()->text(), QStringLiteral("标记 A/B 后保存；点段名恢复进度与速度。"));

  QTest::mouseClick(strip.chips()[0], Qt::LeftButton);
  // A tap on the selected chip jumps again; a click never toggles the selection by itself.
  QTest::mouseClick(strip.chips()[1], Qt::LeftButton);
  EXPECT_TRUE(strip.chips()[1]->isChecked());
  QTest::mouseClick(strip.saveChip(), Qt::LeftButton);
  // The context menu event is built by hand with a global position mapped from the chip. sendEvent
  // delivers it before returning, so "long:slot_1" is recorded ahead of the click on the hint's
  // close button.
  QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 5), strip.chips()[0]->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(strip.chips()[0], &menu);
  QTest::mouseClick(strip.hintClose(), Qt::LeftButton);
  // "jump:slot_2" is expected although that chip was already the selected one: the report follows
  // the tap, not a change of selection.
  EXPECT_EQ(events, (QStringList{"jump:slot_1", "jump:slot_2", "save", "long:slot_1", "hint"}));
}

// One row of the label table. The label field becomes the test name suffix, where gtest accepts
// only letters, digits and underscores, so the Chinese text could not serve for it.
struct ChipLabelCase {
  const char* label;
  // Empty is not the same as 1.0: no speed gives the bare name, while 1.0 adds "1×".
  std::optional<double> speed;
  QString expected;
};

class SlotChipLabel : public ::testing::TestWithParam<ChipLabelCase> {};

TEST_P(SlotChipLabel, NameThenTheSpeedText) {
  EXPECT_EQ(slotChipLabel(makeSlot("slot_1", "副歌", 0, 1000, GetParam().speed)), GetParam().expected);
}

// The expected texts have at most two decimals and no trailing zeros: 0.7999 reads 0.8, 1.0 reads
// 1, 1.25 stays as it is and 0.655 reads 0.66.
INSTANTIATE_TEST_SUITE_P(Labels, SlotChipLabel,
                         ::testing::Values(ChipLabelCase{"noSpeed", std::nullopt, QStringLiteral("副歌")},
                                           ChipLabelCase{"nearPreset", 0.7999, QStringLiteral("副歌 0.8×")},
                                           ChipLabelCase{"whole", 1.0, QStringLiteral("副歌 1×")},
                                           ChipLabelCase{"twoDecimals", 1.25, QStringLiteral("副歌 1.25×")},
                                           ChipLabelCase{"rounded", 0.655, QStringLiteral("副歌 0.66×")}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(SlotsStripTest, TheActiveSlotMenuRunsItsEntriesAndDrawsDeleteInRed) {
  QStringList events;
  SlotsStripActions actions;
  actions.rename = [&](const PracticeSlot& s) { events << "rename:" + s.id; };
  actions.edit = [&](const PracticeSlot& s) { events << "edit:" + s.id; };
  actions.remove = [&](const PracticeSlot& s) { events << "remove:" + s.id; };
  SlotsStripModel model;
  model.slots = {makeSlot("slot_1", "副歌", 1000, 4000), makeSlot("slot_2", "桥段", 5000, 9000)};
  model.activeId = QStringLiteral("slot_2");
  // The strip is never shown here; triggering an action and calling click() work on hidden widgets
  // too.
  SlotsStrip strip(model, actions);
  const QList<QAction*> entries = strip.menuButton()->menu()->actions();
  ASSERT_EQ(entries.size(), 3);
  for (QAction* entry : entries) entry->trigger();
  // Delete is also reachable as a real button inside the menu. The colour is checked on that
  // button because a QAction has no style sheet of its own.
  auto* removeButton = strip.findChild<QPushButton*>(QStringLiteral("slots_menu_delete_button"));
  ASSERT_NE(removeButton, nullptr);
  removeButton->click();
  // "remove:slot_2" comes twice, once from triggering the third entry and once from clicking the
  // button. Each path must report exactly once, and always for the active slot.
  EXPECT_EQ(events, (QStringList{"rename:slot_2", "edit:slot_2", "remove:slot_2", "remove:slot_2"}));
  EXPECT_TRUE(removeButton->styleSheet().contains(colors::css(colors::error)));
}

TEST(SlotsStripTest, RefreshFollowsNewSpeedsButNotADifferentList) {
  SlotsStripModel model;
  model.slots = {makeSlot("slot_1", "副歌", 1000, 4000, 0.5), makeSlot("slot_2", "桥段", 5000, 9000)};
  model.activeId = QStringLiteral("slot_1");
  SlotsStrip strip(model, {});
  // A copy with the same ids in the same order; only the speeds differ, which is the kind of
  // change refresh can apply to the existing chips.
  QList<PracticeSlot> now = model.slots;
  now[0].speed = 0.55;
  now[1].speed = 1.0;
  // True means the chips were updated in place. The active id moves in the same call, so the check
  // mark has to go from the first chip to the second.
  EXPECT_TRUE(strip.refresh(now, QStringLiteral("slot_2")));
  EXPECT_EQ(strip.chips()[0]->text(), QStringLiteral("副歌 0.55×"));
  EXPECT_EQ(strip.chips()[1]->text(), QStringLiteral("桥段 1×"));
  EXPECT_FALSE(strip.chips()[0]->isChecked());
  EXPECT_TRUE(strip.chips()[1]->isChecked());
  // Another order or another slot needs a new strip.
  EXPECT_FALSE(strip.refresh({now[1], now[0]}, QStringLiteral("slot_2")));
  // A shorter list is refused as well, even though the slot that remains is known to the strip.
  EXPECT_FALSE(strip.refresh({now[0]}, QStringLiteral("slot_1")));
  // A refused refresh leaves the chips as they were, so the text from the accepted call is still
  // there.
  EXPECT_EQ(strip.chips()[0]->text(), QStringLiteral("副歌 0.55×"));
}

TEST(SlotsStripTest, AHeldChipIsALongPressAndNotATap) {
  QStringList events;
  SlotsStripActions actions;
  actions.jump = [&](const PracticeSlot& s) { events << "jump:" + s.id; };
  actions.longPress = [&](const PracticeSlot& s) { events << "long:" + s.id; };
  SlotsStripModel model;
  model.slots = {makeSlot("slot_1", "副歌", 1000, 4000)};
  model.showHint = false;
  SlotsStrip strip(model, actions);
  strip.show();
  EXPECT_EQ(strip.hint(), nullptr);
  EXPECT_EQ(strip.menuButton(), nullptr);  // no active slot, no menu
  QTest::mousePress(strip.chips()[0], Qt::LeftButton);
  // The hold has to last longer than the chip's long-press delay. qWait keeps the event loop
  // running, so a timer can fire during the hold; a plain sleep would block it.
  QTest::qWait(650);
  QTest::mouseRelease(strip.chips()[0], Qt::LeftButton);
  // Releasing after the hold must not add a "jump" entry.
  EXPECT_EQ(events, QStringList{"long:slot_1"});
}

TEST(SlotDialogTest, NewSlotShowsTheCaptureLineAndPresetChips) {
  SlotDialogRequest request;
  request.isNew = true;
  request.name = QStringLiteral("难点1");
  request.speed = 0.8;  // 0.7999 arrives snapped by the controller
  request.sessionStartMs = 65000;
  SlotDialog dialog(request);
  QStringList labels;
  for (QPushButton* chip : dialog.speedChips()) labels << chip->text();
  EXPECT_EQ(labels, (QStringList{"不指定", "0.25×", "0.5×", "0.75×", "0.8×", "0.9×", "1×"}));
  // Index 0 is the chip for no speed, so the speeds start at index 1 and 0.8 sits at index 4.
  EXPECT_TRUE(dialog.speedChips()[4]->isChecked());
  EXPECT_FALSE(dialog.speedChips()[0]->isChecked());
  ASSERT_NE(dialog.captureLine(), nullptr);
  // 65000 ms is 65 s, shown as 01:05. No end was set in the request, so B shows a dash.
  EXPECT_EQ(dialog.captureLine()->text(), QStringLiteral("将保存 A 01:05 · B —"));
  EXPECT_EQ(dialog.overwriteBox(), nullptr);
  EXPECT_EQ(dialog.nameField()->text(), QStringLiteral("难点1"));
  EXPECT_EQ(dialog.nameField()->placeholderText(), QStringLiteral("副歌 / 难点1 …"));
  dialog.speedChips()[0]->click();
  // Choosing the first chip gives an empty optional, not 0 or 1.0, so "no speed" stays distinct
  // from normal speed.
  EXPECT_FALSE(dialog.chosenSpeed().has_value());
  dialog.speedChips()[2]->click();
  EXPECT_EQ(dialog.chosenSpeed(), 0.5);
  EXPECT_FALSE(dialog.speedChips()[4]->isChecked());

  SlotDialogRequest none;
  // With neither mark set the capture line stays but changes its text. No speed is set either, so
  // the first chip starts checked.
  none.sessionStartMs.reset();
  SlotDialog empty(none);
  EXPECT_EQ(empty.captureLine()->text(), QStringLiteral("当前未设 A/B"));
  EXPECT_TRUE(empty.speedChips()[0]->isChecked());
}

TEST(SlotDialogTest, OnlyTheChosenSpeedChipCarriesTheCheckMark) {
  // The theme's style sheet for this test only (it gives every button a 44 px minimum).
  struct ThemeSheet {
    // The member initializer runs before the constructor body, so this holds the sheet that was
    // active before the theme is applied. The destructor puts it back even when an assertion
    // leaves the test early, which matters because the application style sheet is shared with the
    // tests that follow.
    QString before = qApp->styleSheet();
    ThemeSheet() { qApp->setStyleSheet(vanteloLightTheme().styleSheet); }
    ~ThemeSheet() { qApp->setStyleSheet(before); }
  } theme;
  SlotDialogRequest request;
  request.speed = 0.75;
  SlotDialog dialog(request);
  const QList<QPushButton*> chips = dialog.speedChips();
  // Collects the index of every chip that has an icon, so a mark left behind on the old chip shows
  // up as a second entry.
  auto marked = [&] {
    QList<int> out;
    for (int i = 0; i < chips.size(); ++i)
      if (!chips[i]->icon().isNull()) out << i;
    return out;
  };
  // 0.75 is the fourth chip, index 3, after no speed, 0.25 and 0.5.
  EXPECT_EQ(marked(), QList<int>{3});
  chips[0]->click();
  EXPECT_EQ(marked(), QList<int>{0});
  // Shown, the theme's 44 px button minimum does not apply to the chips of the 36 px row.
  dialog.show();
  // The sizes below are only meaningful once the window is exposed and its layout has run.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  EXPECT_EQ(chips[0]->height(), 32);
  EXPECT_EQ(dialog.chipRow()->height(), 36);
  // Every label fits its chip, and at the dialog's width all seven chips are in view.
  for (QPushButton* chip : chips) EXPECT_GE(chip->width(), chip->sizeHint().width()) << chip->text().toStdString();
  dialog.resize(472, dialog.height());
  // Gives the layout time to react to the new width before positions are read.
  QTest::qWait(20);
  // Maps the right edge of the last chip into the row's coordinates; a value above the row's width
  // would mean the chip is cut off.
  EXPECT_LE(chips.last()->mapTo(dialog.chipRow(), QPoint(chips.last()->width(), 0)).x(), dialog.chipRow()->width());
}

TEST(SlotDialogTest, ExistingSlotOffersTheOverwriteBoxAndTheStoredMarks) {
  SlotDialogRequest request;
  request.isNew = false;
  request.showCaptureLine = false;
  request.showOverwrite = true;
  request.name = QStringLiteral("副歌");
  // The session marks (1000 to 4000) and the stored marks (2000 to 3000) differ on purpose: the
  // box's subtitle has to show the first pair and the stored line the second, so a mix-up would be
  // visible.
  request.sessionStartMs = 1000;
  request.sessionEndMs = 4000;
  request.storedStartMs = 2000;
  request.storedEndMs = 3000;
  SlotDialog dialog(request);
  EXPECT_EQ(dialog.captureLine(), nullptr);
  ASSERT_NE(dialog.overwriteBox(), nullptr);
  EXPECT_EQ(dialog.overwriteBox()->text(), QStringLiteral("用当前 A/B 覆盖本段"));
  EXPECT_FALSE(dialog.overwriteBox()->isChecked());
  EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("slot_overwrite_subtitle"))->text(),
            QStringLiteral("A 00:01 · B 00:04"));
  ASSERT_NE(dialog.storedLine(), nullptr);
  EXPECT_EQ(dialog.storedLine()->text(), QStringLiteral("本段已存 A 00:02 – B 00:03"));
  dialog.overwriteBox()->setChecked(true);
  // answer() reads the current state of the fields, so it can be checked without showing or
  // closing the dialog.
  EXPECT_TRUE(dialog.answer(SlotDialogAction::save).overwrite);
}

// Gives each test a shown navigator with an empty root page, whose topPage() is the context the
// dialogs open from. The 800 px height is also what the plan sheet's expected height is computed
// from.
class DialogsOverNavigator : public ::testing::Test {
 protected:
  void SetUp() override {
    navigator.resize(1000, 800);
    navigator.setRoot(new QWidget);
    navigator.show();
  }
  Navigator navigator;
};

TEST_F(DialogsOverNavigator, EditorAnswersWithTheTypedNameAndChosenSpeed) {
  SlotDialogRequest request;
  request.name = QStringLiteral("难点1");
  std::optional<SlotDialogAnswer> answer;
  // The lambda captures nothing and takes all it needs as parameters. Parameters are kept in the
  // coroutine frame, while captures would live in the temporary closure, which is gone by the time
  // the coroutine resumes after its co_await.
  auto flow = [](QWidget* c, SlotDialogRequest r, std::optional<SlotDialogAnswer>* out) -> QCoro::Task<void> {
    auto shown = showSlotDialog(c, std::move(r));
    *out = co_await std::move(shown);
  }(navigator.topPage(), request, &answer);
  SlotDialog* dialog = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = inRoute<SlotDialog>(navigator)) != nullptr; }, 2000));
  // Leaves time for the focus to reach the name field after the dialog has appeared.
  QTest::qWait(20);
  EXPECT_EQ(dialog->window()->focusWidget(), dialog->nameField());
  dialog->nameField()->setText(QStringLiteral("  副歌 "));
  dialog->speedChips()[3]->click();
  EXPECT_EQ(buttonWithText(&navigator, QStringLiteral("删除")), nullptr);  // a new slot has no delete
  QPushButton* save = buttonWithText(&navigator, QStringLiteral("保存练习段"));
  ASSERT_NE(save, nullptr);
  save->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 2000));
  EXPECT_EQ(answer->action, SlotDialogAction::save);
  // The dialog returns the text exactly as typed, spaces included; trimming is not its job.
  EXPECT_EQ(answer->nameText, QStringLiteral("  副歌 "));
  EXPECT_EQ(answer->speed, 0.75);
}

TEST_F(DialogsOverNavigator, RenameAndDeleteDialogsAnswer) {
  // Two levels of optional: the outer one is set when the coroutine has finished, the inner one is
  // the dialog's own answer, which may be empty.
  std::optional<std::optional<QString>> renamed;
  auto rename = [](QWidget* c, std::optional<std::optional<QString>>* out) -> QCoro::Task<void> {
    auto shown = showSlotRenameDialog(c, QStringLiteral("副歌"));
    *out = co_await std::move(shown);
  }(navigator.topPage(), &renamed);
  QLineEdit* field = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (field = findVisible<QLineEdit>(&navigator, "slot_rename_field")); }, 2000));
  EXPECT_EQ(field->text(), QStringLiteral("副歌"));
  field->setText(QStringLiteral("高潮"));
  buttonWithText(&navigator, QStringLiteral("确定"))->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return renamed.has_value(); }, 2000));
  EXPECT_EQ(*renamed, QStringLiteral("高潮"));

  std::optional<bool> confirmed;
  auto confirm = [](QWidget* c, std::optional<bool>* out) -> QCoro::Task<void> {
    auto shown = showSlotDeleteConfirm(c, QStringLiteral("副歌"));
    *out = co_await std::move(shown);
  }(navigator.topPage(), &confirmed);
  ASSERT_TRUE(QTest::qWaitFor([&] { return buttonWithText(&navigator, QStringLiteral("删除")) != nullptr; }, 2000));
  QTest::qWait(20);
  // The question is looked up by its text among all labels under the navigator, so the check does
  // not depend on the dialog's structure.
  bool textShown = false;
  for (QLabel* l : navigator.findChildren<QLabel*>())
    textShown = textShown || l->text() == QStringLiteral("确定删除「副歌」？");
  EXPECT_TRUE(textShown);
  buttonWithText(&navigator, QStringLiteral("取消"))->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return confirmed.has_value(); }, 2000));
  // Cancel is an answer, false, so the outer optional is set here as well.
  EXPECT_FALSE(*confirmed);
}

TEST_F(DialogsOverNavigator, LongPressPanelAnswersItsChoice) {
  std::optional<SlotPanelChoice> choice;
  auto flow = [](QWidget* c, std::optional<SlotPanelChoice>* out) -> QCoro::Task<void> {
    auto shown = showSlotLongPressPanel(c, QStringLiteral("副歌"));
    *out = co_await std::move(shown);
  }(navigator.topPage(), &choice);
  SlotLongPressPanel* panel = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (panel = inRoute<SlotLongPressPanel>(navigator)) != nullptr; }, 2000));
  EXPECT_EQ(panel->editButton()->text(), QStringLiteral("编辑「副歌」"));
  EXPECT_EQ(panel->renameButton()->text(), QStringLiteral("重命名"));
  EXPECT_EQ(panel->deleteButton()->text(), QStringLiteral("删除"));
  panel->renameButton()->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return choice.has_value(); }, 2000));
  EXPECT_EQ(*choice, SlotPanelChoice::rename);
}

TEST(TrainingPlanSheetTest, WithoutAStoredPlanEverySlotIsSelected) {
  // The first slot has no start mark but still gets a row: the sheet lists what it is given, and
  // filtering happens before it.
  TrainingPlanSheet sheet({makeSlot("slot_1", "副歌", std::nullopt, 3000), makeSlot("slot_2", "桥段", 5000, 8250)},
                          std::nullopt);
  ASSERT_EQ(sheet.slotRows().size(), 2);
  EXPECT_TRUE(sheet.slotRows()[0]->isChecked());
  EXPECT_TRUE(sheet.slotRows()[1]->isChecked());
  EXPECT_EQ(sheet.repeatsBox()->currentText(), QStringLiteral("2 次"));
  EXPECT_EQ(sheet.repeatsBox()->count(), 10);
  EXPECT_EQ(sheet.restBox()->currentText(), QStringLiteral("0 秒"));
  QStringList rests;
  for (int i = 0; i < sheet.restBox()->count(); ++i) rests << sheet.restBox()->itemText(i);
  EXPECT_EQ(rests, (QStringList{"0 秒", "3 秒", "5 秒", "10 秒", "30 秒"}));
  EXPECT_FALSE(sheet.increaseSwitch()->isChecked());
  EXPECT_EQ(sheet.increaseSwitch()->text(), QStringLiteral("每遍提速 0.05×，最多到原速"));
  bool subtitle = false;
  // The subtitle has one decimal: 5000 ms reads 5.0 and 8250 ms is rounded up to 8.3.
  for (QLabel* l : sheet.findChildren<QLabel*>()) subtitle = subtitle || l->text() == QStringLiteral("5.0–8.3 秒");
  EXPECT_TRUE(subtitle);

  // Selection order does not matter: the plan follows the pack's slot order.
  sheet.slotRows()[0]->setChecked(false);
  sheet.slotRows()[0]->setChecked(true);
  // The repeat list starts at 1, so index 2 means 3 repeats; in the rest list index 1 means 3
  // seconds.
  sheet.repeatsBox()->setCurrentIndex(2);
  sheet.restBox()->setCurrentIndex(1);
  sheet.increaseSwitch()->setChecked(true);
  const auto plan = sheet.plan();
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->slotIds(), (QStringList{"slot_1", "slot_2"}));
  EXPECT_EQ(plan->repeats(), 3);
  EXPECT_EQ(plan->restSeconds(), 3);
  EXPECT_DOUBLE_EQ(plan->speedStep(), 0.05);

  sheet.slotRows()[0]->setChecked(false);
  sheet.slotRows()[1]->setChecked(false);
  // A plan needs at least one slot: with none selected the start button is disabled and plan()
  // returns nothing.
  EXPECT_FALSE(sheet.startButton()->isEnabled());
  EXPECT_FALSE(sheet.plan());
}

TEST(TrainingPlanSheetTest, AStoredPlanWithADeletedSlotKeepsTheRestAndDropsIt) {
  // The arguments are slot ids, repeats, rest seconds and speed step: 4 repeats, 5 s of rest, 0.05
  // faster each time.
  const TrainingPlan stored({QStringLiteral("slot_gone"), QStringLiteral("slot_2")}, 4, 5, 0.05);
  TrainingPlanSheet sheet({makeSlot("slot_1", "副歌", 0, 3000), makeSlot("slot_2", "桥段", 5000, 8000)}, stored);
  // With a stored plan only the slots it names start checked, so slot_1 is off here, whereas
  // without a plan every row starts on.
  EXPECT_FALSE(sheet.slotRows()[0]->isChecked());
  EXPECT_TRUE(sheet.slotRows()[1]->isChecked());
  EXPECT_TRUE(sheet.startButton()->isEnabled());
  EXPECT_EQ(sheet.repeatsBox()->currentText(), QStringLiteral("4 次"));
  EXPECT_EQ(sheet.restBox()->currentText(), QStringLiteral("5 秒"));
  EXPECT_TRUE(sheet.increaseSwitch()->isChecked());
  const auto plan = sheet.plan();
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->slotIds(), QStringList{"slot_2"});
  EXPECT_EQ(plan->restSeconds(), 5);
}

TEST(TrainingPlanSheetTest, AnUnusualStoredRestIsOfferedInOrder) {
  // 7 seconds is not one of the usual rests. It has to be added between 5 and 10, otherwise the
  // box could not show the stored value.
  const TrainingPlan stored({QStringLiteral("slot_1")}, 1, 7, 0.0);
  TrainingPlanSheet sheet({makeSlot("slot_1", "副歌", 0, 3000)}, stored);
  QStringList rests;
  for (int i = 0; i < sheet.restBox()->count(); ++i) rests << sheet.restBox()->itemText(i);
  EXPECT_EQ(rests, (QStringList{"0 秒", "3 秒", "5 秒", "7 秒", "10 秒", "30 秒"}));
  EXPECT_EQ(sheet.restBox()->currentText(), QStringLiteral("7 秒"));
}

TEST_F(DialogsOverNavigator, PlanSheetReturnsThePlanOrNothing) {
  std::optional<std::optional<TrainingPlan>> result;
  const QList<PracticeSlot> eligible{makeSlot("slot_1", "副歌", 0, 3000)};
  auto flow = [](QWidget* c, QList<PracticeSlot> e,
                 std::optional<std::optional<TrainingPlan>>* out) -> QCoro::Task<void> {
    auto shown = showTrainingPlanSheet(c, std::move(e), std::nullopt);
    *out = co_await std::move(shown);
  }(navigator.topPage(), eligible, &result);
  TrainingPlanSheet* sheet = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (sheet = inRoute<TrainingPlanSheet>(navigator)) != nullptr; }, 2000));
  // 80 % of the navigator's 800 px is 640, with 2 px of tolerance.
  EXPECT_NEAR(sheet->height(), 800 * 0.8, 2);
  sheet->startButton()->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 2000));
  ASSERT_TRUE(result->has_value());
  EXPECT_EQ((*result)->slotIds(), QStringList{"slot_1"});
  EXPECT_EQ((*result)->repeats(), 2);

  // The first plan is still in here; without the reset the last wait would succeed at once, before
  // the second sheet has answered.
  result.reset();
  auto again = [](QWidget* c, QList<PracticeSlot> e,
                  std::optional<std::optional<TrainingPlan>>* out) -> QCoro::Task<void> {
    auto shown = showTrainingPlanSheet(c, std::move(e), std::nullopt);
    *out = co_await std::move(shown);
  }(navigator.topPage(), eligible, &result);
  ASSERT_TRUE(QTest::qWaitFor([&] { return (sheet = inRoute<TrainingPlanSheet>(navigator)) != nullptr; }, 2000));
  sheet->cancelButton()->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 2000));
  // Cancel sets the outer optional and leaves the inner one empty, which tells "closed without a
  // plan" from "still open".
  EXPECT_FALSE(result->has_value());
}

}  // namespace
}  // namespace vantelo::test
