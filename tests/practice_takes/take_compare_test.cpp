// One of the dancer's takes on the right of the comparison, inside a real controller (fake
// players, a real take repository in the test's own folder, a hand-moved clock): opening it with
// its checks, the mapping onto the reference's time and the take's rate, waiting before the
// take's start, the offset and mirror written into the take 400 ms later, restoring it on
// reopening, deleting it, and the two faults: the active slot keeping its own section, and an
// angle switch leaving the comparison consistent.

#include <QDir>
#include <QFile>

#include "features/practice/presentation/controller/practice_compare.h"
#include "features/practice/presentation/controller/practice_ghost.h"
#include "features/practice/presentation/controller/take_compare_rules.h"
#include "features/practice/presentation/controller/practice_state.h"
#include "features/recording/data/local_take_repository.h"
#include "media_fixtures.h"
#include "practice_screen_fixture.h"
#include "support/test_support.h"

using namespace vantelo;
using namespace vantelo::test;
using std::chrono::milliseconds;

namespace {

QCoro::Task<DancePack> clearInStore(MemoryPackStore* store, QString packId) {
  DancePack pack = store->packs.value(packId).copyWith({.clearCompareVideo = true});
  store->packs.insert(packId, pack);
  co_return pack;
}

class TakeCompareTest : public PracticeScreenTest {
 protected:
  void SetUp() override {
    PracticeScreenTest::SetUp();
    pack.muted = false;
    durationMs = 60'000;
    LocalTakeRepository::Options options;
    options.root = dir.filePath(QStringLiteral("library"));
    takes = std::make_unique<LocalTakeRepository>(options);
    comparePlayerFactory = [this]() -> std::unique_ptr<MediaPlayerController> {
      auto player = std::make_unique<FakeMediaPlayer>(QStringLiteral("secondary"), log);
      player->durationValue = milliseconds(30'000);
      made.push_back(player.get());
      return player;
    };
    configureServices = [this](PracticeServices& s) {
      s.takeRepository = takes.get();
      s.clearCompareVideo = [this](QString id) { return clearInStore(&store, std::move(id)); };
    };
  }

  // A take recorded with a generated 4:3 camera video, stored through the take repository.
  PracticeTake storeTake(qint64 startMs, qint64 endMs, double speed, double offsetSec = 0.0,
                         QString id = QStringLiteral("take_1"), std::optional<QString> reference = std::nullopt) {
    const QString camera = dir.filePath(id + QStringLiteral("_camera.mp4"));
    QFile::copy(mediaFixtures().steps, camera);
    PracticeTake take(PracticeTakeFields{.id = id,
                                         .packId = pack.id,
                                         .videoPath = camera,
                                         .referencePath = reference.value_or(videoPath),
                                         .createdAt = DateTime::now(),
                                         .referenceStartMs = startMs,
                                         .referenceEndMs = endMs,
                                         .referenceSpeed = speed,
                                         .referenceMirrored = true,
                                         .selfieMirrored = true,
                                         .manualOffsetSec = offsetSec});
    return test::await(takes->save(take));
  }
  PracticeTake storedTake(const QString& id) {
    for (const PracticeTake& take : test::await(takes->listForPack(pack.id)))
      if (take.id() == id) return take;
    ADD_FAILURE() << "no take " << id.toStdString();
    return storedFallback();
  }
  static PracticeTake storedFallback() {
    return PracticeTake(PracticeTakeFields{.id = QStringLiteral("none"), .createdAt = DateTime::now()});
  }
  PracticeCompare* part() const { return c->comparePart(); }
  FakeMediaPlayer* second() const { return static_cast<FakeMediaPlayer*>(part()->secondary()); }
  void compare(const PracticeTake& take) {
    test::await(part()->openTakeComparison(take.id()));
    ASSERT_EQ(c->mode(), PracticeMode::compare) << c->notice().value_or(QString()).toStdString();
    ASSERT_NE(second(), nullptr);
  }

  std::unique_ptr<LocalTakeRepository> takes;
  std::vector<QPointer<FakeMediaPlayer>> made;
};

TEST_F(TakeCompareTest, ShowsTheTakeOnTheRightMappedOntoTheReferenceAtItsRate) {
  open();
  const PracticeTake take = storeTake(10'000, 20'000, 0.5);
  compare(take);
  // The take's video on the right, the reference at the take's start and rate, its section looped.
  EXPECT_EQ(part()->secondaryPath(), take.videoPath());
  EXPECT_EQ(primary->positionValue, milliseconds(10'000));
  EXPECT_DOUBLE_EQ(primary->speedValue, 0.5);
  EXPECT_DOUBLE_EQ(second()->speedValue, 1.0);
  EXPECT_EQ(second()->positionValue, milliseconds(0));
  EXPECT_EQ(c->session().startMs, 10'000);
  EXPECT_EQ(c->session().endMs, 20'000);
  EXPECT_EQ(c->session().loopMode, PracticeLoopMode::ab);
  // The picture mirrors come from the take.
  EXPECT_TRUE(c->session().mirrored);
  EXPECT_TRUE(c->state().compare.hasTake);
  EXPECT_TRUE(c->state().compare.takeMirrored);
  EXPECT_EQ(c->state().compare.rightLabel, QStringLiteral("我的录像（可微调）"));
  // The pack remembers the comparison.
  const DancePack stored = store.packs.value(pack.id);
  EXPECT_EQ(stored.compareTakeId, take.id());
  EXPECT_EQ(stored.compareVideoPath, take.videoPath());

  // At the primary's full rate the take (recorded at half speed) plays twice as fast, and the
  // reference at 12 000 ms is the take at 4 000 ms.
  test::await(c->setSpeed(1.0));
  EXPECT_DOUBLE_EQ(second()->speedValue, 2.0);
  EXPECT_EQ(part()->comparisonPosition(12'000), 4'000);
  c->beginScrub();
  test::await(c->endScrub(12'000));
  EXPECT_EQ(second()->positionValue, milliseconds(4'000));
}

TEST_F(TakeCompareTest, BeforeTheTakesStartTheRightSideWaitsPaused) {
  open();
  const PracticeTake take = storeTake(10'000, 20'000, 1.0);
  compare(take);
  test::await(c->clearAb());
  test::await(c->seekReference(8'000));
  test::await(c->togglePlay());
  advance(5'000);  // past any preparation countdown
  ASSERT_TRUE(primary->playing);
  primary->playTo(8'100);
  settle();
  EXPECT_FALSE(second()->playing);
  primary->playTo(9'900);
  settle();
  EXPECT_FALSE(second()->playing);
  // The reference reaches the take's start: the take starts.
  primary->playTo(10'050);
  settle();
  EXPECT_TRUE(second()->playing);
}

TEST_F(TakeCompareTest, TheOffsetAndMirrorAreWrittenIntoTheTake400msAfterTheLastChange) {
  open();
  const PracticeTake take = storeTake(10'000, 20'000, 1.0, 0.2);
  compare(take);
  EXPECT_DOUBLE_EQ(c->compareOffsetSec(), 0.2);
  test::await(part()->applyComparisonOffset(0.4));
  advance(200);
  test::await(part()->applyComparisonOffset(0.7));
  part()->toggleTakeMirror();
  EXPECT_FALSE(c->state().compare.takeMirrored);
  advance(399);
  EXPECT_DOUBLE_EQ(storedTake(take.id()).manualOffsetSec(), 0.2);
  advance(10);
  waitFor([&] { return storedTake(take.id()).manualOffsetSec() == 0.7; });
  const PracticeTake written = storedTake(take.id());
  EXPECT_FALSE(written.selfieMirrored());
  EXPECT_TRUE(written.referenceMirrored());
  // The right side moved with the offset: 12 000 ms of reference is 2 700 ms of take.
  EXPECT_EQ(part()->comparisonPosition(12'000), 2'700);
}

TEST_F(TakeCompareTest, ReopeningRestoresTheComparedTake) {
  open();
  const PracticeTake take = storeTake(10'000, 20'000, 0.5, 0.3);
  compare(take);
  test::await(c->persistProgress(true));
  delete c.data();
  QCoreApplication::processEvents();
  pack = store.packs.value(pack.id);
  open();
  // The workspace opens solo; the comparison comes back on entering "并排".
  test::await(part()->setMode(PracticeMode::compare));
  waitFor([&] { return part()->compareTake().has_value() && second(); });
  EXPECT_EQ(part()->compareTake()->id(), take.id());
  EXPECT_EQ(part()->comparisonPosition(12'000), 4'300);
  EXPECT_DOUBLE_EQ(part()->comparisonSpeed(), c->primary()->speed() / 0.5);
}

TEST_F(TakeCompareTest, DeletingTheComparedTakeEmptiesTheRightSide) {
  open();
  const PracticeTake take = storeTake(10'000, 20'000, 1.0);
  compare(take);
  test::await(takes->deleteTake(take.id()));
  test::await(c->takeDeleted(take.id()));
  EXPECT_EQ(part()->secondary(), nullptr);
  EXPECT_FALSE(part()->compareTake());
  EXPECT_EQ(c->state().compare.rightLabel, QStringLiteral("未选择录像"));
  const DancePack stored = store.packs.value(pack.id);
  EXPECT_FALSE(stored.compareTakeId);
  EXPECT_FALSE(stored.compareVideoPath);
}

// The comparison's section is the session's only: the slot the dancer was on keeps its marks
// and speed through the next progress write (a legacy take would otherwise write 0–0 into it).
TEST_F(TakeCompareTest, TheActiveSlotKeepsItsOwnSection) {
  PracticeSlot slot{
      .id = QStringLiteral("slot_1"), .name = QStringLiteral("副歌"), .aMs = 1'000, .bMs = 5'000, .speed = 0.8};
  pack = pack.copyWith({.lastSlotId = slot.id, .slots = QList<PracticeSlot>{slot}});
  open(true);
  ASSERT_EQ(c->session().slotId, slot.id);
  const PracticeTake legacy = storeTake(0, 0, 1.0);
  const PracticeTake take = storeTake(10'000, 20'000, 0.5, 0.0, QStringLiteral("take_2"));
  for (const PracticeTake& t : {legacy, take}) {
    compare(t);
    test::await(c->persistProgress(true));
    const DancePack stored = store.packs.value(pack.id);
    ASSERT_EQ(stored.slots.size(), 1);
    EXPECT_EQ(stored.slots.first().aMs, 1'000) << t.id().toStdString();
    EXPECT_EQ(stored.slots.first().bMs, 5'000) << t.id().toStdString();
    EXPECT_EQ(stored.slots.first().speed, 0.8) << t.id().toStdString();
  }
  EXPECT_EQ(c->session().startMs, 10'000);
}

// An angle switch in compare mode (the angles part tells the workspace): the take compared
// against the old reference is dropped, the right side is empty and the pack forgets the take,
// so the next opening does not bring the old comparison back.
TEST_F(TakeCompareTest, AnAngleSwitchLeavesTheComparisonEmptyAndForgotten) {
  open();
  const PracticeTake take = storeTake(10'000, 20'000, 1.0);
  compare(take);
  const QString angle = writeFile(dir.filePath(QStringLiteral("angle.mp4")), "another angle");
  test::await(c->primary()->open(angle));
  c->referenceSwitched(angle);
  waitFor([&] { return !store.packs.value(pack.id).compareTakeId; });
  EXPECT_EQ(part()->secondary(), nullptr);
  EXPECT_FALSE(part()->compareTake());
  EXPECT_EQ(c->mode(), PracticeMode::compare);
  EXPECT_FALSE(store.packs.value(pack.id).compareVideoPath);
  delete c.data();
  QCoreApplication::processEvents();
  pack = store.packs.value(pack.id);
  open();
  test::await(part()->setMode(PracticeMode::compare));
  EXPECT_FALSE(part()->compareTake());
  EXPECT_EQ(part()->secondary(), nullptr);
}

struct RefusalCase {
  const char* name;
  bool removeTakeVideo;
  bool removeReference;
  const char* notice;
};

class TakeCompareRefusal : public TakeCompareTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(TakeCompareRefusal, SaysWhyAndChangesNothing) {
  const RefusalCase& rc = GetParam();
  open();
  const QString oldReference = writeFile(dir.filePath(QStringLiteral("old_ref.mp4")), "an older reference");
  PracticeTake take = storeTake(10'000, 20'000, 1.0, 0.0, QStringLiteral("take_1"),
                                rc.removeReference ? oldReference : videoPath);
  if (rc.removeReference) QFile::remove(oldReference);
  if (rc.removeTakeVideo) QFile::remove(take.videoPath());
  test::await(part()->openTakeComparison(take.id()));
  EXPECT_EQ(c->notice().value_or(QString()), QString::fromUtf8(rc.notice));
  EXPECT_EQ(c->mode(), PracticeMode::solo);
  EXPECT_FALSE(part()->compareTake());
  EXPECT_FALSE(store.packs.value(pack.id).compareTakeId);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TakeCompareRefusal,
    ::testing::Values(RefusalCase{"TakeVideoGone", true, false, "这条录像文件已移动或清理，可从历史删除后重录"},
                      // Without a dialog the relocation cannot happen.
                      RefusalCase{"ReferenceGone", false, true, "示范视频已移动，请先重新定位"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST_F(TakeCompareTest, AnUnknownTakeCannotBeOpened) {
  open();
  test::await(part()->openTakeComparison(QStringLiteral("take_missing")));
  EXPECT_EQ(c->notice().value_or(QString()), QStringLiteral("打开对照失败，录像仍保留在历史中"));
  EXPECT_EQ(c->mode(), PracticeMode::solo);
}

// --- The ghost overlay ---

TEST_F(TakeCompareTest, TheGhostShowsTheLastRecordingsTakeMappedOntoThePausedReference) {
  open();
  const PracticeTake take = storeTake(16'000, 40'000, 1.0);
  c->replacePack(c->pack()->copyWith({.lastFollowRecordingPath = take.videoPath()}));
  test::await(c->seekReference(20'000));
  PracticeGhost* ghost = c->ghostPart();
  test::await(ghost->toggleGhost());
  ASSERT_TRUE(ghost->ghostOn());
  auto* player = static_cast<FakeMediaPlayer*>(ghost->ghost());
  EXPECT_EQ(player->openedPath, take.videoPath());
  EXPECT_EQ(player->positionValue, milliseconds(4'000));
  EXPECT_TRUE(player->muted);
  EXPECT_FALSE(player->playing);
  EXPECT_TRUE(c->state().ghost.on);
  EXPECT_EQ(c->notice().value_or(QString()), QStringLiteral("实验叠影已开（难对齐属正常；对照请优先用「并排」）"));
  // Moving the paused reference moves the paused ghost with it.
  primary->positionValue = milliseconds(25'000);
  advance(200);
  primary->tick();
  settle();
  EXPECT_EQ(player->positionValue, milliseconds(9'000));
  EXPECT_FALSE(player->playing);
}

TEST_F(TakeCompareTest, WithoutARecordingTheGhostStaysOff) {
  open();
  test::await(c->ghostPart()->toggleGhost());
  EXPECT_FALSE(c->ghostPart()->ghostOn());
  EXPECT_EQ(made.size(), 0u);
}

TEST_F(TakeCompareTest, ATemporaryGhostTakeIsNeverWritten) {
  open();
  const QString recording = writeFile(dir.filePath(QStringLiteral("last_follow.mp4")), "a recording");
  c->replacePack(c->pack()->copyWith({.lastFollowRecordingPath = recording}));
  test::await(c->seekReference(20'000));
  PracticeGhost* ghost = c->ghostPart();
  test::await(ghost->toggleGhost());
  ASSERT_TRUE(ghost->ghostOn());
  ASSERT_TRUE(ghost->ghostTake());
  EXPECT_TRUE(isEphemeralGhostTake(*ghost->ghostTake()));
  test::await(ghost->setGhostOffset(0.5));
  EXPECT_EQ(static_cast<FakeMediaPlayer*>(ghost->ghost())->positionValue, milliseconds(20'500));
  advance(500);
  test::await(ghost->toggleGhost());
  settle();
  EXPECT_FALSE(ghost->ghostOn());
  EXPECT_TRUE(test::await(takes->listForPack(pack.id)).isEmpty());
}

TEST_F(TakeCompareTest, SwitchingTheGhostOffWritesItsOffsetAtOnce) {
  open();
  const PracticeTake take = storeTake(0, 40'000, 1.0, 0.1);
  c->replacePack(c->pack()->copyWith({.lastFollowRecordingPath = take.videoPath()}));
  PracticeGhost* ghost = c->ghostPart();
  test::await(ghost->toggleGhost());
  ASSERT_TRUE(ghost->ghostOn());
  EXPECT_DOUBLE_EQ(ghost->ghostOffsetSec(), 0.1);
  test::await(ghost->setGhostOffset(0.6));
  test::await(ghost->toggleGhost());  // no time passes
  waitFor([&] { return storedTake(take.id()).manualOffsetSec() == 0.6; });
  EXPECT_EQ(c->notice().value_or(QString()), QStringLiteral("Ghost 已关"));
}

TEST_F(TakeCompareTest, InCompareModeTheGhostStartsAndStopsWithTheReference) {
  open();
  const PracticeTake ghostTake = storeTake(0, 40'000, 0.5, 0.0, QStringLiteral("take_ghost"));
  const PracticeTake compared = storeTake(0, 40'000, 1.0, 0.0, QStringLiteral("take_right"));
  c->replacePack(c->pack()->copyWith({.lastFollowRecordingPath = ghostTake.videoPath()}));
  PracticeGhost* ghost = c->ghostPart();
  test::await(ghost->toggleGhost());
  ASSERT_TRUE(ghost->ghostOn());
  compare(compared);
  auto* player = static_cast<FakeMediaPlayer*>(ghost->ghost());
  test::await(c->clearAb());
  test::await(c->togglePlay());
  advance(5'000);
  ASSERT_TRUE(primary->playing);
  EXPECT_TRUE(player->playing);
  EXPECT_TRUE(second()->playing);
  // The ghost was recorded at half speed: it plays at twice the reference's rate.
  EXPECT_DOUBLE_EQ(player->speedValue, 2.0);
  test::await(c->togglePlay());
  EXPECT_FALSE(primary->playing);
  EXPECT_FALSE(player->playing);
}

TEST_F(TakeCompareTest, DeletingTheGhostsTakeSwitchesTheGhostOffWithoutWritingIt) {
  open();
  const PracticeTake take = storeTake(0, 40'000, 1.0, 0.1);
  c->replacePack(c->pack()->copyWith({.lastFollowRecordingPath = take.videoPath()}));
  PracticeGhost* ghost = c->ghostPart();
  test::await(ghost->toggleGhost());
  ASSERT_TRUE(ghost->ghostOn());
  test::await(ghost->setGhostOffset(0.6));
  test::await(takes->deleteTake(take.id()));
  test::await(c->takeDeleted(take.id()));
  EXPECT_FALSE(ghost->ghostOn());
  EXPECT_FALSE(c->state().ghost.on);
  advance(500);
  EXPECT_TRUE(test::await(takes->listForPack(pack.id)).isEmpty());
}

}  // namespace
