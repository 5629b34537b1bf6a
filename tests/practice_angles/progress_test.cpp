// The progress matrix: its rows and columns, the cells' levels, taps that cycle and write the
// pack, and "练过标记 · n" in the slots strip.

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "angles_fixture.h"
#include "features/practice/presentation/controller/practice_progress.h"
#include "features/practice/presentation/controller/practice_state.h"
#include "features/practice/presentation/widgets/progress_matrix_sheet.h"
#include "features/practice/presentation/widgets/slots_strip.h"

namespace vantelo::test {
namespace {

// Fills in id and name and leaves the slot's other members at their defaults, which is enough for
// the matrix rows.
PracticeSlot slotNamed(QString id, QString name) {
  PracticeSlot s;
  s.id = std::move(id);
  s.name = std::move(name);
  return s;
}

// Tests put their slots and marks into pack before open() and then compare three places a tap must
// reach: the pack returned by the task, the controller's copy in c->pack() and the one in the
// store. progress() goes through c without a check, so it is called after open().
class ProgressTest : public AnglesTest {
 protected:
  PracticeProgress& progress() { return *c->progressPart(); }
};

TEST(ProgressMatrixTexts, SpeedHeadersCellsAndRows) {
  // The order of the speeds is the order of the columns, so column 3 in the sheet tests below is
  // 1×.
  QStringList headers;
  for (double speed : kProgressMatrixSpeeds) headers << progressSpeedHeader(speed);
  EXPECT_EQ(headers, (QStringList{"0.5×", "0.75×", "0.9×", "1×"}));
  EXPECT_EQ(progressCellText(0), QStringLiteral("·"));
  EXPECT_EQ(progressCellText(1), QStringLiteral("练"));
  EXPECT_EQ(progressCellText(2), QStringLiteral("过"));
  DancePack pack;
  // Without slots the matrix falls back to one row for the whole video. Once slots exist that row
  // is gone: two slots give two rows, not three.
  EXPECT_EQ(progressMatrixRows(pack), (QList<ProgressMatrixRow>{{"__pack__", "整段"}}));
  pack.slots = {slotNamed("slot_1", "副歌"), slotNamed("slot_2", "桥段")};
  EXPECT_EQ(progressMatrixRows(pack), (QList<ProgressMatrixRow>{{"slot_1", "副歌"}, {"slot_2", "桥段"}}));
  // A count of zero drops the "· n" part instead of showing "· 0".
  EXPECT_EQ(progressButtonLabel(0), QStringLiteral("练过标记"));
  EXPECT_EQ(progressButtonLabel(3), QStringLiteral("练过标记 · 3"));
}

TEST_F(ProgressTest, TheWholeVideoRowCyclesPractisedPassedRemoved) {
  open();
  const QString whole = QString::fromLatin1(kWholePackSlotId);
  QList<int> levels;
  QList<int> counts;
  // From no mark, the taps give level 1, level 2 and then level 0. Level 0 is stored as an absent
  // mark, so the counts are 1, 1, 0; the second tap changes the existing mark rather than adding
  // one.
  for (int tap = 0; tap < 3; ++tap) {
    const DancePack answered = await(progress().cycleProgressMark(whole, 0.5));
    levels << answered.progressLevel(whole, 0.5);
    counts << int(store.byId(pack.id)->progressMarks.size());
    // The controller's copy and the published count must already match when the task finishes,
    // since the strip's label is built from a mark count.
    EXPECT_EQ(c->pack()->progressMarks, answered.progressMarks);
    EXPECT_EQ(c->state().progress.markCount, counts.last());
  }
  EXPECT_EQ(levels, (QList<int>{1, 2, 0}));
  EXPECT_EQ(counts, (QList<int>{1, 1, 0}));
}

TEST_F(ProgressTest, AFailedWriteLeavesThePackCopyAndTheSheetAsTheyWere) {
  open();
  // Set after open(), so loading the pack still works with a healthy store and the failure meets
  // the mark's write.
  store.failWrites = true;
  EXPECT_THROW(await(progress().cycleProgressMark(QStringLiteral("__pack__"), 1.0)), FileSystemError);
  // The copy may change only after the write has succeeded; otherwise the screen would show a mark
  // that the store does not have.
  EXPECT_TRUE(c->pack()->progressMarks.isEmpty());
  // The sheet's tap fails the same way and keeps its pack.
  ProgressMatrixSheet sheet(*c->pack(), kProgressMatrixSpeeds,
                            [this](QString id, double speed) { return progress().cycleProgressMark(id, speed); });
  EXPECT_THROW(await(sheet.tapCell(0, 3)), FileSystemError);
  EXPECT_EQ(sheet.cell(0, 3)->text(), QStringLiteral("·"));
}

TEST_F(ProgressTest, TheSheetShowsLevelsAndTakesTheAnswerOfEachTap) {
  pack.slots = {slotNamed("slot_1", "副歌"), slotNamed("slot_2", "桥段")};
  pack.progressMarks = {ProgressCell{QStringLiteral("slot_2"), 0.7501, 2}};
  open();
  ProgressMatrixSheet sheet(*c->pack(), kProgressMatrixSpeeds,
                            [this](QString id, double speed) { return progress().cycleProgressMark(id, speed); });
  // A mark stored at 0.7501 belongs to the 0.75× column.
  EXPECT_EQ(sheet.cell(1, 1)->text(), QStringLiteral("过"));
  EXPECT_EQ(sheet.cell(1, 0)->text(), QStringLiteral("·"));
  // The same speed in the other slot stays empty, as does the other speed in the same slot: a cell
  // matches on slot and speed together.
  EXPECT_EQ(sheet.cell(0, 1)->text(), QStringLiteral("·"));
  // Two slots fill rows 0 and 1, and a row past the last one answers with a null pointer.
  EXPECT_EQ(sheet.cell(2, 0), nullptr);
  // A click hands back no task to await, so the test polls the cell's text until the answer has
  // arrived.
  QTest::mouseClick(sheet.cell(0, 2), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.cell(0, 2)->text() == QStringLiteral("练"); }, 2000));
  EXPECT_EQ(store.byId(pack.id)->progressLevel(QStringLiteral("slot_1"), 0.9), 1);
  EXPECT_EQ(sheet.cell(0, 2)->property("level").toInt(), 1);
  // Passed → removed on the 0.75× cell of the second slot.
  await(sheet.tapCell(1, 1));
  EXPECT_EQ(sheet.cell(1, 1)->text(), QStringLiteral("·"));
  // One mark at the start, one added for slot_1 at 0.9×, and the one of slot_2 removed leaves one.
  EXPECT_EQ(sheet.pack().progressMarks.size(), 1);
}

