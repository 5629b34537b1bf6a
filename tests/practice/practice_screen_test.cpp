// The practice workspace against a fake primary player and a hand-moved clock: opening,
// transport, loops, scrubbing, speed, progress write-back, notices, lifecycle and keys; the
// screen only where a dialog, a key event or the drawn layout is part of the check.

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "features/practice/presentation/screens/practice_layout_view.h"
#include "features/practice/presentation/widgets/loop_range_sheet.h"
#include "practice_screen_fixture.h"
#include "support/test_support.h"
#include "ui/widgets/modal_route.h"

using namespace vantelo;
using namespace vantelo::test;
using std::chrono::milliseconds;

namespace {

PracticeSlot slotOf(QString id, std::optional<qint64> a, std::optional<qint64> b) {
  PracticeSlot s;
  s.id = std::move(id);
  s.name = s.id;
  s.aMs = a;
  s.bMs = b;
  return s;
}

template <typename T>
T* findIn(QWidget* root, const char* name) {
  return root->findChild<T*>(QString::fromLatin1(name));
}

ModalRoute* openRoute(QWidget* navigator) { return navigator->findChild<ModalRoute*>(); }

// The warnings logged while it lives (a failure the workspace catches must still reach the log).
QStringList g_warnings;
void captureWarning(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtWarningMsg) g_warnings.append(message);
}
class WarningCapture {
 public:
  WarningCapture() : _previous(qInstallMessageHandler(captureWarning)) { g_warnings.clear(); }
  ~WarningCapture() { qInstallMessageHandler(_previous); }
  bool logged(const QString& part) const {
    return std::any_of(g_warnings.begin(), g_warnings.end(), [&](const QString& m) { return m.contains(part); });
  }

 private:
  QtMessageHandler _previous;
};

}  // namespace

// --- Opening ---

TEST_F(PracticeScreenTest, OpensAtTheStoredPlaceClampedAndPaused) {
  pack.lastPositionMs = 99'000;  // beyond the 20 s video
  pack.lastSpeed = 0.7;
  pack.mirrorDefault = true;
  pack.slots = {slotOf("slot_1", 1000, 3000), slotOf("slot_2", 4000, 8000)};
  pack.lastSlotId = QStringLiteral("slot_deleted");
  pack.lastLoopMode = QStringLiteral("ab");
  open(true);
  EXPECT_EQ(c->session().slotId, QStringLiteral("slot_1")) << "a deleted slot falls back to the first";
  EXPECT_EQ(c->activeLoopRange(), (LoopRange{1000, 3000}));
  EXPECT_TRUE(c->mirrorView());
  const QStringList calls = log->of(QStringLiteral("primary"));
  const int openAt = int(calls.indexOf(QStringLiteral("open:") + videoPath));
  ASSERT_GE(openAt, 0);
  EXPECT_EQ(calls.mid(openAt + 1, 4), (QStringList{"setMuted:true", "setSpeed:0.7", "seek:20000000", "pause"}))
      << calls.join(' ').toStdString();
}

TEST_F(PracticeScreenTest, ImportScreenOpeningStartsAtZeroButKeepsTheLoop) {
  pack.lastPositionMs = 5'000;
  pack.lastSpeed = 0.5;
  pack.slots = {slotOf("slot_1", 1000, 3000)};
  pack.lastLoopMode = QStringLiteral("none");
  open(false);
  EXPECT_EQ(primary->positionValue.count(), 0);
  EXPECT_DOUBLE_EQ(primary->speedValue, 1.0);
  EXPECT_EQ(c->session().startMs, 1000);
  EXPECT_FALSE(c->activeLoopRange()) << "\"none\" keeps A and B but no loop";
}

TEST_F(PracticeScreenTest, UnknownPackShowsTheErrorPage) {
  open(true, false);
  store.packs.clear();
  waitFor([&] { return c->openError().has_value(); });
  EXPECT_EQ(*c->openError(), QString::fromUtf8("找不到这个舞段"));
}

