// The compare part inside a real controller (fake players, no widget, a hand-moved clock): the
// mode switch with its resume rule, the second player made on entering comparison and released
// on leaving it, the follower carried by every coordinated operation, the offset slider, the soft
// synchronisation, the listen chips, adding and clearing a second track, and reopening.

#include <QFile>

#include "features/practice/presentation/controller/practice_compare.h"
#include "features/practice/presentation/controller/practice_state.h"
#include "practice_screen_fixture.h"
#include "support/test_support.h"

using namespace vantelo;
using namespace vantelo::test;
using std::chrono::milliseconds;

namespace {

// The fake players log seeks in microseconds while the tests think in milliseconds: us(4'500)
// gives the 4500000 expected in "seek:4500000".
qint64 us(qint64 ms) { return ms * 1000; }

// The pack repository's comparison steps over the in-memory store: the copy is a new file in
// the test folder, validated before the pack stores it.
struct CompareStore {
  // Not owned: SetUp points it at the fixture's store, the same one the tests read their stored
  // packs from.
  MemoryPackStore* store = nullptr;
  QString folder;
  // Counted up before validation, so a rejected video uses up a number too and no two attempts
  // share a file name.
  int copies = 0;
  // Makes fakeClear throw before it touches the store.
  bool failClear = false;
  // Copies whose validation passed, in order. It stays empty when the player could not open the
  // file.
  QStringList validated;
};

// Runs copy, validate, store in that order. If validation throws, the copy is deleted, the pack
// stays as it was and the caller gets the same exception. The strings and the callback are taken
// by value because the coroutine can be suspended in validate after the caller's arguments are
// gone.
QCoro::Task<DancePack> fakeAttach(CompareStore* s, QString packId, QString path,
                                  std::function<QCoro::Task<void>(QString)> validate) {
  const QString copy = s->folder + QStringLiteral("/pack_1_compare_%1.mp4").arg(++s->copies);
  QFile::copy(path, copy);
  try {
    // The part's own callback runs here on the copy, not on the picked file, so the player it
    // prepares already has the path that will be stored.
    co_await validate(copy);
  } catch (...) {
    QFile::remove(copy);
    throw;
  }
  s->validated << copy;
  DancePack pack = s->store->packs.value(packId);
  // A new track starts without the old one's offset: 0.0 is stored together with the path, in one
  // replacement of the pack.
  pack = pack.copyWith({.clearCompareTake = true, .compareOffsetSec = 0.0, .compareVideoPath = copy});
  s->store->packs.insert(packId, pack);
  co_return pack;
}

QCoro::Task<DancePack> fakeClear(CompareStore* s, QString packId) {
  // Thrown inside the coroutine, so the error reaches whoever awaits the task, with the pack still
  // holding its track.
  if (s->failClear) throw FileSystemError(QStringLiteral("磁盘只读"));
  DancePack pack = s->store->packs.value(packId).copyWith({.clearCompareVideo = true});
  s->store->packs.insert(packId, pack);
  co_return pack;
}

// SetUp here only prepares the pack, the second file and the factories. A test first changes what
// it needs (pack, configureSecondary, pickAnswer) and then calls open() or openWithSecondTrack(),
// because the workspace starts from the pack as it is at that moment.
class CompareTest : public PracticeScreenTest {
 public:
  // The operations of the case tables reach the workspace through these.
  using PracticeScreenTest::c;
  using PracticeScreenTest::log;
  using PracticeScreenTest::primary;
  using PracticeScreenTest::waitFor;