TEST_F(ProgressTest, CyclingBeforeThePackIsLoadedFails) {
  // A workspace that has not opened its pack yet.
  PracticeScreenConfig config;
  config.packId = pack.id;
  PracticeController unopened(config, services(), clock);
  try {
    await(unopened.progressPart()->cycleProgressMark(QStringLiteral("__pack__"), 0.5));
    // FAIL returns from the test if nothing was thrown. An exception of another type is not caught
    // below and fails the test as well.
    FAIL() << "no error";
  } catch (const StateError& error) {
    EXPECT_EQ(error.message(), QStringLiteral("舞段未就绪"));
  }
}

TEST_F(ProgressTest, TheMatrixOpensOnThePackAndTheStripCountsTheMarks) {
  withScreen = true;
  pack.progressMarks = {ProgressCell{QStringLiteral("__pack__"), 0.5, 1},
                        ProgressCell{QStringLiteral("__pack__"), 1.0, 2}};
  open();
  std::optional<DancePack> shownWith;
  ProgressCycle given;
  // The replacement must be in place before the click. It shows no widget and just keeps the pack
  // and the callback it was given.
  progress().setMatrixSheet([&](QWidget*, ProgressCycle cycle, DancePack shown) -> QCoro::Task<void> {
    shownWith = shown;
    given = cycle;
    return answerVoid();
  });
  auto* strip = screen->findChild<SlotsStrip*>();
  ASSERT_NE(strip, nullptr);
  ASSERT_NE(strip->progressButton(), nullptr);
  EXPECT_EQ(strip->progressButton()->text(), QStringLiteral("练过标记 · 2"));
  QTest::mouseClick(strip->progressButton(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return shownWith.has_value(); }, 2000));
  EXPECT_EQ(shownWith->progressMarks.size(), 2);
  // The sheet's callback is the part's cycle: one more mark shows in the strip after a rebuild.
  ASSERT_TRUE(given);
  // The pack has marks at 0.5 and 1.0, so cycling 0.75 adds a third instead of raising the level
  // of an existing one.
  await(given(QStringLiteral("__pack__"), 0.75));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        // The strip is looked up again on each poll, because a rebuild can replace the widget and
        // leave the earlier pointer dangling.
        auto* s = screen->findChild<SlotsStrip*>();
        return s && s->progressButton() && s->progressButton()->text() == QStringLiteral("练过标记 · 3");
      },
      2000));
}

TEST_F(ProgressTest, TheRealSheetCyclesACellOfTheStoredPack) {
  withScreen = true;
  open();
  auto* strip = screen->findChild<SlotsStrip*>();
  ASSERT_NE(strip, nullptr);
  QTest::mouseClick(strip->progressButton(), Qt::LeftButton);
  ProgressMatrixSheet* sheet = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (sheet = navigator.findChild<ProgressMatrixSheet*>()) != nullptr; }, 2000));
  // No slots: the one row "整段" under "__pack__".
  ASSERT_NE(sheet->cell(0, 0), nullptr);
  EXPECT_EQ(sheet->cell(1, 0), nullptr);
  QTest::mouseClick(sheet->cell(0, 0), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->cell(0, 0)->text() == QStringLiteral("练"); }, 2000));
  EXPECT_EQ(store.byId(pack.id)->progressLevel(QStringLiteral("__pack__"), 0.5), 1);
  // Closing may delete the sheet. The guarded pointer turns null in that case, so the wait accepts
  // either a deleted or a hidden sheet without touching freed memory.
  QPointer<ProgressMatrixSheet> guard(sheet);
  QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !guard || !guard->isVisible(); }, 2000));
}

}  // namespace
}  // namespace vantelo::test