TEST_F(PracticeScreenTest, MissingVideoAsksToRelocateAndCancellingLeavesTheErrorPage) {
  withScreen = true;
  pack.videoPath = dir.filePath(QStringLiteral("gone.mp4"));
  open(true, false);
  waitFor([&] { return openRoute(&navigator) != nullptr; });
  auto* cancel = [&]() -> QPushButton* {
    for (auto* b : openRoute(&navigator)->findChildren<QPushButton*>())
      if (b->text() == QString::fromUtf8("取消")) return b;
    return nullptr;
  }();
  ASSERT_NE(cancel, nullptr);
  cancel->click();
  waitFor([&] { return c->openError().has_value(); });
  EXPECT_EQ(*c->openError(), QString::fromUtf8("尚未选择可用视频，请重新选择或稍后重试"));
  settle();
  EXPECT_NE(findIn<QPushButton>(screen, "practice_choose_video"), nullptr) << "\"重新选择示范视频\" is offered";

  // Choosing a file now relocates the video and opens the practice layout.
  pickAnswer = videoPath;
  findIn<QPushButton>(screen, "practice_choose_video")->click();
  waitFor([&] { return openRoute(&navigator) != nullptr; });
  for (auto* b : openRoute(&navigator)->findChildren<QPushButton*>())
    if (b->text() == QString::fromUtf8("选择文件")) b->click();
  waitFor([&] { return c->ready(); });
  EXPECT_EQ(c->referencePath(), videoPath);
  EXPECT_EQ(store.packs.value(pack.id).videoPath, videoPath);
}

TEST_F(PracticeScreenTest, PlayerThatCannotOpenAnExistingFile) {
  configurePrimary = [](FakePrimaryPlayer& p) { p.failing.insert(QStringLiteral("open")); };
  WarningCapture warnings;
  open(true, false);
  waitFor([&] { return c->openError().has_value(); });
  EXPECT_TRUE(c->openError()->startsWith(QString::fromUtf8("播放器无法打开这个文件。")));
  EXPECT_TRUE(warnings.logged(QStringLiteral("opening the video failed"))) << g_warnings.join('\n').toStdString();
}

// A failure the player reports after the practice opened (a decoding error mid-way) used to
// leave the practice layout over a picture that no longer plays.
TEST_F(PracticeScreenTest, APlayerFailingAfterOpeningShowsTheErrorPage) {
  withScreen = true;
  open();
  settle();
  ASSERT_NE(findIn<QWidget>(screen, "practice_layout"), nullptr);
  WarningCapture warnings;
  primary->error = QStringLiteral("decoding failed");
  primary->tick();
  settle();
  ASSERT_TRUE(c->openError().has_value());
  EXPECT_TRUE(warnings.logged(QStringLiteral("decoding failed"))) << "the player's own failure is logged";
  EXPECT_TRUE(c->openError()->startsWith(QString::fromUtf8("播放器无法打开这个文件。")));
  EXPECT_EQ(c->state().body, PracticeState::Body::error);
  EXPECT_EQ(c->state().openError, c->openError());
  EXPECT_NE(findIn<QWidget>(screen, "practice_error"), nullptr);
  EXPECT_EQ(findIn<QWidget>(screen, "practice_layout"), nullptr);
}

// --- Transport ---

TEST_F(PracticeScreenTest, PreparationCountdownThenStartAndCancelBySecondPress) {
  pack.preparationSeconds = 3;
  open();
  runDetached(c->togglePlay(), lcPractice, "test");
  EXPECT_EQ(c->prepRemaining(), 3);
  advance(999);
  EXPECT_EQ(c->prepRemaining(), 3) << "a second of the countdown is a whole second";
  advance(1);
  EXPECT_EQ(c->prepRemaining(), 2);
  EXPECT_FALSE(primary->playing);
  advance(2000);
  waitFor([&] { return primary->playing; });
  EXPECT_EQ(c->prepRemaining(), 0);
  EXPECT_FALSE(c->transportBusy());

  // Paused again, a new start is cancelled by a second press during the countdown.
  test::await(c->togglePlay());
  EXPECT_FALSE(primary->playing);
  runDetached(c->togglePlay(), lcPractice, "test");
  advance(200);
  EXPECT_EQ(c->prepRemaining(), 3);
  test::await(c->togglePlay());
  EXPECT_EQ(c->prepRemaining(), 0);
  advance(3300);
  EXPECT_FALSE(primary->playing) << "nothing starts after a cancelled countdown";
}

