/*
 * Pins down the pure rules for practice slots and the packs that hold them. Small literal slots
 * and packs go in, and the returned values are compared as a whole, so a field that changes by
 * accident fails a test too. The cases run from naming and lookup, through filling and reading the
 * slot editor, to changes of a whole pack. An absent optional carries meaning throughout:
 * depending on the function it keeps, clears or replaces a stored value.
 */
#include "features/practice/domain/entities/slot_operations.h"

#include <gtest/gtest.h>

using namespace vantelo;

namespace {

PracticeSlot slot(const char* id, const char* name, std::optional<qint64> a = std::nullopt,
                  std::optional<qint64> b = std::nullopt, std::optional<double> speed = std::nullopt) {
  return PracticeSlot{id, QString::fromUtf8(name), a, b, speed};
}

DancePack packWith(QList<PracticeSlot> slots, std::optional<QString> lastSlotId = std::nullopt) {
  DancePack p;
  p.id = "pack_1";
  p.slots = std::move(slots);
  p.lastSlotId = std::move(lastSlotId);
  return p;
}

}  // namespace

// The number in a default name is not simply the slot count plus one: two slots called A and B
// give 难点3, while 整段 and 副歌 give 难点2.
TEST(SlotRules, DefaultNamesAndIds) {
  EXPECT_EQ(defaultNewSlotName({}), "难点1");
  EXPECT_EQ(defaultNewSlotName({slot("s", "整段")}), "副歌");
  EXPECT_EQ(defaultNewSlotName({slot("s", "整段"), slot("t", "副歌")}), "难点2");
  EXPECT_EQ(defaultNewSlotName({slot("s", "A"), slot("t", "B")}), "难点3");
  EXPECT_EQ(defaultNewSlotName({slot("s", "A")}), "难点2");
  EXPECT_EQ(slotNameOrDefault("  副歌 "), "副歌");
  EXPECT_EQ(slotNameOrDefault(" \t"), "未命名段");
  EXPECT_EQ(newSlotId(1700000000123), "slot_1700000000123");
}

TEST(SlotRules, SpeedPresetsMatchWithinOneThousandth) {
  // The preset itself comes back, not the input: 0.7999 yields exactly 0.8. At 0.801, a full
  // thousandth away, nothing matches any more.
  EXPECT_EQ(matchingSlotSpeedPreset(0.7999), 0.8);
  EXPECT_EQ(matchingSlotSpeedPreset(1.0), 1.0);
  EXPECT_FALSE(matchingSlotSpeedPreset(0.801));
  EXPECT_FALSE(matchingSlotSpeedPreset(0.6));
}

TEST(SlotRules, LookupAndLoopRule) {
  // Two slots share the id "b" on purpose; the lookup answers with the first in list order.
  const QList<PracticeSlot> list = {slot("a", "A"), slot("b", "B1"), slot("b", "B2")};
  EXPECT_EQ(slotById(list, QString("b"))->name, "B1");
  EXPECT_FALSE(slotById(list, std::nullopt));
  EXPECT_FALSE(slotById(list, QString("z")));
  EXPECT_TRUE(slotLoopEnabled(0, 1));
  // A loop needs both marks and an end after its start, so equal marks do not count.
  EXPECT_FALSE(slotLoopEnabled(1, 1));
  EXPECT_FALSE(slotLoopEnabled(0, std::nullopt));
  EXPECT_FALSE(slotLoopEnabled(std::nullopt, 5));
}

TEST(SlotEditor, SetupForNewAndExistingSlots) {
  const QList<PracticeSlot> list = {slot("s", "整段")};
  // With 整段 already taken the name becomes 副歌, and the session speed 0.7999 is offered as the
  // preset 0.8.
  const SlotEditorSetup fresh = slotEditorSetup(list, std::nullopt, true, 0.7999);
  EXPECT_TRUE(fresh.isNew);
  EXPECT_EQ(fresh.name, "副歌");
  EXPECT_EQ(fresh.speed, 0.8);
  EXPECT_TRUE(fresh.captureAb);

  const SlotEditorSetup plain = slotEditorSetup(list, std::nullopt, false, 0.7);
  EXPECT_FALSE(plain.speed);
  EXPECT_TRUE(plain.captureAb);

  // A slot's own speed wins over the session's 1.0 and is kept as stored, even though 0.6 matches
  // no preset.
  const SlotEditorSetup edit = slotEditorSetup(list, slot("s", "整段", 0, 10, 0.6), false, 1.0);
  EXPECT_FALSE(edit.isNew);
  EXPECT_EQ(edit.name, "整段");
  EXPECT_EQ(edit.speed, 0.6);
  EXPECT_FALSE(edit.captureAb);
  EXPECT_EQ(slotEditorSetup(list, slot("s", "x"), true, 0.9).speed, 0.9);
  EXPECT_FALSE(slotEditorSetup(list, slot("s", "x"), false, 0.9).speed);
}

TEST(SlotEditor, NewSlotAlwaysGetsASpeedAndTheSessionMarks) {
  // With no speed chosen, a new slot takes the current 0.65. The missing end mark stays missing.
  const PracticeSlot s = slotFromEditor(
      {.newId = "slot_9", .nameText = "  ", .sessionStartMs = 1000, .sessionEndMs = std::nullopt, .currentSpeed = 0.65});
  EXPECT_EQ(s, slot("slot_9", "未命名段", 1000, std::nullopt, 0.65));
  EXPECT_EQ(slotFromEditor({.newId = "slot_9", .nameText = "A", .chosenSpeed = 0.5, .currentSpeed = 0.65}).speed, 0.5);
}

