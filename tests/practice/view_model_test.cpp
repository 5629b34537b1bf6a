/*
 * Checks how a practice session is restored from a stored pack and how marks, loop mode and
 * playback updates change it afterwards. Small helpers build a pack, restoreFromPack() or
 * sessionFromPack() turns it into a session, and the tests read the result through session() and
 * its activeLoopRange(). A spy on changed() shows which operations notify and which stay silent.
 * The longer tests keep one view model throughout, so their steps build on each other and cannot
 * be reordered freely.
 */
#include "features/practice/presentation/view_models/practice_view_model.h"

#include <QSignalSpy>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

#include "core/errors.h"
#include "features/media_library/domain/entities/dance_pack.h"

using namespace vantelo;

namespace {

// Either mark may be missing, which the restore tests use for a slot that cannot loop.
PracticeSlot slot(QString id, std::optional<qint64> a, std::optional<qint64> b) {
  PracticeSlot s;
  s.id = std::move(id);
  // Reads s.id because the parameter has already been moved from.
  s.name = s.id;
  s.aMs = a;
  s.bMs = b;
  return s;
}

// The position, speed and mirror are fixed and unlike a fresh start (0 and 1.0), so a test can
// tell restored values from defaults.
DancePack packWith(QList<PracticeSlot> slotItems, std::optional<QString> lastSlot, QString loopMode) {
  DancePack pack;
  pack.id = QStringLiteral("pack_1");
  pack.slots = std::move(slotItems);
  pack.lastSlotId = std::move(lastSlot);
  pack.lastLoopMode = std::move(loopMode);
  pack.lastPositionMs = 42'000;
  pack.lastSpeed = 0.7;
  pack.mirrorDefault = true;
  return pack;
}

}  // namespace