TEST_F(PracticeScreenTest, APressWhileAStartIsPreparedCancelsIt) {
  open();
  primary->delayMs = 300;
  runDetached(c->togglePlay(), lcPractice, "test");
  settle(50);
  EXPECT_TRUE(c->transportBusy());
  test::await(c->togglePlay());
  EXPECT_FALSE(c->transportBusy());
  settle(700);
  EXPECT_FALSE(primary->playing) << "the cancelled start gives up and the stop path pauses";
}

TEST_F(PracticeScreenTest, FailingStartPausesAndSaysSo) {
  open();
  primary->failing.insert(QStringLiteral("play"));
  test::await(c->togglePlay());
  settle();
  EXPECT_EQ(c->notice(), QString::fromUtf8("播放未能启动，录像已保留。请重试"));
  EXPECT_FALSE(c->transportBusy());
}

TEST_F(PracticeScreenTest, FrameStepsUseTheVideosFrameRate) {
  open();
  primary->fps = 25.0;
  test::await(c->togglePlay());
  ASSERT_TRUE(primary->playing);
  primary->positionValue = milliseconds(1000);
  test::await(c->stepFrame(+1));
  EXPECT_EQ(primary->positionValue.count(), 1'040'000) << "one 40 ms frame, not 33 ms";
  test::await(c->stepFrame(-1));
  EXPECT_EQ(primary->positionValue.count(), 1'000'000);
  EXPECT_FALSE(primary->playing) << "a frame step pauses the primary";
  primary->fps.reset();
  primary->positionValue = milliseconds(10);
  test::await(c->stepFrame(-1));
  EXPECT_EQ(primary->positionValue.count(), 0);
  primary->positionValue = milliseconds(durationMs);
  test::await(c->stepFrame(+1));
  EXPECT_EQ(primary->positionValue, milliseconds(durationMs));
}

// --- Loops ---