TEST(SlotEditor, ExistingSlotKeepsIdAndCanLoseItsSpeed) {
  const PracticeSlot old = slot("slot_1", "旧", 100, 200, 0.75);
  // The existing id beats newId, and without captureAb the old marks 100 and 200 survive. An empty
  // chosenSpeed erases the stored 0.75 instead of keeping it.
  EXPECT_EQ(slotFromEditor({.existing = old,
                            .newId = "slot_9",
                            .nameText = "新",
                            .captureAb = false,
                            .sessionStartMs = 5,
                            .sessionEndMs = 6,
                            .chosenSpeed = std::nullopt}),
            slot("slot_1", "新", 100, 200, std::nullopt));
  // Capturing replaces both marks together: the session has no end, so the old 200 is dropped
  // rather than paired with the new start 5.
  EXPECT_EQ(slotFromEditor({.existing = old,
                            .nameText = "新",
                            .captureAb = true,
                            .sessionStartMs = 5,
                            .sessionEndMs = std::nullopt,
                            .chosenSpeed = 0.9}),
            slot("slot_1", "新", 5, std::nullopt, 0.9));
}

TEST(SlotPackChanges, NewReplacedAndRenamed) {
  const DancePack p = packWith({slot("a", "A", 0, 10), slot("b", "B")}, QString("a"));
  const DancePack added = packWithNewSlot(p, slot("c", "C"));
  ASSERT_EQ(added.slots.size(), 3);
  EXPECT_EQ(added.slots[2].id, "c");
  EXPECT_EQ(added.lastSlotId, "c");
  // Changes are made on a copy; the pack passed in still has its two slots.
  EXPECT_EQ(p.slots.size(), 2);

  const DancePack replaced = packWithReplacedSlot(p, slot("b", "B2", 1, 2));
  EXPECT_EQ(replaced.slots[1], slot("b", "B2", 1, 2));
  EXPECT_EQ(replaced.slots[0], p.slots[0]);
  EXPECT_EQ(replaced.lastSlotId, "b");

  const auto renamed = packWithRenamedSlot(p, "b", "  新名 ");
  ASSERT_TRUE(renamed);
  EXPECT_EQ(renamed->slots[1].name, "新名");
  // Renaming leaves lastSlotId alone, unlike adding or replacing a slot, which both move it.
  EXPECT_EQ(renamed->lastSlotId, "a");
  EXPECT_FALSE(packWithRenamedSlot(p, "b", "   "));
  EXPECT_FALSE(packWithRenamedSlot(p, "zz", "x"));
}

TEST(SlotPackChanges, DeletingKeepsTheLastSlotAndPicksTheNextActive) {
  // A pack's only slot cannot be deleted; the result is empty.
  EXPECT_FALSE(deleteSlotFromPack(packWith({slot("a", "A")}), "a", QString("a")));

  const DancePack p = packWith({slot("a", "A", 0, 10), slot("b", "B", 20, 30), slot("c", "C")}, QString("b"));
  const auto activeGone = deleteSlotFromPack(p, "b", QString("b"));
  ASSERT_TRUE(activeGone);
  EXPECT_EQ(activeGone->nextActiveId, "a");
  EXPECT_EQ(activeGone->pack.lastSlotId, "a");
  EXPECT_EQ(activeGone->pack.slots.size(), 2);

  const auto otherGone = deleteSlotFromPack(p, "c", QString("b"));
  EXPECT_EQ(otherGone->nextActiveId, "b");
  EXPECT_EQ(otherGone->pack.lastSlotId, "b");

  // With nothing active, nothing becomes active, and lastSlotId can stay because "b" still exists.
  const auto noneActive = deleteSlotFromPack(p, "a", std::nullopt);
  EXPECT_FALSE(noneActive->nextActiveId);
  EXPECT_EQ(noneActive->pack.lastSlotId, "b");  // stays as stored
}

TEST(SlotPackChanges, ActiveSlotFollowsTheMarks) {
  const DancePack p = packWith({slot("a", "A", 100, 900, 0.5), slot("b", "B")});
  // An absent mark here means "leave it": the start moves to 200 while the end stays 900.
  const DancePack moved = packWithActiveSlotBounds(p, "a", 200, std::nullopt, 0.75, false);
  EXPECT_EQ(moved.slots[0], slot("a", "A", 200, 900, 0.75));
  EXPECT_EQ(moved.lastSlotId, "a");
  // The clear flag overrides the other arguments: both marks go, 200 and 300 are ignored, and the
  // speed stays 0.5.
  const DancePack cleared = packWithActiveSlotBounds(p, "a", 200, 300, 0.75, true);
  EXPECT_EQ(cleared.slots[0], slot("a", "A", std::nullopt, std::nullopt, 0.5));
  EXPECT_EQ(packWithActiveSlotBounds(p, "zz", 1, 2, 1.0, false), p);
}

TEST(SlotPackChanges, ProgressWritesTakeTheSessionMarksClearingAbsentOnes) {
  const QList<PracticeSlot> list = {slot("a", "A", 100, 900, 0.5), slot("b", "B", 1, 2)};
  EXPECT_EQ(slotsWithCurrentAb(list, std::nullopt, 5, 6, 1.0), list);
  // Unlike packWithActiveSlotBounds, an absent mark erases the stored one, so the old end 900
  // disappears.
  const auto written = slotsWithCurrentAb(list, QString("a"), 1000, std::nullopt, 0.8);
  EXPECT_EQ(written[0], slot("a", "A", 1000, std::nullopt, 0.8));
  EXPECT_EQ(written[1], list[1]);
}