TEST(PracticeViewModel, RestoresSlotLoopAndPlaceFromThePack) {
  PracticeViewModel vm;
  QSignalSpy spy(&vm, &PracticeViewModel::changed);
  const auto slotItems = QList<PracticeSlot>{slot("slot_1", 1000, 3000), slot("slot_2", 5000, 9000)};

  vm.restoreFromPack(packWith(slotItems, QStringLiteral("slot_2"), QStringLiteral("ab")), true);
  // The whole restore notifies once, although it sets many fields.
  EXPECT_EQ(spy.count(), 1);
  EXPECT_EQ(vm.session().slotId, QStringLiteral("slot_2"));
  EXPECT_EQ(vm.session().activeLoopRange(), (LoopRange{5000, 9000}));
  // The stored place is kept even though it lies outside the loop of 5000 to 9000.
  EXPECT_EQ(vm.session().positionMs, 42'000);
  EXPECT_DOUBLE_EQ(vm.session().speed, 0.7);
  EXPECT_TRUE(vm.session().mirrored);
  EXPECT_EQ(vm.session().mode, PracticeMode::solo);

  // A deleted slot falls back to the first one.
  vm.restoreFromPack(packWith(slotItems, QStringLiteral("slot_gone"), QStringLiteral("eightCount")), true);
  EXPECT_EQ(vm.session().slotId, QStringLiteral("slot_1"));
  EXPECT_EQ(vm.session().loopMode, PracticeLoopMode::eightCount);

  // "none" keeps the marks but no active range.
  vm.restoreFromPack(packWith(slotItems, QStringLiteral("slot_1"), QStringLiteral("none")), true);
  EXPECT_EQ(vm.session().startMs, 1000);
  EXPECT_EQ(vm.session().endMs, 3000);
  EXPECT_FALSE(vm.session().activeLoopRange());

  // No slotItems at all: no loop; import screen (no resume): start at 0 and 1.0.
  vm.restoreFromPack(packWith({}, QStringLiteral("slot_1"), QStringLiteral("ab")), false);
  // The pack still names slot_1 and the "ab" loop, but with no slots to find both are dropped.
  EXPECT_FALSE(vm.session().slotId);
  EXPECT_EQ(vm.session().loopMode, PracticeLoopMode::none);
  EXPECT_EQ(vm.session().positionMs, 0);
  EXPECT_DOUBLE_EQ(vm.session().speed, 1.0);

  // A slot with A after B, or without B, never loops; unknown loop names loop A–B.
  vm.restoreFromPack(packWith({slot("s", 4000, 2000)}, std::nullopt, QStringLiteral("auto")), true);
  EXPECT_EQ(vm.session().loopMode, PracticeLoopMode::none);
  vm.restoreFromPack(packWith({slot("s", 1000, std::nullopt)}, std::nullopt, QStringLiteral("auto")), true);
  EXPECT_EQ(vm.session().loopMode, PracticeLoopMode::none);
  vm.restoreFromPack(packWith({slot("s", 0, 10)}, std::nullopt, QStringLiteral("auto")), true);
  // A at 0 is a real mark, not a missing one, so 0 to 10 is a valid loop.
  EXPECT_EQ(vm.session().loopMode, PracticeLoopMode::ab);
}

class StoredSpeed : public ::testing::TestWithParam<double> {};

TEST_P(StoredSpeed, BadSpeedsOpenAtNormalSpeed) {
  DancePack pack = packWith({}, std::nullopt, QStringLiteral("auto"));
  pack.lastSpeed = GetParam();
  pack.lastPositionMs = 0;
  EXPECT_DOUBLE_EQ(sessionFromPack(pack, true).speed, 1.0);
  EXPECT_EQ(sessionFromPack(pack, true).positionMs, 0);
}

// Infinity is greater than zero and NaN fails every ordered comparison, so a plain test for zero
// or less would let both through.
INSTANTIATE_TEST_SUITE_P(Values, StoredSpeed,
                         ::testing::Values(0.0, -0.5, std::numeric_limits<double>::infinity(),
                                           std::numeric_limits<double>::quiet_NaN()));

TEST(PracticeViewModel, MarksAndLoopOperations) {
  PracticeViewModel vm;
  QSignalSpy spy(&vm, &PracticeViewModel::changed);
  // A refused mark throws and must leave the session as it was: after these two calls there is
  // still no A or B.
  EXPECT_THROW(vm.markStart(-1), ArgumentError);
  EXPECT_THROW(vm.markEnd(5000), ArgumentError) << "no A yet";
  vm.markStart(2000);
  EXPECT_EQ(vm.session().loopMode, PracticeLoopMode::none);
  EXPECT_THROW(vm.markEnd(2000), ArgumentError) << "B must follow A";
  // Setting a valid B is what turns the A–B loop on; A alone left the mode at none.
  vm.markEnd(6000);
  EXPECT_EQ(vm.session().activeLoopRange(), (LoopRange{2000, 6000}));
  vm.markStart(3000);
  EXPECT_EQ(vm.session().activeLoopRange(), (LoopRange{3000, 6000})) << "A before B keeps the loop";
  // 7000 lies past the old B of 6000, so B is removed and the loop mode goes with it.
  vm.markStart(7000);
  EXPECT_FALSE(vm.session().endMs) << "A after B clears B";
  EXPECT_EQ(vm.session().loopMode, PracticeLoopMode::none);

  vm.markEnd(9000);
  // Set here so that the check after clearLoop() can show that the slot survives it.
  vm.setSlot(QStringLiteral("slot_9"));
  vm.setLoop(PracticeLoopMode::eightCount, false);
  EXPECT_EQ(vm.session().loopMode, PracticeLoopMode::ab) << "disabling another mode changes nothing";
  const int before = spy.count();
  vm.setLoop(PracticeLoopMode::eightCount, false);
  EXPECT_EQ(spy.count(), before) << "and notifies nothing";
  // Turning the loop off keeps the marks, while clearLoop() below removes them.
  vm.setLoop(PracticeLoopMode::ab, false);
  EXPECT_EQ(vm.session().loopMode, PracticeLoopMode::none);
  EXPECT_EQ(vm.session().startMs, 7000);

  vm.clearLoop();
  EXPECT_FALSE(vm.session().startMs);
  EXPECT_FALSE(vm.session().endMs);
  EXPECT_EQ(vm.session().slotId, QStringLiteral("slot_9"));

  // An empty range is refused just like a negative start.
  EXPECT_THROW(vm.enableEightCount(5000, 5000), ArgumentError);
  EXPECT_THROW(vm.enableEightCount(-1, 5000), ArgumentError);
  vm.enableEightCount(1000, 4000);
  EXPECT_EQ(vm.session().loopMode, PracticeLoopMode::eightCount);

  // Mode and range can part: without A there is no active range, yet the mode stays. Ask
  // activeLoopRange() whether something really loops.
  vm.setStart(std::nullopt);
  EXPECT_FALSE(vm.session().activeLoopRange());
  EXPECT_EQ(vm.session().loopMode, PracticeLoopMode::eightCount) << "setStart leaves the loop mode";
}

TEST(PracticeViewModel, LoopSeekTargetAndSilentPlaybackUpdates) {
  PracticeViewModel vm;
  vm.markStart(10'000);
  vm.markEnd(12'000);
  // B itself already wraps: 12'000 goes back to A at 10'000, while 11'999 plays on. A position
  // well past B, such as 15'000, is brought back too.
  EXPECT_EQ(vm.loopSeekTarget(12'000, true), 10'000);
  EXPECT_EQ(vm.loopSeekTarget(15'000, true), 10'000);
  EXPECT_FALSE(vm.loopSeekTarget(11'999, true));
  EXPECT_FALSE(vm.loopSeekTarget(5'000, true)) << "before A nothing wraps";
  // With false as the second argument nothing wraps, even past B.
  EXPECT_FALSE(vm.loopSeekTarget(12'500, false));

  QSignalSpy spy(&vm, &PracticeViewModel::changed);
  // Position and speed are stored without changed(), so code that needs them must read the session
  // and not wait for the signal.
  vm.updatePlayback(11'000, 0.75);
  EXPECT_EQ(spy.count(), 0);
  EXPECT_EQ(vm.session().positionMs, 11'000);
  EXPECT_DOUBLE_EQ(vm.session().speed, 0.75);
}