 protected:
  void SetUp() override {
    PracticeScreenTest::SetUp();
    // A new pack starts silent; these tests listen.
    pack.muted = false;
    secondPath = dir.filePath(QStringLiteral("second.mp4"));
    QFile file(secondPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Plain text is enough: the file only has to exist so that fakeAttach can copy it, and the
    // length comes from durationValue.
    file.write("a second video");
    file.close();
    compareStore.store = &store;
    compareStore.folder = dir.path();
    // Runs each time the part wants another player, whether for the right side or to check a
    // picked video. configureSecondary is applied before the player is handed over, so a failing
    // or slow open is already in force at the first call. The caller gets the ownership and made
    // keeps only a weak pointer. Both players write to one log, told apart by the name
    // "secondary".
    comparePlayerFactory = [this]() -> std::unique_ptr<MediaPlayerController> {
      auto player = std::make_unique<FakeMediaPlayer>(QStringLiteral("secondary"), log);
      player->durationValue = milliseconds(secondDurationMs);
      if (configureSecondary) configureSecondary(*player);
      made.push_back(player.get());
      return player;
    };
    // The services reach compareStore through the fixture when they are called, so a test can
    // still set failClear after the workspace is open.
    configureServices = [this](PracticeServices& s) {
      s.attachCompareVideo = [this](QString id, QString path, std::function<QCoro::Task<void>(QString)> v) {
        return fakeAttach(&compareStore, std::move(id), std::move(path), std::move(v));
      };
      s.clearCompareVideo = [this](QString id) { return fakeClear(&compareStore, std::move(id)); };
    };
  }

  // Opens on a pack with a second track at `offset` and listening to `listen`.
  void openWithSecondTrack(double offset = 0.0, QString listen = QStringLiteral("left")) {
    // The second player's place is the reference's position plus the offset: at 4,000 ms an offset
    // of 0.5 gives 4,500 ms, and a negative offset puts it behind the reference.
    pack = pack.copyWith({.compareListen = listen, .compareOffsetSec = offset, .compareVideoPath = secondPath});
    open();
  }
  PracticeCompare* part() const { return c->comparePart(); }
  // The cast holds because comparePlayerFactory makes nothing but FakeMediaPlayer. The result is
  // null while there is no second player, so tests check that before using it where it is in
  // question.
  FakeMediaPlayer* second() const { return static_cast<FakeMediaPlayer*>(part()->secondary()); }
  void enterCompare() {
    test::await(part()->setMode(PracticeMode::compare));
    // A fatal assertion in a helper leaves only the helper; the calling test still runs on.
    ASSERT_EQ(c->mode(), PracticeMode::compare);
  }
  void playBoth() {
    test::await(c->togglePlay());
    // Checks the reference alone, since the second player may rightly stay paused when its target
    // lies before its start.
    ASSERT_TRUE(primary->playing);
  }

 public:
  // The primary plays on to `ms`, with the tick a playing player gives.
  void primaryAt(qint64 ms) { primary->playTo(ms); }

 protected:
  QString secondPath;
  // Read when a player is made, so a change affects later players only.
  qint64 secondDurationMs = 30'000;
  CompareStore compareStore;
  // Must be set before the player it is meant for is made. When empty, the players work normally.
  std::function<void(FakeMediaPlayer&)> configureSecondary;
  // Its size counts every player made so far, while an entry turns null once that player is
  // deleted. Tests use the first to see that nothing was opened twice and the second to see that a
  // player was really let go.
  std::vector<QPointer<FakeMediaPlayer>> made;
};

// --- Modes ---

struct ModeCase {
  // Printed with a failure; the test itself is called case0, case1 and so on.
  const char* name;
  PracticeMode from;
  PracticeMode to;
  // Whether playback was started before the switch.
  bool playing;
  // After the switch.
  bool secondaryExists;
  bool primaryPlaying;
  // Checked only when a second player exists after the switch.
  bool secondaryPlaying;
  // The primary was stopped on the way (the players were stopped and started again).
  bool primaryPaused;
};

class ModeSwitch : public CompareTest, public ::testing::WithParamInterface<ModeCase> {};

// Brings the workspace into the starting mode, optionally playing, and only then clears the log,
// so the pause that is looked for can only come from the switch under test.
TEST_P(ModeSwitch, FollowsTheResumeRule) {
  const ModeCase& m = GetParam();
  openWithSecondTrack();
  // The workspace opens in solo, so only another starting mode needs a switch of its own.
  if (m.from != PracticeMode::solo) test::await(part()->setMode(m.from));
  ASSERT_EQ(c->mode(), m.from);
  primary->positionValue = milliseconds(4'000);
  if (m.playing) playBoth();
  log->clear();
  test::await(part()->setMode(m.to));
  EXPECT_EQ(c->mode(), m.to) << m.name;
  EXPECT_EQ(part()->secondary() != nullptr, m.secondaryExists) << m.name;
  EXPECT_EQ(primary->playing, m.primaryPlaying) << m.name;
  if (part()->secondary()) {
    EXPECT_EQ(second()->playing, m.secondaryPlaying) << m.name;
    EXPECT_EQ(second()->openedPath, secondPath) << m.name;
  }
  // Following leaves the reference running without a break, while moving into or out of comparison
  // during playback stops it and starts it again. The final playing state is the same in both, so
  // only the log tells them apart.
  EXPECT_EQ(log->of(QStringLiteral("primary")).contains(QStringLiteral("pause")), m.primaryPaused) << m.name;
  EXPECT_FALSE(c->transportBusy()) << m.name;
}

// The five flags of a case are: playing before, second player exists, reference plays, second
// plays, reference was paused. The third case, true, false, true, false, true, reads: it was
// playing, the second player is gone, the reference plays on, and it was paused on the way. The
// index serves as the name because a test name cannot hold spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModeSwitch,
    ::testing::Values(ModeCase{"solo to compare while playing: both play", PracticeMode::solo, PracticeMode::compare,
                               true, true, true, true, true},
                      ModeCase{"solo to compare while paused: both stay paused", PracticeMode::solo,
                               PracticeMode::compare, false, true, false, false, false},
                      ModeCase{"compare to solo while playing: the reference goes on alone", PracticeMode::compare,
                               PracticeMode::solo, true, false, true, false, true},
                      ModeCase{"compare to solo while paused", PracticeMode::compare, PracticeMode::solo, false, false,
                               false, false, false},
                      ModeCase{"solo to follow while playing leaves playback untouched", PracticeMode::solo,
                               PracticeMode::follow, true, false, true, false, false}),
    [](const ::testing::TestParamInfo<ModeCase>& info) { return "case" + std::to_string(info.index); });

TEST_F(CompareTest, ChoosingTheCurrentModeAgainChangesNothing) {
  openWithSecondTrack();
  enterCompare();
  playBoth();
  FakeMediaPlayer* before = second();
  // An unchanged token shows that the second choice did not even begin a new playback request.
  const int token = c->playToken();
  log->clear();
  test::await(part()->setMode(PracticeMode::compare));
  EXPECT_EQ(second(), before);
  EXPECT_TRUE(primary->playing);
  EXPECT_EQ(c->playToken(), token);
  EXPECT_TRUE(log->calls.isEmpty()) << log->calls.join(' ').toStdString();
}

// The part lets go of its player at once, but the object itself dies later, so the null check on
// the part comes directly and the one on the weak pointer waits.
TEST_F(CompareTest, LeavingCompareReleasesTheSecondPlayerAndEnteringMakesANewOne) {
  openWithSecondTrack();
  enterCompare();
  QPointer<FakeMediaPlayer> first = second();
  test::await(part()->setMode(PracticeMode::solo));
  EXPECT_EQ(part()->secondary(), nullptr);
  waitFor([&] { return !first; });  // released, then deleted from the event loop
  enterCompare();
  ASSERT_NE(second(), nullptr);
  EXPECT_EQ(made.size(), 2u);
}

TEST_F(CompareTest, WithoutASecondVideoNoSecondPlayerIsMadeAndHearingRightBecomesLeft) {
  // The stored choice survives opening in solo and becomes left only on entering comparison, when
  // there turns out to be nothing on the right to hear.
  pack = pack.copyWith({.compareListen = QStringLiteral("right")});
  open();
  EXPECT_EQ(c->compareListen(), QStringLiteral("right"));
  enterCompare();
  EXPECT_EQ(part()->secondary(), nullptr);
  EXPECT_TRUE(made.empty());
  EXPECT_EQ(c->compareListen(), QStringLiteral("left"));
  EXPECT_FALSE(c->state().compare.secondary);
  EXPECT_EQ(c->state().compare.rightLabel, QStringLiteral("未选择录像"));
}

TEST_F(CompareTest, ASecondVideoThatCannotBeOpenedLeavesTheModeAndSaysSo) {
  // The switch needs an opened second player. When that fails, the workspace must end up back in
  // solo with the transport free, or its controls would stay blocked.
  configureSecondary = [](FakeMediaPlayer& p) { p.failing << QStringLiteral("open"); };
  openWithSecondTrack();
  test::await(part()->chooseMode(PracticeMode::compare));
  EXPECT_EQ(c->mode(), PracticeMode::solo);
  EXPECT_EQ(part()->secondary(), nullptr);
  ASSERT_TRUE(c->notice());
  EXPECT_TRUE(c->notice()->startsWith(QStringLiteral("对比视频未能打开："))) << c->notice()->toStdString();
  EXPECT_FALSE(c->transportBusy());
}

TEST_F(CompareTest, AModeChangeAbandonsADragInProgress) {
  openWithSecondTrack();
  primary->positionValue = milliseconds(4'000);
  c->beginScrub();
  c->previewScrub(9'000);
  test::await(part()->setMode(PracticeMode::compare));
  EXPECT_FALSE(c->scrubPreview());
  EXPECT_FALSE(c->transportBusy());
  // Cleared after the switch, which may seek by itself, so that only calls made by the late end of
  // the drag are looked at.
  log->clear();
  test::await(c->endScrub(9'000));
  EXPECT_FALSE(log->of(QStringLiteral("primary")).contains(QStringLiteral("seek:%1").arg(us(9'000))))
      << "the drag's seek belongs to a request that is no longer current";
}

TEST_F(CompareTest, ModeChangeWhileRecordingIsRefused) {
  openWithSecondTrack();
  // One added part that reports a recording is enough for the refusal; no real recorder is
  // involved. The inherited constructor takes the controller.
  struct Recording : PracticePart {
    using PracticePart::PracticePart;
    bool recordingActive() const override { return true; }
  };
  c->addPart(std::make_unique<Recording>(*c));
  test::await(part()->setMode(PracticeMode::compare));
  EXPECT_EQ(c->mode(), PracticeMode::solo);
  EXPECT_EQ(c->notice(), QStringLiteral("请先停止录制"));
}

// --- The follower in every coordinated operation ---

struct FollowerCase {
  const char* name;
  // A plain function outside the fixture class, which is why CompareTest republishes the members
  // it needs as public.
  std::function<void(CompareTest&)> act;
  // The second player's calls the operation must include (in this order, others may be between).
  QStringList expected;
};

class FollowerCarried : public CompareTest, public ::testing::WithParamInterface<FollowerCase> {};

// Looks for the expected calls as an ordered subsequence: each search starts behind the previous
// hit. With pause, seek, play expected, a log of pause, setSpeed, seek, play passes, and one with
// play before the seek fails. The offset of 0.5 s makes each expected seek differ from the
// reference's own position.
TEST_P(FollowerCarried, ByTheOperation) {
  const FollowerCase& f = GetParam();
  openWithSecondTrack(0.5);
  enterCompare();
  primary->positionValue = milliseconds(4'000);
  log->clear();
  f.act(*this);
  // Lets work that the operation left to the event loop finish before the log is read.
  settle();
  const QStringList calls = log->of(QStringLiteral("secondary"));
  qsizetype from = 0;
  for (const QString& want : f.expected) {
    const qsizetype at = calls.indexOf(want, from);
    ASSERT_GE(at, 0) << f.name << ": no " << want.toStdString() << " in " << calls.join(' ').toStdString();
    from = at + 1;
  }
}

// The reference starts at 4,000 ms and the offset adds 500 ms to each target: a return to A at
// 1,000 gives 1,500, drags to 9,000 and 7,000 give 9,500 and 7,500, and one frame of 33 ms gives
// 4,533.
INSTANTIATE_TEST_SUITE_P(Cases, FollowerCarried,
                         ::testing::Values(FollowerCase{"play starts it at the mapped position",
                                                        [](CompareTest& t) { test::await(t.c->togglePlay()); },
                                                        {"pause", QStringLiteral("seek:%1").arg(us(4'500)), "play"}},
                                           FollowerCase{"pause stops it",
                                                        [](CompareTest& t) {
                                                          test::await(t.c->togglePlay());
                                                          // Starting playback pauses the second player as
                                                          // well, so the log is emptied here; otherwise that
                                                          // earlier pause would satisfy the check.
                                                          t.log->clear();
                                                          test::await(t.c->togglePlay());
                                                        },
                                                        {"pause"}},
                                           FollowerCase{"the loop's return to A takes it along",
                                                        [](CompareTest& t) {
                                                          t.c->viewModel().markStart(1'000);
                                                          t.c->viewModel().markEnd(3'000);
                                                          // Inside the loop, so that playback starts there and
                                                          // only reaching B at 3,000 ms triggers the return.
                                                          t.primary->positionValue = milliseconds(2'000);
                                                          test::await(t.c->togglePlay());
                                                          t.log->clear();
                                                          t.primaryAt(3'000);
                                                          // The return runs over several player calls, so the
                                                          // log is complete only once the flag has dropped.
                                                          t.waitFor([&] { return !t.c->loopReturning(); });
                                                        },
                                                        {"pause", QStringLiteral("seek:%1").arg(us(1'500)), "play"}},
                                           FollowerCase{"a drag that ends paused puts it where the drag ended",
                                                        [](CompareTest& t) {
                                                          t.c->beginScrub();
                                                          t.c->previewScrub(9'000);
                                                          test::await(t.c->endScrub(9'000));
                                                        },
                                                        {"pause", QStringLiteral("seek:%1").arg(us(9'500))}},
                                           FollowerCase{"a drag during playback starts it again from the new place",
                                                        [](CompareTest& t) {
                                                          test::await(t.c->togglePlay());
                                                          t.log->clear();
                                                          // Begun while playing, without any preview: the end
                                                          // of the drag has to restart both players.
                                                          t.c->beginScrub();
                                                          test::await(t.c->endScrub(7'000));
                                                        },
                                                        {"pause", QStringLiteral("seek:%1").arg(us(7'500)), "play"}},
                                           FollowerCase{"a frame step moves it by the same frame",
                                                        [](CompareTest& t) { test::await(t.c->stepFrame(+1)); },
                                                        {QStringLiteral("seek:%1").arg(us(4'533))}},
                                           FollowerCase{"a speed change gives it the same rate",
                                                        [](CompareTest& t) { test::await(t.c->setSpeed(0.5)); },
                                                        {"setSpeed:0.5"}}),
                         [](const ::testing::TestParamInfo<FollowerCase>& info) {
                           return "case" + std::to_string(info.index);
                         });

TEST_F(CompareTest, ALoopReturnWhoseTargetLiesBeforeTheSecondVideoLeavesItPaused) {
  openWithSecondTrack(-2.0);
  enterCompare();
  c->viewModel().markStart(1'000);
  c->viewModel().markEnd(3'000);
  // At 2,500 ms the second video stands at 500 ms and can play. The check after playBoth makes
  // sure of that, so the later standstill is the work of the loop return.
  primary->positionValue = milliseconds(2'500);
  playBoth();
  ASSERT_TRUE(second()->playing);
  log->clear();
  primaryAt(3'000);
  waitFor([&] { return !c->loopReturning(); });
  EXPECT_TRUE(primary->playing);
  EXPECT_FALSE(second()->playing) << "target 1000 − 2000 < 0";
  EXPECT_FALSE(log->of(QStringLiteral("secondary")).contains(QStringLiteral("play")));
}

// --- Offset ---

TEST_F(CompareTest, AnOffsetChangeWhilePlayingPausesRealignsAndResumesBoth) {
  openWithSecondTrack();
  enterCompare();
  primary->positionValue = milliseconds(6'000);
  playBoth();
  log->clear();
  test::await(part()->applyComparisonOffset(0.8));
  EXPECT_TRUE(primary->playing);
  EXPECT_TRUE(second()->playing);
  // 6,000 ms of the reference plus 800 ms. The fake reference moves only when told to, so the sum
  // is exact.
  EXPECT_EQ(second()->positionValue, milliseconds(6'800));
  EXPECT_FALSE(c->transportBusy());
  EXPECT_DOUBLE_EQ(c->state().compare.offsetSec, 0.8);
  const QStringList calls = log->of(QStringLiteral("secondary"));
  EXPECT_LT(calls.indexOf(QStringLiteral("pause")), calls.lastIndexOf(QStringLiteral("play")));
  // The progress write carries the new offset.
  advance(1'100);
  EXPECT_DOUBLE_EQ(store.packs.value(pack.id).compareOffsetSec, 0.8);
}

TEST_F(CompareTest, OverlappingOffsetChangesResolveToTheLast) {
  openWithSecondTrack();
  enterCompare();
  primary->positionValue = milliseconds(6'000);
  playBoth();
  // Every player operation takes a while, so the drag's changes overlap.
  primary->delayMs = 15;
  // Without a delay on both players each change could be finished before the next one begins.
  second()->delayMs = 15;
  log->clear();
  bool done1 = false, done2 = false, done3 = false;
  // Sets the flag when the wrapped task is done. The lambda captures nothing and takes its values
  // as parameters, which are kept in the coroutine's own frame, so the tasks do not depend on the
  // lambda object.
  auto run = [](QCoro::Task<void> t, bool* done) -> QCoro::Task<void> {
    co_await std::move(t);
    *done = true;
  };
  // A QCoro task starts running as soon as it is made, so the three changes are under way together
  // before the event loop turns. The flags live on this stack, hence the wait for all three.
  auto a = run(part()->applyComparisonOffset(0.3), &done1);
  auto b = run(part()->applyComparisonOffset(0.6), &done2);
  auto d = run(part()->applyComparisonOffset(-0.4), &done3);
  waitFor([&] { return done1 && done2 && done3; });
  EXPECT_FALSE(c->transportBusy());
  EXPECT_TRUE(primary->playing);
  EXPECT_TRUE(second()->playing);
  EXPECT_EQ(second()->positionValue, milliseconds(5'600)) << "the last offset, −0.4 s";
  // Only the newest change started the players again.
  EXPECT_EQ(log->of(QStringLiteral("primary")).count(QStringLiteral("play")), 1);
}

TEST_F(CompareTest, AnOffsetChangeWhilePausedRealignsWithoutStarting) {
  openWithSecondTrack();
  enterCompare();
  primary->positionValue = milliseconds(3'000);
  test::await(part()->applyComparisonOffset(-1.5));
  EXPECT_FALSE(primary->playing);
  EXPECT_FALSE(second()->playing);
  // 3,000 − 1,500 ms.
  EXPECT_EQ(second()->positionValue, milliseconds(1'500));
  // Clamped at the second video's start.
  test::await(part()->applyComparisonOffset(-2.0));
  primary->positionValue = milliseconds(500);
  test::await(part()->applyComparisonOffset(-1.9));
  // 500 − 1,900 gives −1,400 ms, which is held at 0.
  EXPECT_EQ(second()->positionValue, milliseconds(0));
}

// --- Soft synchronisation inside the workspace ---

TEST_F(CompareTest, DriftBeyond120msIsCorrectedButNotTwiceWithin600ms) {
  openWithSecondTrack();
  enterCompare();
  primary->positionValue = milliseconds(5'000);
  playBoth();
  log->clear();
  // Exactly 120 ms ahead is still tolerated; the correction needs more than that.
  second()->positionValue = milliseconds(5'120);
  primaryAt(5'000);
  EXPECT_FALSE(log->of(QStringLiteral("secondary")).contains(QStringLiteral("seek:%1").arg(us(5'000))));
  // 5,221 − 5,100 is 121 ms, one over the limit, so the next tick seeks to the reference's place.
  second()->positionValue = milliseconds(5'221);
  primaryAt(5'100);
  settle();
  EXPECT_EQ(log->of(QStringLiteral("secondary")), QStringList{QStringLiteral("seek:%1").arg(us(5'100))});
  EXPECT_FALSE(part()->compareSyncing());
  // 300 ms off at the next tick, well over the limit, so only the waiting time can hold the
  // correction back.
  second()->positionValue = milliseconds(5'500);
  clock.advance(milliseconds(599));
  primaryAt(5'200);
  settle();
  EXPECT_EQ(log->of(QStringLiteral("secondary")).size(), 1) << "within 600 ms of the last correction";
  // The last millisecond completes the 600, and the same drift is now corrected, to the
  // reference's newer position of 5,210 ms.
  clock.advance(milliseconds(1));
  primaryAt(5'210);
  settle();
  EXPECT_EQ(log->of(QStringLiteral("secondary")).last(), QStringLiteral("seek:%1").arg(us(5'210)));
}

// The second player runs 4 s ahead of a standing reference, a drift that would call for a seek
// during playback. The second tick shows that no seek follows after the pause either.
TEST_F(CompareTest, APausedPrimaryPausesTheSecondPlayerAndNeverSeeksIt) {
  openWithSecondTrack();
  enterCompare();
  primary->positionValue = milliseconds(5'000);
  second()->playing = true;  // started by itself somehow
  second()->positionValue = milliseconds(9'000);
  log->clear();
  primary->tick();
  settle();
  primary->tick();
  settle();
  EXPECT_FALSE(second()->playing);
  for (const QString& call : log->of(QStringLiteral("secondary")))
    EXPECT_FALSE(call.startsWith(QStringLiteral("seek"))) << call.toStdString();
}

TEST_F(CompareTest, ATargetBeforeTheSecondVideosStartPausesItUntilTheReferenceGetsThere) {
  openWithSecondTrack(-2.0);
  enterCompare();
  // With an offset of −2 s the targets are −1,500 ms here, −500 ms at 1,500 and +50 ms at 2,050,
  // so only the last tick may start the second player.
  primary->positionValue = milliseconds(500);
  playBoth();
  EXPECT_FALSE(second()->playing) << "the start leaves it at its beginning, paused";
  primaryAt(1'500);
  settle();
  EXPECT_FALSE(second()->playing);
  primaryAt(2'050);
  settle();
  EXPECT_TRUE(second()->playing) << "target 50 ms lies inside its video";
}

TEST_F(CompareTest, NoSyncWhileTheTransportIsBusy) {
  openWithSecondTrack();
  enterCompare();
  primary->positionValue = milliseconds(5'000);
  playBoth();
  second()->positionValue = milliseconds(8'000);
  // The open drag keeps the transport busy, so a drift of 3 s is left alone for as long as it
  // lasts.
  c->beginScrub();
  log->clear();
  primaryAt(5'000);
  settle();
  for (const QString& call : log->of(QStringLiteral("secondary")))
    EXPECT_FALSE(call.startsWith(QStringLiteral("seek"))) << call.toStdString();
  test::await(c->endScrub(5'000));
}

// --- Listening ---

TEST_F(CompareTest, HearingRightOnTheSameClipMutesTheReferenceAndUnmutesTheRightSide) {
  open();
  // Clearing is what puts the reference's own clip on the right. A pack that merely has no second
  // video leaves the right side empty, and hearing it is then refused.
  test::await(part()->clearCompareVideo());
  EXPECT_TRUE(part()->compareCleared());
  enterCompare();
  ASSERT_NE(second(), nullptr);
  EXPECT_EQ(second()->openedPath, videoPath) << "the same clip on both sides";
  EXPECT_FALSE(primary->muted);
  EXPECT_TRUE(second()->muted);
  test::await(part()->setCompareListen(CompareListen::right));
  EXPECT_TRUE(primary->muted);
  EXPECT_FALSE(second()->muted);
  // The choice is stored by the time the call has finished, without waiting for the progress
  // write.
  EXPECT_EQ(store.packs.value(pack.id).compareListen, QStringLiteral("right"));
  EXPECT_FALSE(c->state().muted) << "the sound button: something is heard";
  test::await(part()->setCompareListen(CompareListen::mute));
  EXPECT_TRUE(primary->muted);
  EXPECT_TRUE(second()->muted);
  EXPECT_TRUE(c->state().muted);
}

TEST_F(CompareTest, HearingRightWithoutASecondVideoIsRefused) {
  open();
  enterCompare();
  test::await(part()->setCompareListen(CompareListen::right));
  EXPECT_EQ(c->notice(), QStringLiteral("请先添加自己的录像或第二路视频"));
  EXPECT_EQ(c->compareListen(), QStringLiteral("left"));
}

// Starting from right, the first press silences both sides and the second goes to left, not back
// to right.
TEST_F(CompareTest, TheSoundButtonInCompareSwitchesBetweenLeftAndSilence) {
  openWithSecondTrack(0.0, QStringLiteral("right"));
  enterCompare();
  EXPECT_FALSE(second()->muted);
  test::await(c->toggleSound());
  EXPECT_EQ(c->compareListen(), QStringLiteral("mute"));
  test::await(c->toggleSound());
  EXPECT_EQ(c->compareListen(), QStringLiteral("left"));
  EXPECT_FALSE(primary->muted);
  EXPECT_TRUE(second()->muted);
}

TEST_F(CompareTest, LeavingCompareMutesTheReferenceOnlyWhenSilenceWasChosen) {
  openWithSecondTrack(0.0, QStringLiteral("right"));
  enterCompare();
  EXPECT_TRUE(primary->muted);
  // Hearing right had muted the reference. That mute belongs to comparison and has to be lifted on
  // the way out, or solo would be silent.
  test::await(part()->setMode(PracticeMode::solo));
  EXPECT_FALSE(primary->muted);
}

// --- The second track ---

TEST_F(CompareTest, APickedVideoIsOpenedOnItsCopyAndBecomesTheSecondPlayer) {
  open();
  enterCompare();
  // Stands for the path the file picker returns.
  pickAnswer = secondPath;
  test::await(part()->pickCompareVideo());
  ASSERT_EQ(compareStore.validated.size(), 1);
  const QString copy = compareStore.validated.first();
  EXPECT_EQ(store.packs.value(pack.id).compareVideoPath, copy);
  ASSERT_NE(second(), nullptr);
  // The player that proved the copy can be opened is taken over as the second player, so one was
  // made and the copy was opened once.
  EXPECT_EQ(made.size(), 1u) << "the prepared player is the second player, not opened twice";
  EXPECT_EQ(second()->openedPath, copy);
  EXPECT_EQ(log->of(QStringLiteral("secondary")).count(QStringLiteral("open:") + copy), 1);
  EXPECT_EQ(part()->pendingCompare(), nullptr);
  EXPECT_EQ(c->state().compare.rightLabel, QStringLiteral("第二路"));
  EXPECT_TRUE(c->state().compare.canClear);
}

// The failure arises while the copy is validated, so neither the store nor the list of validated
// copies sees it. One player was still made for the attempt and has to be released.
TEST_F(CompareTest, AVideoThatCannotBeOpenedIsNotStored) {
  configureSecondary = [](FakeMediaPlayer& p) { p.failing << QStringLiteral("open"); };
  open();
  enterCompare();
  pickAnswer = secondPath;
  test::await(part()->pickCompareVideo());
  EXPECT_FALSE(store.packs.value(pack.id).compareVideoPath);
  EXPECT_TRUE(compareStore.validated.isEmpty());
  EXPECT_EQ(part()->secondary(), nullptr);
  EXPECT_EQ(part()->pendingCompare(), nullptr);
  ASSERT_EQ(made.size(), 1u);
  waitFor([&] { return !made.front(); });  // the prepared player was released
}

TEST_F(CompareTest, OnlyOneSecondVideoIsPreparedAtATime) {
  open();
  // Slows the first preparation down enough for the second pick to arrive in the middle of it.
  configureSecondary = [](FakeMediaPlayer& p) { p.delayMs = 30; };
  pickAnswer = secondPath;
  bool done = false;
  auto first = [](PracticeCompare* p, bool* d) -> QCoro::Task<void> {
    co_await p->pickCompareVideo();
    *d = true;
  }(part(), &done);
  // The second pick must come only once the first is visibly pending.
  waitFor([&] { return part()->pendingCompare() != nullptr; });
  EXPECT_TRUE(c->state().compare.pending);
  test::await(part()->pickCompareVideo());  // refused while the first is being prepared
  waitFor([&] { return done; });
  EXPECT_EQ(made.size(), 1u);
  // A single copy shows that the second pick was turned away before any file was touched.
  EXPECT_EQ(compareStore.copies, 1);
  // Added in solo mode: stored, the prepared player released; compare makes its own.
  EXPECT_EQ(part()->secondary(), nullptr);
  // The picture now comes from the stored copy, through a player made on entering comparison.
  enterCompare();
  EXPECT_EQ(second()->openedPath, compareStore.validated.first());
}

// An empty answer ends the pick before the copy, so no player is made either.
TEST_F(CompareTest, AnEmptyPickedPathIsNotCopied) {
  open();
  pickAnswer = QString();
  test::await(part()->pickCompareVideo());
  EXPECT_EQ(compareStore.copies, 0);
  EXPECT_TRUE(made.empty());
}

// Starts with an offset of 1.2 s to show that it goes back to 0 with the track it belonged to. The
// right side stays filled, now from the reference's own file.
TEST_F(CompareTest, SameClipClearsTheSecondTrackAndShowsTheReferenceOnTheRight) {
  openWithSecondTrack(1.2);
  enterCompare();
  EXPECT_EQ(second()->openedPath, secondPath);
  test::await(part()->clearCompareVideo());
  EXPECT_FALSE(store.packs.value(pack.id).compareVideoPath);
  ASSERT_NE(second(), nullptr);
  EXPECT_EQ(second()->openedPath, videoPath);
  EXPECT_DOUBLE_EQ(c->compareOffsetSec(), 0.0);
  EXPECT_EQ(c->state().compare.rightLabel, QStringLiteral("同片"));
  EXPECT_FALSE(c->state().compare.canClear);
}

TEST_F(CompareTest, AFailedClearKeepsTheSecondTrack) {
  openWithSecondTrack();
  enterCompare();
  // Set after opening, so only the clear itself fails. Neither the pack nor the running player may
  // have changed by then.
  compareStore.failClear = true;
  test::await(part()->clearCompareVideo());
  EXPECT_EQ(store.packs.value(pack.id).compareVideoPath, secondPath);
  EXPECT_EQ(second()->openedPath, secondPath);
}

// --- Lifecycle ---

TEST_F(CompareTest, LosingTheForegroundReleasesTheSecondPlayer) {
  openWithSecondTrack();
  enterCompare();
  QPointer<FakeMediaPlayer> first = second();
  c->didChangeAppLifecycleState(Qt::ApplicationHidden);
  EXPECT_EQ(part()->secondary(), nullptr);
  waitFor([&] { return !first; });
}

TEST_F(CompareTest, BackInTheForegroundComparisonHasItsSecondPlayerAgain) {
  openWithSecondTrack(0.4);
  enterCompare();
  primary->positionValue = milliseconds(3'000);
  // Emitting the signal by hand imitates a hidden window without a window system.
  Q_EMIT qApp->applicationStateChanged(Qt::ApplicationHidden);
  EXPECT_EQ(part()->secondary(), nullptr);
  Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
  // The new player is opened asynchronously, so it is not there yet when the signal returns.
  waitFor([&] { return part()->secondary() != nullptr; });
  EXPECT_EQ(made.size(), 2u);
  EXPECT_EQ(second()->openedPath, secondPath);
  // 3,000 ms plus the offset of 400 ms: the new player is aligned although nothing plays.
  EXPECT_EQ(second()->positionValue, milliseconds(3'400));
  EXPECT_FALSE(primary->playing) << "the foreground does not start playback by itself";
}

// A window that only lost the focus keeps its second player: no new one when the focus is back.
TEST_F(CompareTest, AFocusLostAndRegainedKeepsTheSecondPlayer) {
  openWithSecondTrack();
  enterCompare();
  QPointer<FakeMediaPlayer> first = second();
  const size_t before = made.size();
  Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive);
  Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
  settle();
  EXPECT_EQ(part()->secondary(), first.data());
  EXPECT_EQ(made.size(), before);
}

TEST_F(CompareTest, BackInTheForegroundInSoloNoSecondPlayerIsMade) {
  openWithSecondTrack();
  Q_EMIT qApp->applicationStateChanged(Qt::ApplicationHidden);
  Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
  settle();
  EXPECT_TRUE(made.empty());
}

// The workspace is deleted while still in comparison, without leaving first, and the second player
// must be released on that path too.
TEST_F(CompareTest, ClosingTheWorkspaceReleasesTheSecondPlayer) {
  openWithSecondTrack();
  enterCompare();
  QPointer<FakeMediaPlayer> first = second();
  delete c.data();
  waitFor([&] { return !first; });
  EXPECT_TRUE(log->calls.contains(QStringLiteral("secondary.release")));
}

TEST_F(CompareTest, ReopeningRestoresTheSecondTrackOffsetAndListenChoice) {
  openWithSecondTrack();
  enterCompare();
  test::await(part()->applyComparisonOffset(0.6));
  test::await(part()->setCompareListen(CompareListen::right));
  test::await(c->leavePractice());
  delete c.data();
  settle();
  made.clear();
  // Read back from the store, so the second opening sees what was really saved and not the pack
  // this test began with.
  pack = store.packs.value(pack.id);
  EXPECT_EQ(pack.compareVideoPath, secondPath);
  EXPECT_DOUBLE_EQ(pack.compareOffsetSec, 0.6);
  EXPECT_EQ(pack.compareListen, QStringLiteral("right"));
  // Forgets the player of the closed workspace before another one is opened.
  primary = nullptr;
  open();
  EXPECT_DOUBLE_EQ(c->compareOffsetSec(), 0.6);
  EXPECT_EQ(c->compareListen(), QStringLiteral("right"));
  primary->positionValue = milliseconds(2'000);
  enterCompare();
  ASSERT_NE(second(), nullptr);
  EXPECT_EQ(second()->openedPath, secondPath);
  // 2,000 ms plus the restored 600 ms.
  EXPECT_EQ(second()->positionValue, milliseconds(2'600));
  EXPECT_TRUE(primary->muted);
  EXPECT_FALSE(second()->muted);
}

}  // namespace
