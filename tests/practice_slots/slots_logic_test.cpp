// The slot flows of the practice screen against fakes: default names, preset snapping, saving,
// editing, renaming, deleting with the last-slot rule, the long-press panel, jumping and the
// active slot following the marks.

#include "slots_fixture.h"

namespace vantelo::test {
namespace {

using std::chrono::milliseconds;

// Runs one slot flow of slotsPart at a time to its end with await, then checks what it left
// behind. The stored slots have to be in pack before start(), while marks, player speed and the
// answers of the dialogs are set after it and before the flow that uses them. Results show in
// writes (the packs handed to storage, oldest first), in the requests and notices the flow raised,
// and in the session held by vm. The tests' pack keeps the slots as they were set up, so slots
// added or changed by a flow are read from pack_ or from writes.
class SlotLogic : public SlotsFixture {
 protected:
  // Builds the editor's answer for a tap on save. The name goes in untrimmed, since trimming is
  // the flow's job, and an empty speed means that no speed chip was chosen, which a new slot and
  // an existing one treat differently.
  SlotDialogAnswer save(QString name, std::optional<double> speed, bool overwrite = false) {
    SlotDialogAnswer a;
    a.action = SlotDialogAction::save;
    a.nameText = std::move(name);
    a.speed = speed;
    a.overwrite = overwrite;
    return a;
  }
  const PracticeSession& session() const { return vm.session(); }
};

// The label becomes the last part of the test's name, so it has to be unique among the cases and
// made of letters, digits or underscores only.
struct NameCase {
  const char* label;
  QList<PracticeSlot> slots;
  QString expected;
};

class DefaultSlotName : public SlotLogic, public ::testing::WithParamInterface<NameCase> {};

// A has to be marked first, because the save chip opens no editor without it. Only the request
// that reaches the editor is checked here, not what is saved afterwards.
TEST_P(DefaultSlotName, SaveChipOpensTheEditorWithTheDefaultName) {
  pack.slots = GetParam().slots;
  start();
  vm.markStart(1000);
  await(slotsPart->saveCurrentAbAsSlot());
  ASSERT_EQ(editRequests.size(), 1u);
  EXPECT_TRUE(editRequests.front().isNew);
  EXPECT_EQ(editRequests.front().name, GetParam().expected);
}

// The expected number is one more than the count of slots not named 整段: no slots give 难点1, 整段 plus
// one other gives 难点2, two others give 难点3. A pack holding 整段 alone is the exception and proposes
// 副歌 instead of a numbered name.
INSTANTIATE_TEST_SUITE_P(
    Names, DefaultSlotName,
    ::testing::Values(
        NameCase{"none", {}, QStringLiteral("难点1")},
        NameCase{"wholeOnly", {makeSlot("slot_1", "整段", 0, 5000)}, QStringLiteral("副歌")},
        NameCase{"wholeAndOne",
                 {makeSlot("slot_1", "整段", 0, 5000), makeSlot("slot_2", "副歌", 1, 2)},
                 QStringLiteral("难点2")},
        NameCase{"twoNamed", {makeSlot("slot_1", "A", 0, 1), makeSlot("slot_2", "B", 1, 2)}, QStringLiteral("难点3")}),
    [](const auto& info) { return std::string(info.param.label); });

// The check for A comes before the dialog, so the user is told what to mark instead of filling in
// an editor whose slot would have no start.
TEST_F(SlotLogic, SaveChipWithoutAOpensNothing) {
  start();
  await(slotsPart->saveCurrentAbAsSlot());
  EXPECT_TRUE(editRequests.empty());
  EXPECT_EQ(notices, QStringList{QStringLiteral("请先点 A 标记起点，再点 B（可选）后保存")});
}

// 0.7999 is 0.0001 away from the preset 0.8 and becomes exactly 0.8, so an exact comparison holds.
// An existing slot also brings its stored marks along and offers the overwrite choice in place of
// the capture line.
TEST_F(SlotLogic, EditorSnapsAStoredSpeedToItsPreset) {
  pack.slots = {makeSlot("slot_1", "副歌", 1000, 4000, 0.7999), makeSlot("slot_2", "桥段", 5000, 6000, 0.66)};
  start();
  await(slotsPart->editSlot(pack.slots[0], false));
  await(slotsPart->editSlot(pack.slots[1], false));
  ASSERT_EQ(editRequests.size(), 2u);
  EXPECT_EQ(editRequests[0].speed, 0.8);
  EXPECT_FALSE(editRequests[0].isNew);
  EXPECT_TRUE(editRequests[0].showOverwrite);
  EXPECT_FALSE(editRequests[0].showCaptureLine);
  EXPECT_EQ(editRequests[0].storedStartMs, 1000);
  EXPECT_EQ(editRequests[0].storedEndMs, 4000);
  // No preset within 0.001: the speed stays as stored.
  EXPECT_EQ(editRequests[1].speed, 0.66);
}

// An empty speed on a new slot falls back to what the primary player runs at, here 0.65. For an
// existing slot the same answer removes the speed instead.
TEST_F(SlotLogic, NewSlotWithoutAChosenSpeedTakesThePrimarySpeed) {
  start();
  primary.speedValue = 0.65;
  vm.markStart(2000);
  vm.markEnd(5000);
  editAnswers.push_back(save(QStringLiteral("  副歌  "), std::nullopt));
  await(slotsPart->saveCurrentAbAsSlot());
  // The editor proposed the current speed as well (capturing A–B).
  EXPECT_EQ(editRequests.front().speed, 0.65);
  // One write carries both the new slot and its id as the last slot, so the stored pack is at no
  // point left with the slot but without it being active.
  ASSERT_EQ(writes.size(), 1u);
  const DancePack& written = writes.last();
  ASSERT_EQ(written.slots.size(), 1);
  const PracticeSlot& slot = written.slots[0];
  EXPECT_EQ(slot.id, QStringLiteral("slot_1700000000000"));
  EXPECT_EQ(slot.name, QStringLiteral("副歌"));
  EXPECT_EQ(slot.aMs, 2000);
  EXPECT_EQ(slot.bMs, 5000);
  EXPECT_EQ(slot.speed, 0.65);
  EXPECT_EQ(written.lastSlotId, slot.id);
  EXPECT_EQ(session().slotId, slot.id);
  // Both marks are set, so saving turns the A–B loop on; with A alone the mode is none.
  EXPECT_EQ(session().loopMode, PracticeLoopMode::ab);
  EXPECT_FALSE(slotsPart->showSlotsHint());
  EXPECT_EQ(notices.last(), QStringLiteral("已存「副歌」"));
}

// Writing the active slot's bounds also stores the player's speed in it. A chosen speed that was
// not applied to the player would therefore be overwritten by the next such write.
TEST_F(SlotLogic, TheChosenSpeedOfTheActiveSlotIsAppliedSoTheNextWriteKeepsIt) {
  pack.slots = {makeSlot("slot_1", "整段", 0, 9000, 1.0), makeSlot("slot_2", "桥段", 5000, 9000, 0.9)};
  pack.lastSlotId = QStringLiteral("slot_1");
  start();
  vm.markStart(1000);
  vm.markEnd(3000);
  // A new slot becomes the active one: its chosen speed plays from now on.
  editAnswers.push_back(save(QStringLiteral("副歌"), 0.75));
  await(slotsPart->saveCurrentAbAsSlot());
  EXPECT_EQ(speedCalls, (QList<std::pair<double, bool>>{{0.75, false}}));
  EXPECT_DOUBLE_EQ(primary.speedValue, 0.75);
  // The speed change came after the slot was stored, and the next bounds write keeps 0.75.
  ASSERT_EQ(writes.size(), 1);
  // The new slot was appended behind the two existing ones, hence index 2.
  await(slotsPart->updateActiveSlotBounds(false));
  EXPECT_EQ(writes.last().slots[2].name, QStringLiteral("副歌"));
  EXPECT_EQ(writes.last().slots[2].speed, 0.75);
  EXPECT_EQ(notices.last(), QStringLiteral("已存「副歌」"));

  // Editing the active slot to 0.5 applies it; editing another slot leaves the players alone.
  editAnswers.push_back(save(QStringLiteral("副歌"), 0.5));
  // The slot is taken from pack_, because pack still holds only the two slots of the setup.
  await(slotsPart->editSlot(pack_->slots[2], false));
  EXPECT_DOUBLE_EQ(primary.speedValue, 0.5);
  editAnswers.push_back(save(QStringLiteral("桥段"), 0.25));
  await(slotsPart->editSlot(pack_->slots[1], false));
  EXPECT_DOUBLE_EQ(primary.speedValue, 0.5);
  EXPECT_EQ(writes.last().slots[1].speed, 0.25);
  // The two calls are 0.75 for the new slot and 0.5 for the edit of the active one; 0.25 was only
  // stored.
  EXPECT_EQ(speedCalls.size(), 2);
}

// A name of blanks is empty after trimming and gets the fallback name. The ids have to differ even
// for saves in quick succession, because the session and lastSlotId refer to a slot by its id
// alone.
TEST_F(SlotLogic, BlankNameBecomesUnnamedAndIdsStayUniqueWithinOneMillisecond) {
  start();
  vm.markStart(1000);
  editAnswers.push_back(save(QStringLiteral("   "), 0.5));
  editAnswers.push_back(save(QStringLiteral("二"), 0.75));
  await(slotsPart->saveCurrentAbAsSlot());
  await(slotsPart->saveCurrentAbAsSlot());
  const DancePack& written = writes.last();
  ASSERT_EQ(written.slots.size(), 2);
  EXPECT_EQ(written.slots[0].name, QStringLiteral("未命名段"));
  EXPECT_EQ(written.slots[0].speed, 0.5);
  EXPECT_NE(written.slots[0].id, written.slots[1].id);
  // Only A: the slot has no B and no loop runs.
  EXPECT_FALSE(written.slots[1].bMs.has_value());
  EXPECT_EQ(session().loopMode, PracticeLoopMode::none);
}

// Without overwrite the slot keeps 1000–4000 although the session's A stands at 1500, and the
// empty speed clears the stored 0.75.
TEST_F(SlotLogic, EditingWithNoSpeedChosenRemovesTheSpeedAndKeepsTheMarks) {
  pack.slots = {makeSlot("slot_1", "副歌", 1000, 4000, 0.75), makeSlot("slot_2", "桥段", 5000, 9000, 0.5)};
  pack.lastSlotId = QStringLiteral("slot_1");
  start();
  vm.markStart(1500);  // session marks differ from the slot's; not captured without overwrite
  editAnswers.push_back(save(QStringLiteral("副歌改"), std::nullopt));
  await(slotsPart->editSlot(pack.slots[0], false));
  const PracticeSlot& slot = writes.last().slots[0];
  EXPECT_EQ(slot.id, QStringLiteral("slot_1"));
  EXPECT_EQ(slot.name, QStringLiteral("副歌改"));
  EXPECT_FALSE(slot.speed.has_value());
  EXPECT_EQ(slot.aMs, 1000);
  EXPECT_EQ(slot.bMs, 4000);
  // The active slot was edited: the session takes its marks again.
  EXPECT_EQ(session().startMs, 1000);
  EXPECT_EQ(session().endMs, 4000);
  EXPECT_EQ(notices.last(), QStringLiteral("已更新「副歌改」"));
}

// The marks 6000–7000 were set while slot_1 was active, yet they go into the slot being edited.
// That slot also becomes the stored last slot, as the session's marks are now its own.
TEST_F(SlotLogic, OverwriteTakesTheSessionMarks) {
  pack.slots = {makeSlot("slot_1", "副歌", 1000, 4000, 0.75), makeSlot("slot_2", "桥段", 5000, 9000)};
  pack.lastSlotId = QStringLiteral("slot_1");
  start();
  vm.markStart(6000);
  vm.markEnd(7000);
  editAnswers.push_back(save(QStringLiteral("桥段"), 0.9, true));
  await(slotsPart->editSlot(pack.slots[1], false));
  const DancePack& written = writes.last();
  EXPECT_EQ(written.slots[1].aMs, 6000);
  EXPECT_EQ(written.slots[1].bMs, 7000);
  EXPECT_EQ(written.slots[1].speed, 0.9);
  EXPECT_EQ(written.lastSlotId, QStringLiteral("slot_2"));
}

// Each edit takes the next queued answer: first an explicit cancel, then a default-made answer,
// which stands for a dialog closed without a choice.
TEST_F(SlotLogic, CancelAndDismissChangeNothing) {
  pack.slots = {makeSlot("slot_1", "副歌", 1000, 4000)};
  start();
  SlotDialogAnswer cancel;
  cancel.action = SlotDialogAction::cancel;
  editAnswers.push_back(cancel);
  editAnswers.push_back(SlotDialogAnswer{});
  await(slotsPart->editSlot(pack.slots[0], false));
  await(slotsPart->editSlot(pack.slots[0], false));
  EXPECT_TRUE(writes.isEmpty());
  EXPECT_TRUE(notices.isEmpty());
}

// The new slot stays in the pack in memory when storing it fails; it is not rolled back. Only the
// success notice is held back, so a notice implies a completed write.
TEST_F(SlotLogic, AFailedWriteKeepsTheChangeButReportsNoSuccess) {
  start();
  vm.markStart(1000);
  failWrites = true;
  editAnswers.push_back(save(QStringLiteral("副歌"), 0.5));
  await(slotsPart->saveCurrentAbAsSlot());
  ASSERT_TRUE(pack_);
  EXPECT_EQ(pack_->slots.size(), 1);
  EXPECT_TRUE(notices.isEmpty());
}

// A name that is empty after trimming ends the flow before any write. Renaming slot_2 leaves
// slot_1 active, so a rename does not switch slots.
TEST_F(SlotLogic, QuickRenameTrimsAndIgnoresEmptyNames) {
  pack.slots = {makeSlot("slot_1", "副歌", 1000, 4000), makeSlot("slot_2", "桥段", 5000, 9000)};
  pack.lastSlotId = QStringLiteral("slot_1");
  start();
  renameAnswer = QStringLiteral("   ");
  await(slotsPart->quickRenameSlot(pack.slots[1]));
  EXPECT_TRUE(writes.isEmpty());
  renameAnswer = QStringLiteral(" 高潮 ");
  await(slotsPart->quickRenameSlot(pack.slots[1]));
  ASSERT_EQ(writes.size(), 1);
  EXPECT_EQ(writes.last().slots[1].name, QStringLiteral("高潮"));
  EXPECT_EQ(writes.last().lastSlotId, QStringLiteral("slot_1"));
  EXPECT_EQ(notices.last(), QStringLiteral("已重命名为「高潮」"));
}

// The refusal comes before the confirmation question. A running training and its preparation are
// cancelled all the same, so a refused delete is not free of side effects.
TEST_F(SlotLogic, TheLastSlotCannotBeDeleted) {
  pack.slots = {makeSlot("slot_1", "整段", 0, 4000)};
  start();
  await(slotsPart->deleteSlot(pack.slots[0]));
  EXPECT_TRUE(confirmAsked.isEmpty());
  EXPECT_TRUE(writes.isEmpty());
  EXPECT_EQ(notices, QStringList{QStringLiteral("至少保留一段")});
  EXPECT_EQ(trainingCancels, 1);
  EXPECT_EQ(preparationCancels, 1);
}

// The session must not keep the id of a slot that is gone, so it takes over slot_2 with its marks
// 5000–9000, and the loop is on because both are set.
TEST_F(SlotLogic, DeletingTheActiveSlotActivatesTheFirstRemaining) {
  pack.slots = {makeSlot("slot_1", "副歌", 1000, 4000), makeSlot("slot_2", "桥段", 5000, 9000),
                makeSlot("slot_3", "结尾", 10000, 12000)};
  pack.lastSlotId = QStringLiteral("slot_1");
  start();
  await(slotsPart->deleteSlot(pack.slots[0]));
  EXPECT_EQ(confirmAsked, QStringList{QStringLiteral("副歌")});
  const DancePack& written = writes.last();
  EXPECT_EQ(written.slots.size(), 2);
  EXPECT_EQ(written.lastSlotId, QStringLiteral("slot_2"));
  EXPECT_EQ(session().slotId, QStringLiteral("slot_2"));
  EXPECT_EQ(session().startMs, 5000);
  EXPECT_EQ(session().endMs, 9000);
  EXPECT_EQ(session().loopMode, PracticeLoopMode::ab);
  EXPECT_EQ(notices.last(), QStringLiteral("已删除「副歌」"));
}

// Deleting loads the active slot again even when it is not the one removed: the cleared session
// gets 1000–4000 and its loop back from the stored slot.
TEST_F(SlotLogic, DeletingAnotherSlotReloadsTheActiveSlotsStoredMarks) {
  pack.slots = {makeSlot("slot_1", "副歌", 1000, 4000), makeSlot("slot_2", "桥段", 5000, 9000)};
  pack.lastSlotId = QStringLiteral("slot_1");
  start();
  vm.clearLoop();  // the session's marks moved away from the stored ones
  await(slotsPart->deleteSlot(pack.slots[1]));
  EXPECT_EQ(writes.last().slots.size(), 1);
  EXPECT_EQ(session().slotId, QStringLiteral("slot_1"));
  EXPECT_EQ(session().startMs, 1000);
  EXPECT_EQ(session().endMs, 4000);
  EXPECT_EQ(session().loopMode, PracticeLoopMode::ab);
}

TEST_F(SlotLogic, DeclinedConfirmationDeletesNothing) {
  pack.slots = {makeSlot("slot_1", "副歌", 1000, 4000), makeSlot("slot_2", "桥段", 5000, 9000)};
  start();
  confirmAnswer = false;
  await(slotsPart->deleteSlot(pack.slots[1]));
  EXPECT_TRUE(writes.isEmpty());
  EXPECT_EQ(pack_->slots.size(), 2);
}

// The panel only picks the entry; each choice leads into the same flow as the direct call, with
// its own dialog. That is why the edit request, the confirmation and the new name serve as proof.
TEST_F(SlotLogic, LongPressPanelRunsTheChosenEntry) {
  pack.slots = {makeSlot("slot_1", "副歌", 1000, 4000), makeSlot("slot_2", "桥段", 5000, 9000)};
  start();
  panelChoice = SlotPanelChoice::edit;
  await(slotsPart->onSlotLongPress(pack.slots[1]));
  ASSERT_EQ(editRequests.size(), 1u);
  EXPECT_EQ(editRequests.front().name, QStringLiteral("桥段"));
  panelChoice = SlotPanelChoice::remove;
  await(slotsPart->onSlotLongPress(pack.slots[1]));
  EXPECT_EQ(confirmAsked, QStringList{QStringLiteral("桥段")});
  panelChoice = SlotPanelChoice::rename;
  renameAnswer = QStringLiteral("新名");
  await(slotsPart->onSlotLongPress(pack_->slots[0]));
  EXPECT_EQ(pack_->slots[0].name, QStringLiteral("新名"));
}

TEST_F(SlotLogic, JumpAppliesMarksSpeedSeekAndWritesForced) {
  pack.slots = {makeSlot("slot_1", "副歌", 1000, 4000), makeSlot("slot_2", "桥段", 5000, 9000, 0.75)};
  pack.lastSlotId = QStringLiteral("slot_1");
  start();
  // Puts the session on another loop first, so that the ab mode and the marks found below can only
  // come from the jump.
  vm.enableEightCount(2000, 3000);
  await(slotsPart->jumpSlot(pack.slots[1]));
  EXPECT_EQ(session().slotId, QStringLiteral("slot_2"));
  EXPECT_EQ(session().startMs, 5000);
  EXPECT_EQ(session().endMs, 9000);
  EXPECT_EQ(session().loopMode, PracticeLoopMode::ab);
  EXPECT_EQ(speedCalls, (QList<std::pair<double, bool>>{{0.75, false}}));
  EXPECT_EQ(primary.positionValue, milliseconds(5000));
  // Exactly one progress write, and a forced one, so the new slot and position are stored at once.
  EXPECT_EQ(persists, QList<bool>{true});
  EXPECT_EQ(notices.last(), QStringLiteral("跳入「桥段」 · 00:05–00:09 · 0.75×"));
  EXPECT_GE(trainingCancels, 1);
}

// The slot being left takes the session's marks and the player's speed: 1000–4000 at 0.5 becomes
// 1200–3800 at 0.6. This has to happen before the session loads slot_2, which replaces those
// marks. The first write still names slot_1 as last slot, which shows the order.
TEST_F(SlotLogic, JumpWritesTheCurrentMarksIntoTheSlotActiveBefore) {
  pack.slots = {makeSlot("slot_1", "副歌", 1000, 4000, 0.5), makeSlot("slot_2", "桥段", 5000, 9000)};
  pack.lastSlotId = QStringLiteral("slot_1");
  start();
  primary.speedValue = 0.6;
  vm.markStart(1200);
  vm.markEnd(3800);
  await(slotsPart->jumpSlot(pack.slots[1]));
  ASSERT_FALSE(writes.isEmpty());
  const PracticeSlot before = writes.first().slots[0];
  EXPECT_EQ(before.aMs, 1200);
  EXPECT_EQ(before.bMs, 3800);
  EXPECT_EQ(before.speed, 0.6);
  EXPECT_EQ(writes.first().lastSlotId, QStringLiteral("slot_1"));
}

// An empty slot still becomes the target, but it clears the session's marks, and with no A there
// is nowhere to seek. With no speed of its own it leaves the player's speed alone, and the notice
// shows just the name.
TEST_F(SlotLogic, JumpToASlotWithoutALeavesThePlayheadAndTheLoopOff) {
  pack.slots = {makeSlot("slot_1", "副歌", 1000, 4000), makeSlot("slot_2", "空段", std::nullopt, std::nullopt)};
  pack.lastSlotId = QStringLiteral("slot_1");
  start();
  primary.positionValue = milliseconds(2500);
  // Drops entries logged during the setup. The log check below also catches a seek to 2500 itself,
  // which the position alone would not reveal.
  primary.log().clear();
  await(slotsPart->jumpSlot(pack.slots[1]));
  EXPECT_EQ(primary.positionValue, milliseconds(2500));
  EXPECT_FALSE(primary.log().of(QStringLiteral("primary")).join(',').contains(QStringLiteral("seek")));
  EXPECT_EQ(session().loopMode, PracticeLoopMode::none);
  EXPECT_FALSE(session().startMs.has_value());
  EXPECT_FALSE(session().endMs.has_value());
  EXPECT_TRUE(speedCalls.isEmpty());
  EXPECT_EQ(notices.last(), QStringLiteral("跳入「空段」"));
}

// The jump first stores 1500–3500 in the slot and then has to look it up again by id; going by the
// chip's copy would seek to 1000. In the notice 3500 ms reads 00:03, since times are cut to whole
// seconds, not rounded.
TEST_F(SlotLogic, TappingTheActiveChipAgainJumpsToItsCurrentA) {
  pack.slots = {makeSlot("slot_1", "副歌", 1000, 4000), makeSlot("slot_2", "桥段", 5000, 9000)};
  pack.lastSlotId = QStringLiteral("slot_1");
  start();
  vm.markStart(1500);
  vm.markEnd(3500);
  primary.positionValue = milliseconds(3400);
  // The chip's copy still holds the old A: the jump uses the marks just written.
  await(slotsPart->jumpSlot(pack.slots[0]));
  EXPECT_EQ(primary.positionValue, milliseconds(1500));
  EXPECT_EQ(session().startMs, 1500);
  EXPECT_EQ(session().endMs, 3500);
  EXPECT_EQ(notices.last(), QStringLiteral("跳入「副歌」 · 00:01–00:03 · 1×"));
}

// The recording check comes before everything that stores: even the marks of the slot being left
// are not written.
TEST_F(SlotLogic, JumpIsRefusedWhileRecording) {
  pack.slots = {makeSlot("slot_1", "副歌", 1000, 4000), makeSlot("slot_2", "桥段", 5000, 9000)};
  pack.lastSlotId = QStringLiteral("slot_1");
  start();
  recording = true;
  await(slotsPart->jumpSlot(pack.slots[1]));
  EXPECT_EQ(session().slotId, QStringLiteral("slot_1"));
  EXPECT_TRUE(writes.isEmpty());
}

// A mark the session lacks does not erase the stored one, so a slot can hold A 6000 with B 4000;
// code reading slots cannot rely on A being before B. Passing true is what removes both marks, and
// the speed follows the player in either case.
TEST_F(SlotLogic, ActiveSlotFollowsMarksAndClears) {
  pack.slots = {makeSlot("slot_1", "副歌", 1000, 4000, 0.5), makeSlot("slot_2", "桥段", 5000, 9000)};
  pack.lastSlotId = QStringLiteral("slot_1");
  start();
  primary.speedValue = 0.8;
  // A beyond the old B: the session has no B, the slot keeps its old B.
  vm.markStart(6000);
  await(slotsPart->updateActiveSlotBounds(false));
  EXPECT_EQ(writes.last().slots[0].aMs, 6000);
  EXPECT_EQ(writes.last().slots[0].bMs, 4000);
  EXPECT_EQ(writes.last().slots[0].speed, 0.8);
  await(slotsPart->updateActiveSlotBounds(true));
  EXPECT_FALSE(writes.last().slots[0].aMs.has_value());
  EXPECT_FALSE(writes.last().slots[0].bMs.has_value());
  EXPECT_EQ(writes.last().slots[0].speed, 0.8);
  // Without an active slot nothing is written.
  vm.setSlot(std::nullopt);
  const auto count = writes.size();
  await(slotsPart->updateActiveSlotBounds(false));
  EXPECT_EQ(writes.size(), count);
}

}  // namespace
}  // namespace vantelo::test