TEST_F(PracticeScreenTest, LoopReturnsFromBToA) {
  pack.slots = {slotOf("slot_1", 10'000, 12'000)};
  open();
  primary->positionValue = milliseconds(5'000);
  test::await(c->togglePlay());
  ASSERT_TRUE(primary->playing);
  primary->playTo(11'000);
  EXPECT_TRUE(c->loopArmed());
  log->clear();
  primary->playTo(12'000);
  waitFor([&] { return !c->loopReturning() && primary->playing; });
  EXPECT_EQ(primary->positionValue, milliseconds(10'000));
  EXPECT_TRUE(log->of(QStringLiteral("primary")).contains(QStringLiteral("seek:10000000")));
  // And once more.
  primary->playTo(12'050);
  waitFor([&] { return !c->loopReturning() && primary->positionValue == milliseconds(10'000); });
}

TEST_F(PracticeScreenTest, BAtTheMediaEndStillReturnsAfterThePlayerStopped) {
  pack.slots = {slotOf("slot_1", 15'000, durationMs)};
  open();
  test::await(c->togglePlay());
  primary->playTo(19'900);
  EXPECT_TRUE(c->loopArmed());
  // The player stops by itself at the end.
  primary->playing = false;
  primary->playTo(durationMs);
  EXPECT_TRUE(c->loopArmed()) << "less than 500 ms left keeps the loop armed";
  waitFor([&] { return !c->loopReturning() && primary->playing; });
  EXPECT_EQ(primary->positionValue, milliseconds(15'000));
}

TEST_F(PracticeScreenTest, NoWrapWhilePaused) {
  pack.slots = {slotOf("slot_1", 2'000, 4'000)};
  open();
  primary->playTo(3'000);
  primary->playTo(9'000);  // dragged past B while paused
  settle();
  EXPECT_FALSE(c->loopReturning());
  EXPECT_EQ(primary->positionValue, milliseconds(9'000));
  EXPECT_FALSE(c->loopArmed());
  // Starting playback there jumps back to A at the next tick.
  test::await(c->togglePlay());
  ASSERT_TRUE(primary->playing);
  primary->playTo(9'030);
  waitFor([&] { return !c->loopReturning() && primary->playing; });
  EXPECT_EQ(primary->positionValue, milliseconds(2'000));
}

// A loop of 2–4 s played to B with slow players, so the return to A is still running.
class RunningReturnTest : public PracticeScreenTest {
 protected:
  void playIntoAReturn() {
    pack.slots = {slotOf("slot_1", 2'000, 4'000)};
    open();
    test::await(c->togglePlay());
    primary->delayMs = 200;
    primary->playTo(4'000);
    ASSERT_TRUE(c->loopReturning());
  }
};

TEST_F(RunningReturnTest, ChangingTheMarksAbandonsAReturn) {
  ASSERT_NO_FATAL_FAILURE(playIntoAReturn());
  c->viewModel().markStart(1'000);  // the range changes while the players pause
  waitFor([&] { return !c->loopReturning(); });
  EXPECT_FALSE(log->of(QStringLiteral("primary")).contains(QStringLiteral("seek:2000000")));
  // The next tick past B while playing starts a return to the new A.
  primary->delayMs = 0;
  primary->playing = true;
  primary->playTo(4'020);
  waitFor([&] { return !c->loopReturning() && primary->positionValue == milliseconds(1'000); });
  EXPECT_TRUE(log->of(QStringLiteral("primary")).contains(QStringLiteral("seek:1000000")));
}

TEST_F(RunningReturnTest, LosingTheForegroundAbandonsARunningReturn) {
  ASSERT_NO_FATAL_FAILURE(playIntoAReturn());
  log->clear();
  c->didChangeAppLifecycleState(Qt::ApplicationHidden);
  waitFor([&] { return !c->loopReturning(); });
  settle(500);
  EXPECT_FALSE(log->of(QStringLiteral("primary")).contains(QStringLiteral("seek:2000000")))
      << "the return stops at its next check";
  EXPECT_FALSE(log->of(QStringLiteral("primary")).contains(QStringLiteral("play"))) << "and starts nothing";
  EXPECT_FALSE(primary->playing);
  EXPECT_FALSE(c->loopArmed());
}

TEST_F(PracticeScreenTest, MarksAndTheirNotices) {
  withScreen = true;
  open();
  primary->positionValue = milliseconds(6'000);
  test::await(c->markB());
  EXPECT_EQ(c->notice(), QString::fromUtf8("请先打 A 点"));
  test::await(c->markA());
  EXPECT_EQ(c->notice(), QString::fromUtf8("已设 A 00:06"));
  test::await(c->markB());
  EXPECT_EQ(c->notice(), QString::fromUtf8("B 须晚于 A（当前 A 00:06）"));
  primary->positionValue = milliseconds(9'500);
  test::await(c->markB());
  EXPECT_EQ(c->notice(), QString::fromUtf8("循环 00:06 – 00:09 · 可拖「循环内」条"));
  EXPECT_EQ(c->activeLoopRange(), (LoopRange{6'000, 9'500}));
  primary->positionValue = milliseconds(12'000);
  test::await(c->markA());
  EXPECT_FALSE(c->session().endMs) << "A after B clears B";
  EXPECT_EQ(c->session().loopMode, PracticeLoopMode::none);
  auto* status = screen->layoutView()->statusLine();
  settle();
  EXPECT_EQ(status->text(), QString::fromUtf8("已设 A 00:12"));
}

TEST_F(PracticeScreenTest, MarksReachTheActiveSlot) {
  pack.slots = {slotOf("slot_1", 1'000, 3'000)};
  open();
  primary->positionValue = milliseconds(2'000);
  test::await(c->markA());
  EXPECT_EQ(store.packs.value(pack.id).slots.first().aMs, 2'000);
  test::await(c->clearAb());
  EXPECT_FALSE(store.packs.value(pack.id).slots.first().aMs);
  EXPECT_EQ(c->session().slotId, QStringLiteral("slot_1")) << "the active slot stays";
}

TEST_F(PracticeScreenTest, LoopRangeSheetAppliesTheTypedRange) {
  withScreen = true;
  open();
  primary->positionValue = milliseconds(3'000);
  runDetached(c->editLoopRange(), lcPractice, "test");
  waitFor([&] { return openRoute(&navigator) != nullptr; });
  auto* sheet = openRoute(&navigator)->findChild<LoopRangeSheet*>();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->startField()->text(), "3.000");
  EXPECT_EQ(sheet->endField()->text(), "8.000");
  sheet->startField()->setText(QStringLiteral("12.5"));
  sheet->endField()->setText(QStringLiteral("15"));
  sheet->applyButton()->click();
  waitFor([&] { return c->activeLoopRange().has_value(); });
  EXPECT_EQ(c->activeLoopRange(), (LoopRange{12'500, 15'000}));
  waitFor([&] { return store.packs.value(pack.id).lastLoopMode == QStringLiteral("ab"); });
}

TEST_F(PracticeScreenTest, LoopSwitchWithoutMarksOpensTheSheetAndStaysOff) {
  withScreen = true;
  open();
  runDetached(c->setLoopSwitch(true), lcPractice, "test");
  waitFor([&] { return openRoute(&navigator) != nullptr; });
  EXPECT_EQ(c->session().loopMode, PracticeLoopMode::none);
  openRoute(&navigator)->maybeDismiss();
  settle();
  EXPECT_EQ(c->session().loopMode, PracticeLoopMode::none);
}

// --- Scrubbing ---

TEST_F(PracticeScreenTest, DragDuringPlaybackResumesAtTheNewPosition) {
  open();
  test::await(c->togglePlay());
  c->beginScrub();
  EXPECT_TRUE(c->transportBusy());
  c->previewScrub(7'000);
  EXPECT_EQ(c->scrubPreview(), 7'000);
  test::await(c->endScrub(7'000));
  EXPECT_EQ(primary->positionValue, milliseconds(7'000));
  EXPECT_TRUE(primary->playing);
  EXPECT_FALSE(c->scrubPreview());
  EXPECT_FALSE(c->transportBusy());
}

TEST_F(PracticeScreenTest, DragWhilePausedStaysPausedAndAPlayDuringTheDragWins) {
  open();
  c->beginScrub();
  test::await(c->endScrub(4'000));
  EXPECT_EQ(primary->positionValue, milliseconds(4'000));
  EXPECT_FALSE(primary->playing);

  // A play request during a drag discards the drag's seek.
  c->beginScrub();
  c->previewScrub(9'000);
  c->cancelPreparation();
  test::await(c->togglePlay());  // cancels the "busy" drag: stop path
  test::await(c->endScrub(9'000));
  EXPECT_NE(primary->positionValue, milliseconds(9'000));
}

TEST_F(PracticeScreenTest, ASecondDragStartKeepsTheFirstResumeDecision) {
  open();
  test::await(c->togglePlay());
  c->beginScrub();
  EXPECT_TRUE(c->resumeAfterScrub());
  settle();
  ASSERT_FALSE(primary->playing) << "the drag paused the players";
  c->beginScrub();  // paused now, but the drag that began while playing still resumes
  EXPECT_TRUE(c->resumeAfterScrub());
  test::await(c->endScrub(6'000));
  EXPECT_EQ(primary->positionValue, milliseconds(6'000));
  EXPECT_TRUE(primary->playing);
  // A fresh drag while paused does not resume.
  test::await(c->togglePlay());
  ASSERT_FALSE(primary->playing);
  c->beginScrub();
  EXPECT_FALSE(c->resumeAfterScrub());
  test::await(c->endScrub(3'000));
  EXPECT_FALSE(primary->playing);
}

TEST_F(PracticeScreenTest, ReferenceSeekIsOneWholeScrub) {
  open();
  test::await(c->seekReference(5'000));
  EXPECT_EQ(primary->positionValue, milliseconds(5'000));
  EXPECT_FALSE(primary->playing) << "paused stays paused";
  test::await(c->togglePlay());
  test::await(c->seekReference(8'000));
  EXPECT_EQ(primary->positionValue, milliseconds(8'000));
  EXPECT_TRUE(primary->playing) << "playing resumes at the new place";
  EXPECT_FALSE(c->transportBusy());
  EXPECT_FALSE(c->scrubPreview());
}

TEST_F(PracticeScreenTest, FailingSeekAfterADrag) {
  open();
  primary->failing.insert(QStringLiteral("seek"));
  c->beginScrub();
  test::await(c->endScrub(3'000));
  EXPECT_EQ(c->notice(), QString::fromUtf8("定位失败，请重试"));
  EXPECT_FALSE(c->transportBusy());
}

// --- Speed and progress ---

TEST_F(PracticeScreenTest, SpeedChangeIsAppliedAndStored) {
  open();
  test::await(c->setSpeed(0.7));
  EXPECT_DOUBLE_EQ(primary->speedValue, 0.7);
  EXPECT_DOUBLE_EQ(store.packs.value(pack.id).lastSpeed, 0.7);
  EXPECT_FALSE(c->transportBusy());

  primary->failing.insert(QStringLiteral("setSpeed"));
  test::await(c->setSpeed(0.5));
  EXPECT_EQ(c->notice(), QString::fromUtf8("速度切换未能完成，请重试"));
}

TEST_F(PracticeScreenTest, ProgressIsWrittenAboutOnceASecondAndMergesOverTheStoredPack) {
  pack.slots = {slotOf("slot_1", 1'000, 3'000)};
  open();
  const int before = store.upserts;
  test::await(c->togglePlay());
  for (int i = 0; i < 12; ++i) {
    primary->playTo(2'000 + i * 80);  // stays inside the loop range
    advance(100);
  }
  EXPECT_GE(store.upserts - before, 1);
  EXPECT_LE(store.upserts - before, 2);
  // A field written meanwhile by someone else survives the next progress write.
  DancePack stored = store.packs.value(pack.id);
  store.packs.insert(pack.id, stored.copyWith({.title = QStringLiteral("新名字")}));
  test::await(c->persistProgress(true));
  const DancePack written = store.packs.value(pack.id);
  EXPECT_EQ(written.title, QStringLiteral("新名字"));
  EXPECT_EQ(written.lastLoopMode, QStringLiteral("ab"));
  EXPECT_EQ(written.lastSlotId, QStringLiteral("slot_1"));
  EXPECT_GE(written.lastPositionMs, 2'000);
}

TEST_F(PracticeScreenTest, FailedWritesAreRetriedWithTheCurrentValues) {
  open();
  store.failWrites = true;
  primary->positionValue = milliseconds(4'000);
  EXPECT_THROW(test::await(c->persistProgress(true)), FileSystemError);
  EXPECT_EQ(c->pack()->lastPositionMs, 4'000) << "the in-memory pack keeps the values";
  EXPECT_FALSE(c->notice()) << "a failed progress write is not shown";
  store.failWrites = false;
  test::await(c->persistProgress());
  EXPECT_EQ(store.packs.value(pack.id).lastPositionMs, 4'000);
}

TEST_F(PracticeScreenTest, MirrorToggleDebouncesAndReachesThePack) {
  open();
  c->toggleMirror();
  advance(49);
  c->toggleMirror();  // within 50 ms: ignored
  EXPECT_TRUE(c->session().mirrored);
  EXPECT_TRUE(c->mirrorView());
  EXPECT_FALSE(store.packs.value(pack.id).mirrorDefault) << "written with the next delayed progress write";
  advance(1000);
  EXPECT_TRUE(store.packs.value(pack.id).mirrorDefault);
  c->toggleMirror();  // 50 ms and more after the last tap: taken
  EXPECT_FALSE(c->session().mirrored);
}

TEST_F(PracticeScreenTest, SoundToggleStoresMuteAndListen) {
  open();
  ASSERT_TRUE(primary->muted);
  test::await(c->toggleSound());
  EXPECT_FALSE(primary->muted);
  EXPECT_EQ(store.packs.value(pack.id).compareListen, QStringLiteral("left"));
  EXPECT_FALSE(store.packs.value(pack.id).muted);
  test::await(c->toggleSound());
  EXPECT_EQ(store.packs.value(pack.id).compareListen, QStringLiteral("mute"));
  EXPECT_TRUE(store.packs.value(pack.id).muted);
}

TEST_F(PracticeScreenTest, PreparationTimeIsStored) {
  withScreen = true;
  open();
  test::await(c->setPreparationSeconds(5));
  EXPECT_EQ(store.packs.value(pack.id).preparationSeconds, 5);
  settle();
  EXPECT_EQ(screen->layoutView()->preparationButton()->text(), QString::fromUtf8("开始前：准备 5 秒（非数拍）"));
  test::await(c->setPreparationSeconds(0));
  settle();
  EXPECT_EQ(screen->layoutView()->preparationButton()->text(), QString::fromUtf8("开始前：直接播放"));
}

// --- Notices, lifecycle, leaving ---

TEST_F(PracticeScreenTest, ANewerNoticeReplacesAndGetsTheFullThreeSeconds) {
  open();
  c->flash(QStringLiteral("一"));
  advance(1500);
  c->flash(QStringLiteral("二"));
  advance(2000);
  EXPECT_EQ(c->notice(), QStringLiteral("二"));
  advance(999);
  EXPECT_EQ(c->notice(), QStringLiteral("二"));
  advance(1);
  EXPECT_FALSE(c->notice());
}

TEST_F(PracticeScreenTest, LosingTheForegroundPausesAndVoidsRunningRequests) {
  open();
  test::await(c->togglePlay());
  const int play = c->playToken();
  const int loop = c->loopToken();
  c->beginScrub();
  c->didChangeAppLifecycleState(Qt::ApplicationHidden);
  settle();
  EXPECT_FALSE(primary->playing);
  EXPECT_GT(c->playToken(), play + 1);
  EXPECT_GT(c->loopToken(), loop + 1);
  EXPECT_FALSE(c->transportBusy());
  EXPECT_FALSE(c->scrubPreview());
  c->didChangeAppLifecycleState(Qt::ApplicationActive);  // ignored
  EXPECT_FALSE(primary->playing);
}

TEST_F(PracticeScreenTest, LeavingCancelsTheCountdownAndWritesProgress) {
  pack.preparationSeconds = 3;
  open();
  primary->positionValue = milliseconds(7'000);
  runDetached(c->togglePlay(), lcPractice, "test");
  EXPECT_EQ(c->prepRemaining(), 3);
  bool left = false;
  QObject::connect(c, &PracticeController::leftPractice, [&] { left = true; });
  test::await(c->leavePractice());
  EXPECT_TRUE(left);
  EXPECT_EQ(store.packs.value(pack.id).lastPositionMs, 7'000);
  advance(3300);
  EXPECT_FALSE(primary && c && primary->playing);
}

TEST_F(PracticeScreenTest, AFailedForcedWriteKeepsTheScreen) {
  open();
  store.failWrites = true;
  bool left = false;
  QObject::connect(c, &PracticeController::leftPractice, [&] { left = true; });
  test::await(c->leavePractice());
  EXPECT_FALSE(left);
  EXPECT_TRUE(c);
}

TEST_F(PracticeScreenTest, BackRequestLeavesFullscreenFirst) {
  withScreen = true;
  open();
  c->toggleChrome();
  EXPECT_TRUE(c->chromeHidden());
  c->toggleFullscreen();
  EXPECT_TRUE(c->fullscreen());
  EXPECT_TRUE(c->chromeHidden());
  EXPECT_FALSE(screen->mayPop());
  settle();
  EXPECT_FALSE(c->fullscreen());
  EXPECT_FALSE(c->chromeHidden()) << "leaving fullscreen shows the controls again";
  EXPECT_TRUE(screen);
}

// --- Keys ---

TEST_F(PracticeScreenTest, SpaceTogglesButTypesInATextField) {
  withScreen = true;
  open();
  screen->setFocus();
  QTest::keyClick(screen, Qt::Key_Space);
  waitFor([&] { return primary->playing; });
  // A text field with focus gets the space.
  auto* field = new QLineEdit(screen);
  field->show();
  field->setFocus();
  QApplication::setActiveWindow(screen->window());
  QTest::keyClick(field, Qt::Key_Space);
  settle();
  EXPECT_TRUE(primary->playing);
  EXPECT_EQ(field->text(), QStringLiteral(" "));
  // Key repeats are ignored on the in-app path.
  screen->setFocus();
  QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
  EXPECT_FALSE(screen->onHardwareKey(repeat));
  // Comma and period move the eight-count window: the screen takes them.
  QKeyEvent comma(QEvent::KeyPress, Qt::Key_Comma, Qt::NoModifier, QStringLiteral(","));
  EXPECT_TRUE(screen->onHardwareKey(comma));
  // A key without a name stays with the focused widget.
  QKeyEvent letter(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, QStringLiteral("z"));
  EXPECT_FALSE(screen->onHardwareKey(letter));
}

TEST_F(PracticeScreenTest, HostKeysArriveOnTheKeysChannel) {
  withScreen = true;
  open();
  QVariantList enabled;
  channels.setHandler(QStringLiteral("vantelo/keys"),
                      [&enabled](QString method, QVariant args) -> QCoro::Task<QVariant> {
                        if (method == QLatin1String("setEnabled")) enabled << args;
                        return [](QVariant) -> QCoro::Task<QVariant> { co_return QVariant(); }(QVariant());
                      });
  QVariantMap args;
  args.insert(QStringLiteral("key"), QStringLiteral("space"));
  test::await(channels.invokeApplication(QStringLiteral("vantelo/keys"), QStringLiteral("keyDown"), args));
  waitFor([&] { return primary->playing; });
  // Comma and period belong to the eight-count windows; other names are not used.
  EXPECT_TRUE(c->dispatchPracticeKey(QStringLiteral("comma")));
  EXPECT_TRUE(c->dispatchPracticeKey(QStringLiteral("period")));
  EXPECT_FALSE(c->dispatchPracticeKey(QStringLiteral("enter")));
  delete screen.data();
  EXPECT_EQ(enabled, QVariantList{false}) << "disposal disables the host's monitor";
  EXPECT_FALSE(channels.hasApplicationHandler(QStringLiteral("vantelo/keys")));
}

TEST_F(PracticeScreenTest, DisposalWritesTheLastPlaceWithoutWaiting) {
  open();
  primary->positionValue = milliseconds(12'345);
  const int before = store.upserts;
  delete c.data();
  settle();
  EXPECT_EQ(store.upserts, before + 1);
  EXPECT_EQ(store.packs.value(pack.id).lastPositionMs, 12'345);
}

// --- Zoom focus ---

TEST_F(PracticeScreenTest, ZoomFocusIsSavedPerSource) {
  open();
  test::await(c->saveVideoFocus(VideoFocus(0.25, 0.5, 2)));
  EXPECT_EQ(store.packs.value(pack.id).videoFocus.value(QStringLiteral("primary")), VideoFocus(0.25, 0.5, 2));
  EXPECT_EQ(c->referenceFocus(), VideoFocus(0.25, 0.5, 2));
  store.failWrites = true;
  test::await(c->saveVideoFocus(std::nullopt));
  EXPECT_EQ(c->notice(), QString::fromUtf8("视野未保存，当前缩放仍可使用"));
  EXPECT_EQ(c->referenceFocus(), VideoFocus(0.25, 0.5, 2)) << "the pack is unchanged";
  store.failWrites = false;
  test::await(c->saveVideoFocus(std::nullopt));
  EXPECT_FALSE(store.packs.value(pack.id).videoFocus.contains(QStringLiteral("primary")));
}

// --- Layout ---

TEST_F(PracticeScreenTest, LayoutInNormalCollapsedAndFullscreenForm) {
  withScreen = true;
  pack.slots = {slotOf("slot_1", 4'000, 9'000)};
  pack.preparationSeconds = 3;
  open();
  primary->positionValue = milliseconds(6'500);
  c->flash(QStringLiteral("已设 A 00:04"));
  settle(100);
  PracticeLayoutView* view = screen->layoutView();
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->controlArea()->isVisible());
  EXPECT_EQ(view->playButton()->text(), QString::fromUtf8("播放"));
  EXPECT_EQ(view->rangeText()->text(), QString::fromUtf8("00:04 — 00:09"));
  EXPECT_TRUE(view->loopSwitch()->isChecked());
  EXPECT_TRUE(view->timeline()->loopRow()->isVisible());
  const QString artifacts = test::binDir() + QStringLiteral("/practice_artifacts");
  QDir().mkpath(artifacts);
  navigator.grab().save(artifacts + QStringLiteral("/practice_normal.png"));

  c->toggleChrome();
  settle(50);
  ASSERT_NE(screen->layoutView()->showChromeButton(), nullptr);
  EXPECT_EQ(screen->layoutView()->showChromeButton()->text(), QString::fromUtf8("显示控制条（或点舞台）"));

  c->toggleFullscreen();
  settle(50);
  EXPECT_NE(screen->layoutView()->fullscreenChrome(), nullptr);
  EXPECT_EQ(screen->layoutView()->findChild<QWidget*>(QStringLiteral("practice_app_bar")), nullptr);
  navigator.grab().save(artifacts + QStringLiteral("/practice_fullscreen.png"));
  c->toggleFullscreen();
  settle(50);
  EXPECT_FALSE(c->chromeHidden());
  EXPECT_TRUE(screen->layoutView()->controlArea()->isVisible());
}
