// The beats part inside a practice controller with a fake primary player, an in-memory pack
// store, a recording click output on "vantelo/beat_cues" and a hand-moved clock: count jumps,
// window moves (also on comma and period), the eight-count loop, count "1", the BPM sheet's
// answer, the analysis, beat-file import and the click cues against every interruption.

#include <QFile>
#include <QStringList>

#include "core/ports/media_player_controller.h"
#include "features/practice/presentation/controller/practice_beats.h"
#include "features/practice/presentation/controller/practice_speed.h"
#include "practice_screen_fixture.h"
#include "support/test_support.h"

namespace vantelo::test {
namespace {

using std::chrono::milliseconds;

// These small coroutines finish without suspending, so a fake can answer at once where the code
// under test expects a task.
QCoro::Task<QVariant> answerNull() { co_return QVariant(); }
// The co_return after the throw is never reached, but it makes the function a coroutine. The
// exception is therefore kept in the task and surfaces where the task is awaited, not inside the
// call to the handler.
QCoro::Task<QVariant> failWith(QString code) {
  throw PlatformException(code, QStringLiteral("no output"));
  co_return QVariant();
}
QCoro::Task<Json> analysisAnswer(Json value) { co_return value; }
// Works like failWith: the unreachable co_return puts the error into the task, so the analysis
// fails at its await.
QCoro::Task<Json> analysisFails(QString message) {
  throw StateError(message);
  co_return Json();
}
QCoro::Task<std::optional<QString>> pickedFile(std::optional<QString> path) { co_return path; }
QCoro::Task<std::optional<double>> sheetAnswer(std::optional<double> value) { co_return value; }
QCoro::Task<QString> introAnswer(QString value) { co_return value; }

// The default grid is 120 BPM with count "1" at 1000 ms: a beat lasts 500 ms and an eight-count
// 4000 ms, so windows start at 1000, 5000 and 9000. A test adjusts pack first, calls openBeats(),
// then moves the player and the clock by hand and reads the session, the store, the snacks or the
// recorded cue calls.
class BeatsPartTest : public PracticeScreenTest {
 protected:
  void SetUp() override {
    // The base set-up runs first; the grid and the channel handler are then laid over what it
    // prepared.
    PracticeScreenTest::SetUp();
    pack.beats.bpm = 120.0;
    pack.beats.count1Ms = 1000;
    pack.beats.method = QStringLiteral("tap");
    channels.setHandler(QStringLiteral("vantelo/beat_cues"), [this](QString method, QVariant) {
      cueCalls << method;
      // The call is recorded before it fails, so cueCalls also shows attempts that were refused.
      // failCues is read on each call and can be changed during a test.
      if (failCues.contains(method)) return failWith(QStringLiteral("output_failed"));
      return answerNull();
    });
  }

  // Changes to pack belong before this call, because open() comes first and the beats part is
  // taken from the opened controller. The dialogs are replaced by recorders, so no test waits for
  // a person to answer.
  void openBeats() {
    open();
    beats = c->beatsPart();
    ASSERT_TRUE(beats);
    PracticeBeatsDialogs dialogs;
    dialogs.snack = [this](const QString& text, int ms) {
      snacks << text;
      snackDurations << ms;
    };
    dialogs.showProgress = [this](QWidget*) {
      ++progressShown;
      BeatsAnalysisProgress progress;
      progress.close = [this] { ++progressClosed; };
      progress.update = [this](qint64 done, qint64 total) { progressSeen << QPair<qint64, qint64>(done, total); };
      return progress;
    };
    dialogs.bpmSheet = [this](QWidget*, std::optional<double> current, BpmAnalyzeAction) {
      // Keeps the tempo the sheet was opened with, apart from the answer it gives, so a test can
      // check both directions.
      sheetOpenedWith = current;
      return sheetAnswer(sheetResult);
    };
    // The choice is read when the dialog is asked for, so a test may set introChoice after
    // openBeats().
    dialogs.eightCountIntro = [this](QWidget*) { return introAnswer(introChoice); };
    beats->setDialogs(dialogs);
  }

  // Installs the analysis and the file picker together. The import tests pass an empty analysis
  // because they need just the picker, which answers with beatsFile as it stands at that moment.
  void setAnalysis(std::function<QCoro::Task<Json>(QString, ProgressSink)> analyze) {
    PracticeBeatsServices services;
    services.analyze = std::move(analyze);
    services.pickBeatsFile = [this] { return pickedFile(beatsFile); };
    beats->setServices(services);
  }

  // A playing primary at `ms`, with its tick.
  void playAt(qint64 ms) {
    // The playing flag is set before the tick, so whoever handles the tick already sees a running
    // player. Setting it directly also bypasses togglePlay() and with it the count-in.
    primary->playing = true;
    primary->playTo(ms);
    settle();
  }

  QString writeBeatsFile(const QByteArray& text) {
    const QString path = dir.filePath(QStringLiteral("beats.json"));
    // Truncating keeps a shorter text from being followed by the rest of an earlier file at the
    // same path.
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    file.close();
    return path;
  }

  // Reads the store and not c->pack(), so a check on it proves that a change was written.
  DancePack stored() const { return store.byId(pack.id).value(); }

  PracticeBeats* beats = nullptr;
  QStringList cueCalls;
  // Names of the channel methods that shall fail, such as "activate".
  QSet<QString> failCues;
  QStringList snacks;
  QList<int> snackDurations;
  int progressShown = 0;
  int progressClosed = 0;
  // Each pair is the amount done and the total, in the order in which the reports came.
  QList<QPair<qint64, qint64>> progressSeen;
  std::optional<double> sheetResult;
  std::optional<double> sheetOpenedWith;
  QString introChoice;
  std::optional<QString> beatsFile;
};

// --- The live count follows the tick ---

TEST_F(BeatsPartTest, TheLiveCountFollowsTheTickAndRepaintsAtMostEvery50msUnlessItChanges) {
  openBeats();
  int repaints = 0;
  std::optional<int> lastPublished;
  bool publishedShowAnd = false;
  QObject::connect(beats, &PracticeBeats::beatsTicked, c, [&](const PracticeBeatsState& s) {
    ++repaints;
    lastPublished = s.liveCount;
    publishedShowAnd = s.showAnd;
  });
  primary->playTo(999);
  // One millisecond before count "1" there is no count at all; at exactly 1000 ms the count is 1.
  EXPECT_FALSE(beats->liveCount());
  primary->playTo(1000);
  EXPECT_EQ(beats->liveCount(), 1);
  EXPECT_EQ(lastPublished, 1) << "a changed count repaints at once";
  const int afterChange = repaints;
  primary->playTo(1010);  // same count, 0 ms later: throttled
  EXPECT_EQ(repaints, afterChange);
  advance(50);
  primary->playTo(1020);  // same count, 50 ms later: the throttle lets it through
  EXPECT_EQ(repaints, afterChange + 1);
  // 3500 ms after count "1" are seven full beats of 500 ms, which makes this the eighth count.
  primary->playTo(4500);
  EXPECT_EQ(beats->liveCount(), 8);
  beats->toggleAnd();
  // Count 8 begins at 4500 and its half at 4750, so 4775 is still count 8 but already on the "an".
  primary->playTo(4775);
  EXPECT_EQ(beats->liveCount(), 8);
  EXPECT_TRUE(beats->onAnd());
  EXPECT_TRUE(publishedShowAnd) << "the \"an\" switch repaints the beats areas";
  // The second window starts at 5000, so the count wraps from 8 to 1 and the half beat is over.
  primary->playTo(5000);
  EXPECT_EQ(beats->liveCount(), 1);
  EXPECT_FALSE(beats->onAnd());
}

// --- Jumps and window moves ---

struct JumpCase {
  int count;
  // Adds half a beat to the target, 250 ms at 120 BPM.
  bool half;
  qint64 targetMs;
};

class BeatsJump : public BeatsPartTest, public ::testing::WithParamInterface<JumpCase> {};

TEST_P(BeatsJump, ACellSeeksInsideTheCurrentWindow) {
  openBeats();
  // 6200 lies in the window from 5000 to 9000. Count 3 is two beats in, at 6000, its half at 6250
  // and count 1 at 5000: the seek stays in this window even when that means going back.
  primary->playTo(6200);
  await(beats->seekToCount(GetParam().count, GetParam().half));
  EXPECT_EQ(c->primaryPositionMs(), GetParam().targetMs);
}

INSTANTIATE_TEST_SUITE_P(Cells, BeatsJump,
                         ::testing::Values(JumpCase{3, false, 6000}, JumpCase{3, true, 6250},
                                           JumpCase{1, false, 5000}));

TEST_F(BeatsPartTest, ACellWithoutAGridSaysWhatIsMissingAndStaysPut) {
  // Taken away before opening, so the controller loads a pack that has a tempo but no starting
  // point for its windows.
  pack.beats.count1Ms.reset();
  openBeats();
  primary->playTo(6200);
  await(beats->seekToCount(3, false));
  EXPECT_EQ(c->primaryPositionMs(), 6200);
  EXPECT_EQ(snacks, QStringList{QStringLiteral("先设 BPM 并定好数拍的「1」，再点数拍格跳转")});
}

struct KeyCase {
  const char* key;
  qint64 fromMs;
  qint64 toMs;
  const char* notice;
};

class BeatsWindowKeys : public BeatsPartTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(BeatsWindowKeys, CommaAndPeriodMoveByWholeWindows) {
  openBeats();
  primary->playTo(GetParam().fromMs);
  EXPECT_TRUE(c->dispatchPracticeKey(QString::fromLatin1(GetParam().key)));
  // The key press just starts the move, so the position is compared once the notice has appeared.
  waitFor([&] { return c->notice().has_value(); });
  EXPECT_EQ(c->primaryPositionMs(), GetParam().toMs);
  EXPECT_EQ(*c->notice(), QString::fromUtf8(GetParam().notice));
}

// 6200 is in window 2. The next window starts at 1000 + 2 × 4000 = 9000, the previous one at 1000.
INSTANTIATE_TEST_SUITE_P(Keys, BeatsWindowKeys,
                         ::testing::Values(KeyCase{"period", 6200, 9000, "跳到第 3 个 8 拍 · 00:09"},
                                           KeyCase{"comma", 6200, 1000, "跳到第 1 个 8 拍 · 00:01"},
                                           // "上8" in the first window and before count "1" stays at window 1
                                           KeyCase{"comma", 2500, 1000, "跳到第 1 个 8 拍 · 00:01"},
                                           KeyCase{"comma", 400, 1000, "跳到第 1 个 8 拍 · 00:01"}));

TEST_F(BeatsPartTest, AWindowMoveInTheEightCountLoopMovesTheLoop) {
  openBeats();
  primary->playTo(6200);
  await(beats->onEightCountTap());
  ASSERT_EQ(c->session().loopMode, PracticeLoopMode::eightCount);
  // The loop covers 1000 to 5000, but the position is put into window 2. The move counts from the
  // position: one further is window 3, from 9000 to 13000. Counting from the loop's own window
  // would give 5000.
  primary->playTo(6200);
  const int loopToken = c->loopToken();
  await(beats->nudgeEightWindow(+1));
  EXPECT_GT(c->loopToken(), loopToken) << "a pending return to the loop start is abandoned";
  EXPECT_EQ(c->session().loopMode, PracticeLoopMode::eightCount);
  EXPECT_EQ(c->session().startMs, 9000);
  EXPECT_EQ(c->session().endMs, 13000);
  EXPECT_EQ(c->notice(), QStringLiteral("第 3 个 8 拍 · 00:09"));
}

// --- The eight-count loop ---

TEST_F(BeatsPartTest, TheEightCountLoopAlwaysStartsAtTheFirstWindow) {
  openBeats();
  // 9500 is in window 3, and yet the loop takes 1000 to 5000, eight beats of 500 ms from count
  // "1", and the player is sent back to its start.
  primary->playTo(9500);
  await(beats->onEightCountTap());
  EXPECT_EQ(c->session().loopMode, PracticeLoopMode::eightCount);
  EXPECT_EQ(c->session().startMs, 1000);
  EXPECT_EQ(c->session().endMs, 5000);
  EXPECT_EQ(c->primaryPositionMs(), 1000);
  EXPECT_EQ(c->notice(), QStringLiteral("8拍循环 00:01 – 00:05 · 下方循环条可拖"));
  EXPECT_EQ(snacks, QStringList{QStringLiteral("8 拍窗口已标到时间轴：00:01 – 00:05（拖「8拍内」进度条）")});
  // The notice stays 4 s.
  advance(3500);
  EXPECT_TRUE(c->notice());
  // 3500 + 600 ms is 4100 ms, just past the four seconds.
  advance(600);
  EXPECT_FALSE(c->notice());
  // A second tap turns it off.
  await(beats->onEightCountTap());
  EXPECT_EQ(c->session().loopMode, PracticeLoopMode::none);
}

struct BadWindowCase {
  std::optional<double> bpm;
  qint64 count1Ms;
};

// Two grids without a usable window. With count "1" at -250 the window would begin before the
// video. At 1,000,000 BPM a beat is 0.06 ms, so eight of them are 0.48 ms and round to an empty
// window.
class BeatsBadWindow : public BeatsPartTest, public ::testing::WithParamInterface<BadWindowCase> {};

TEST_P(BeatsBadWindow, AWindowThatCannotLoopLeavesTheLoopOffAndSaysWhy) {
  pack.beats.bpm = GetParam().bpm;
  pack.beats.count1Ms = GetParam().count1Ms;
  openBeats();
  primary->playTo(3000);
  // A copy of the session, since c->session() changes with the controller and the old bounds are
  // needed for comparison.
  const PracticeSession before = c->session();
  await(beats->onEightCountTap());
  EXPECT_EQ(c->session().loopMode, PracticeLoopMode::none);
  EXPECT_EQ(c->session().startMs, before.startMs);
  EXPECT_EQ(c->session().endMs, before.endMs);
  EXPECT_EQ(c->primaryPositionMs(), 3000) << "nothing seeks";
  ASSERT_TRUE(c->notice());
  EXPECT_TRUE(c->notice()->contains(QStringLiteral("未开启循环"))) << c->notice()->toStdString();
  // The refusal is told through the notice; the snack that announces a marked window must not
  // appear.
  EXPECT_TRUE(snacks.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Grids, BeatsBadWindow,
                         ::testing::Values(BadWindowCase{120.0, -250},          // a negative "one_time"
                                           BadWindowCase{1'000'000.0, 1000}));  // eight beats round to 0 ms

TEST_F(BeatsPartTest, WithoutCountOneTheLoopAsksAndSetsItHere) {
  pack.beats.count1Ms.reset();
  openBeats();
  introChoice = QStringLiteral("count1");
  // The position at the tap becomes count "1". It is stored as 2300 and the loop starts at that
  // same millisecond, while the message shows it as whole seconds, 00:02.
  primary->playTo(2300);
  await(beats->onEightCountTap());
  EXPECT_EQ(stored().beats.count1Ms, 2300);
  EXPECT_EQ(c->session().loopMode, PracticeLoopMode::eightCount);
  EXPECT_EQ(c->session().startMs, 2300);
  // The first snack is checked rather than the whole list, because switching the loop on has a
  // message of its own.
  EXPECT_EQ(snacks.first(), QStringLiteral("已对准数拍的「1」@ 00:02（8 拍循环从这里起算）"));
  EXPECT_EQ(snackDurations.first(), 3000);
}

TEST_F(BeatsPartTest, ACancelledIntroLeavesTheLoopOffWithAReminder) {
  pack.beats.count1Ms.reset();
  openBeats();
  introChoice = QStringLiteral("cancel");
  await(beats->onEightCountTap());
  EXPECT_EQ(c->session().loopMode, PracticeLoopMode::none);
  EXPECT_EQ(snacks, QStringList{QStringLiteral("还差一步：BPM 与数拍的「1」都设好后，再点「8拍循环」")});
}

// --- Tempo, analysis, import ---

TEST_F(BeatsPartTest, TheSheetsTempoIsStoredAndClearKeepsCountOne) {
  openBeats();
  // The fraction is kept in the store; just the message is rounded, to 96.
  sheetResult = 96.4;
  await(beats->editBpm());
  EXPECT_EQ(sheetOpenedWith, 120.0);
  EXPECT_EQ(stored().beats.bpm, 96.4);
  EXPECT_EQ(stored().beats.method, QStringLiteral("tap"));
  EXPECT_EQ(snacks.last(), QStringLiteral("BPM 已设为 96"));
  // A negative answer means clear, so -1 must not reach the store as a tempo. The method goes
  // together with the tempo, but count "1" is independent of it and stays.
  sheetResult = -1.0;
  await(beats->editBpm());
  EXPECT_FALSE(stored().beats.bpm);
  EXPECT_FALSE(stored().beats.method);
  EXPECT_EQ(stored().beats.count1Ms, 1000);
  EXPECT_EQ(snacks.last(), QStringLiteral("已清除 BPM"));
}

TEST_F(BeatsPartTest, AnAnalysisStoresTheTempoAndClearsCountOne) {
  openBeats();
  setAnalysis([](QString, ProgressSink progress) {
    // The worker's reports: a share on the way, the total with the answer.
    progress(300, 1000);
    progress(1000, 1000);
    Json j = Json::object();
    j["bpm"] = 128.2;
    j["method"] = "local.energy_bpm";
    // Carried in the answer on purpose: the stored count "1" must be empty afterwards, neither the
    // old 1000 ms nor 500 ms from this value.
    j["one_time"] = 0.5;
    return analysisAnswer(j);
  });
  // The player has to be running here, or the check that the analysis pauses it would prove
  // nothing.
  playAt(3000);
  const std::optional<double> bpm = await(beats->analyzeBeatsFromVideo());
  EXPECT_EQ(bpm, 128.2);
  EXPECT_FALSE(primary->playing) << "the players are paused for the analysis";
  EXPECT_EQ(progressShown, 1);
  EXPECT_EQ(progressClosed, 1);
  // Gives progress updates that are still pending the chance to arrive before the last one is
  // read.
  settle();
  ASSERT_FALSE(progressSeen.isEmpty()) << "the dialog shows how far the analysis got";
  EXPECT_EQ(progressSeen.last(), (QPair<qint64, qint64>(1000, 1000)));
  EXPECT_EQ(stored().beats.bpm, 128.2);
  EXPECT_EQ(stored().beats.method, QStringLiteral("local.energy_bpm"));
  EXPECT_FALSE(stored().beats.count1Ms) << "even though it had one and the result carried one";
  EXPECT_FALSE(c->pack()->beats.count1Ms);
  EXPECT_EQ(snacks, QStringList{QStringLiteral("分析完成：BPM 128 · 数拍的「1」请在开 8 拍循环时再定")});
}

TEST_F(BeatsPartTest, AFailedAnalysisSaysWhyForSixSecondsEvenWhenQuiet) {
  openBeats();
  setAnalysis([](QString, ProgressSink) { return analysisFails(QStringLiteral("找不到视频文件")); });
  // The argument asks for a quiet run. That suppresses the progress dialog but not the error
  // message, which stays for 6000 ms.
  const std::optional<double> bpm = await(beats->analyzeBeatsFromVideo(true));
  EXPECT_FALSE(bpm);
  EXPECT_EQ(progressShown, 0) << "quiet: no progress dialog";
  EXPECT_EQ(snacks, QStringList{QStringLiteral("节拍分析失败：Bad state: 找不到视频文件")});
  EXPECT_EQ(snackDurations, QList<int>{6000});
  EXPECT_EQ(stored().beats.count1Ms, 1000) << "the grid stays as it was";
}

struct ImportCase {
  // Used as the suffix of the generated test name, so it must be unique and made of letters,
  // digits or underscores.
  const char* name;
  QByteArray file;
  std::optional<double> bpm;
  // The value expected in the store afterwards, not the one in the file: for a file that cannot be
  // imported it is the old 1000 ms.
  std::optional<qint64> count1Ms;
  QString snack;
};

class BeatsImport : public BeatsPartTest, public ::testing::WithParamInterface<ImportCase> {};

TEST_P(BeatsImport, TheFilesGridReplacesThePacksWhole) {
  openBeats();
  // Called for its file picker; no analysis runs in these cases.
  setAnalysis({});
  beatsFile = writeBeatsFile(GetParam().file);
  await(beats->importBeatsJson());
  EXPECT_EQ(snacks, QStringList{GetParam().snack});
  EXPECT_EQ(stored().beats.bpm, GetParam().bpm);
  EXPECT_EQ(stored().beats.count1Ms, GetParam().count1Ms);
}

// "one_time" is in seconds: 61.25 becomes 61250 ms and is shown as 01:01. The two broken files
// expect 120 BPM and 1000 ms, the grid from before the import.
INSTANTIATE_TEST_SUITE_P(Files, BeatsImport,
                         ::testing::Values(
                             // without "one_time" the pack loses its count "1"
                             ImportCase{"noOneTime", R"({"bpm":100})", 100.0, std::nullopt,
                                        QStringLiteral("已导入节拍 JSON（不是换 BGM）：BPM 100.0")},
                             ImportCase{"withOneTime", R"({"bpm":99.5,"one_time":61.25})", 99.5, 61250,
                                        QStringLiteral("已导入节拍 JSON（不是换 BGM）：BPM 99.5 · 「1」@ 01:01")},
                             // a failure leaves the stored grid as it was
                             ImportCase{"notAnObject", R"([1,2])", 120.0, 1000,
                                        QStringLiteral("导入节拍失败：FormatException: beats.json 根节点须为对象")},
                             ImportCase{"noBpm", R"({"one_time":1.0})", 120.0, 1000,
                                        QStringLiteral("导入节拍失败：FormatException: 缺少 bpm 字段")}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BeatsPartTest, AfterAnImportWithoutOneTimeTheLoopAsksForCountOneAgain) {
  openBeats();
  setAnalysis({});
  beatsFile = writeBeatsFile(R"({"bpm":100})");
  await(beats->importBeatsJson());
  introChoice = QStringLiteral("cancel");
  bool asked = false;
  // Replaces the dialogs set by openBeats(). The flag shows that the intro was really asked for;
  // the loop being off would not prove that by itself.
  PracticeBeatsDialogs dialogs;
  dialogs.snack = [this](const QString& text, int) { snacks << text; };
  dialogs.eightCountIntro = [&asked](QWidget*) {
    asked = true;
    return introAnswer(QStringLiteral("cancel"));
  };
  beats->setDialogs(dialogs);
  await(beats->onEightCountTap());
  EXPECT_TRUE(asked);
  EXPECT_EQ(c->session().loopMode, PracticeLoopMode::none);
}

// --- Click cues ---

TEST_F(BeatsPartTest, CuesSwitchedOnWhilePausedStartWithTheNextPlayingTick) {
  openBeats();
  // Moves the position with a tick while the player is not playing, so switching the cues on has
  // nothing to follow yet.
  primary->playTo(2000);
  beats->toggleBeatCues(true);
  settle();
  EXPECT_TRUE(beats->beatCuesOn());
  EXPECT_FALSE(beats->cueTimerRunning()) << "nothing samples while paused";
  EXPECT_TRUE(cueCalls.filter(QStringLiteral("schedule")).isEmpty());
  playAt(2000);
  EXPECT_TRUE(beats->cueTimerRunning());
  // The planner needs the position to move on: the next 50 ms sample plans the clicks.
  primary->positionValue = milliseconds(2050);
  advance(50);
  // The output is activated before the first clicks are handed to it.
  EXPECT_EQ(cueCalls.first(), QStringLiteral("activate"));
  EXPECT_TRUE(cueCalls.contains(QStringLiteral("schedule")));
}

enum class Interruption { pause, speed, scrub };

class CueInterruptions : public BeatsPartTest, public ::testing::WithParamInterface<Interruption> {};

TEST_P(CueInterruptions, StopAtOnceAndResumeByThemselves) {
  openBeats();
  playAt(2000);
  beats->toggleBeatCues(true);
  primary->positionValue = milliseconds(2050);
  advance(50);
  ASSERT_TRUE(cueCalls.contains(QStringLiteral("schedule")));
  // The number is remembered to see the interruption raise it, which tells work begun before the
  // interruption from work begun after it.
  const int epoch = beats->beatCueEpoch();
  // Emptied so that a "stop" found later belongs to the interruption and not to the start of the
  // cues.
  cueCalls.clear();
  // The tasks are started without awaiting them. Awaiting would let them finish first and hide
  // whether the timer stops immediately.
  switch (GetParam()) {
    case Interruption::pause:
      runDetached(c->togglePlay(), lcPractice, "test pause");
      break;
    case Interruption::speed:
      runDetached(c->speedPart()->setSpeed(0.7), lcPractice, "test speed");
      break;
    case Interruption::scrub:
      c->beginScrub();
      break;
  }
  // At once, before anything the interruption awaits has finished.
  EXPECT_FALSE(beats->cueTimerRunning());
  EXPECT_GT(beats->beatCueEpoch(), epoch);
  settle();
  EXPECT_TRUE(cueCalls.contains(QStringLiteral("stop")));
  EXPECT_TRUE(beats->beatCuesOn()) << "the switch stays on";
  // A scrub has to be ended and a pause undone before playback can tick again. A speed change
  // needs no counterpart.
  if (GetParam() == Interruption::scrub) await(c->endScrub(3000));
  if (GetParam() == Interruption::pause) await(c->togglePlay());
  settle();
  playAt(3000);
  EXPECT_TRUE(beats->cueTimerRunning()) << "the next playing tick starts them again";
}

INSTANTIATE_TEST_SUITE_P(Kinds, CueInterruptions,
                         ::testing::Values(Interruption::pause, Interruption::speed, Interruption::scrub));

// A window that only lost the keyboard focus is still in front of the dancer: its clicks go on.
// Hidden or suspended, they stop at once.
struct AwayCase {
  Qt::ApplicationState state;
  bool cuesGoOn;
};

class CuesAndTheWindow : public BeatsPartTest, public ::testing::WithParamInterface<AwayCase> {};

TEST_P(CuesAndTheWindow, OnlyABackgroundWindowStopsTheClicks) {
  openBeats();
  playAt(2000);
  beats->toggleBeatCues(true);
  primary->positionValue = milliseconds(2050);
  advance(50);
  ASSERT_TRUE(beats->cueTimerRunning());
  // The signal is emitted by hand, so the test does not depend on the real state of a window on
  // the desktop.
  Q_EMIT qApp->applicationStateChanged(GetParam().state);
  settle();
  // A playing tick normally starts stopped cues. Sent while the window is hidden or suspended, it
  // must leave them off.
  playAt(2500);
  EXPECT_EQ(beats->cueTimerRunning(), GetParam().cuesGoOn);
  EXPECT_TRUE(beats->beatCuesOn()) << "the switch stays on";
  Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
  settle();
  playAt(3000);
  EXPECT_TRUE(beats->cueTimerRunning()) << "back in front, the next playing tick starts them";
}

INSTANTIATE_TEST_SUITE_P(States, CuesAndTheWindow,
                         ::testing::Values(AwayCase{Qt::ApplicationInactive, true},
                                           AwayCase{Qt::ApplicationHidden, false},
                                           AwayCase{Qt::ApplicationSuspended, false}));

TEST_F(BeatsPartTest, ASampleOvertakenByASuspensionIsDropped) {
  openBeats();
  playAt(2000);
  beats->toggleBeatCues(true);
  // Lets the activation finish first, so what is overtaken below is the position sample and not
  // the start of the output.
  settle();
  primary->delayMs = 40;  // the next position sample takes a while
  primary->positionValue = milliseconds(2050);
  advance(50);
  // The sample takes 40 ms and must still be under way here, otherwise the suspension would have
  // nothing to overtake.
  ASSERT_TRUE(beats->cueSampling());
  beats->suspendBeatCues();
  // The sample is allowed to come back. Its result belongs to the time before the suspension, so
  // no click may be planned from it.
  waitFor([&] { return !beats->cueSampling(); });
  EXPECT_FALSE(cueCalls.contains(QStringLiteral("schedule")));
}

TEST_F(BeatsPartTest, CuesWithoutAGridRefuseWithANotice) {
  pack.beats.count1Ms.reset();
  openBeats();
  // The switch itself is refused and stays off, instead of being on without any beats to sound.
  beats->toggleBeatCues(true);
  EXPECT_FALSE(beats->beatCuesOn());
  EXPECT_EQ(c->notice(), QStringLiteral("先设BPM并对准数拍的「1」，再开拍声"));
}

TEST_F(BeatsPartTest, AFailingClickOutputSwitchesTheCuesOffAndPlaybackGoesOn) {
  failCues = {QStringLiteral("activate")};
  openBeats();
  playAt(2000);
  beats->toggleBeatCues(true);
  primary->positionValue = milliseconds(2050);
  advance(50);
  // The failure arrives through an awaited task, so the switch goes off some time after the tick.
  // The player must keep running.
  waitFor([&] { return !beats->beatCuesOn(); });
  EXPECT_FALSE(beats->cueTimerRunning());
  EXPECT_EQ(c->notice(), QStringLiteral("拍声暂不可用，视频可继续练习"));
  EXPECT_TRUE(primary->playing);
}

}  // namespace
}  // namespace vantelo::test

namespace vantelo::test {
namespace {

// --- The count-in ---

class CountInTest : public BeatsPartTest {
 protected:
  void SetUp() override {
    // Must come first, because the base sets 120 BPM and would overwrite the tempo chosen here.
    BeatsPartTest::SetUp();
    pack.beats.bpm = 100.0;  // 600 ms a beat
    pack.countIn = QStringLiteral("start");
  }
  QList<qint64> scheduled;
  // The steady clock in microseconds, noted once for each schedule call and not for each event.
  QList<qint64> scheduledAtUs;
};

TEST_F(CountInTest, FourClicksOnTheBeatAtTheCurrentSpeedThenPlayback) {
  QList<double> delays;
  // Takes the place of the fixture's handler to look into the events as well; it has to keep
  // filling cueCalls itself.
  channels.setHandler(QStringLiteral("vantelo/beat_cues"), [this, &delays](QString method, QVariant args) {
    cueCalls << method;
    if (method == QLatin1String("schedule")) {
      for (const QVariant& e : args.toMap().value(QStringLiteral("events")).toList()) {
        // The index counts from zero, so 4 stands for the spoken "5" and 7 for "8".
        scheduled << e.toMap().value(QStringLiteral("index")).toLongLong();
        delays << e.toMap().value(QStringLiteral("delayMs")).toDouble();
        EXPECT_FALSE(e.toMap().value(QStringLiteral("accent")).toBool()) << "5 to 8 carry no accent";
      }
      scheduledAtUs << clock.steadyMicros();
    }
    return answerNull();
  });
  openBeats();
  // 600 ms a beat divided by 0.75 gives 800 ms: the count-in follows the speed at which the video
  // will run.
  primary->speedValue = 0.75;  // 800 ms a count
  runDetached(c->togglePlay(), lcPractice, "test play");
  settle();
  // "5" is handed to the output 100 ms ahead of its beat, with the exact delay to it.
  EXPECT_EQ(scheduled, QList<qint64>{4});
  EXPECT_EQ(c->prepRemaining(), 0);
  advance(100);
  EXPECT_EQ(c->prepRemaining(), 5);
  // "5" shows at 100 ms, then "6", "7" and "8" at 900, 1700 and 2500. Stopping one millisecond
  // short each time proves that a count does not show early.
  for (int expected : {6, 7, 8}) {
    advance(799);
    EXPECT_EQ(c->prepRemaining(), expected - 1) << "not before its beat";
    advance(1);
    EXPECT_EQ(c->prepRemaining(), expected);
  }
  advance(799);
  EXPECT_FALSE(primary->playing) << "playback starts on the beat after \"8\"";
  advance(1);
  waitFor([&] { return primary->playing; });
  EXPECT_EQ(scheduled, (QList<qint64>{4, 5, 6, 7}));
  // A lead of 100 ms to each beat, and the player's typical start delay (nothing timed yet).
  const double due = 100.0 + double(PlaybackStartDelay::kFirstEstimate.count()) / 1000.0;
  EXPECT_EQ(delays, (QList<double>{due, due, due, due}));
  ASSERT_EQ(scheduledAtUs.size(), 4);
  // Equal gaps of 800 ms show that the calls do not drift from beat to beat.
  for (int i = 1; i < 4; ++i) EXPECT_EQ(scheduledAtUs[i] - scheduledAtUs[i - 1], 800'000);
}

TEST_F(CountInTest, APressDuringTheCountInCancelsIt) {
  openBeats();
  runDetached(c->togglePlay(), lcPractice, "test play");
  // At 600 ms a beat "5" shows at 100 and "6" at 700, so 750 ms is in the middle of the count-in.
  advance(750);
  EXPECT_EQ(c->prepRemaining(), 6);
  runDetached(c->togglePlay(), lcPractice, "test cancel");
  settle();
  EXPECT_EQ(c->prepRemaining(), 0);
  // A full count-in takes 100 + 4 × 600 = 2500 ms. Waiting 3000 ms shows that the cancelled one
  // does not start playback later.
  advance(3000);
  EXPECT_FALSE(primary->playing);
}

TEST_F(CountInTest, APressBeforeTheFirstCountShowsAlsoCancels) {
  openBeats();
  runDetached(c->togglePlay(), lcPractice, "test play");
  advance(50);
  // Zero remaining also covers the lead before the first count, so it does not mean that no
  // count-in is running. The second press must still cancel instead of starting another.
  ASSERT_EQ(c->prepRemaining(), 0) << "\"5\" is not due yet";
  runDetached(c->togglePlay(), lcPractice, "test cancel");
  settle();
  advance(4000);
  EXPECT_FALSE(primary->playing);
  EXPECT_EQ(c->prepRemaining(), 0);
  // The next press starts a count-in afresh.
  runDetached(c->togglePlay(), lcPractice, "test play again");
  advance(100);
  EXPECT_EQ(c->prepRemaining(), 5);
  // Together with the 100 ms above this makes the 2500 ms of a complete count-in, so nothing of
  // the cancelled one shortens it.
  advance(2400);
  waitFor([&] { return primary->playing; });
}

TEST_F(CountInTest, NoCountInWithoutATempoOrWhenSwitchedOff) {
  // The choice is still "start", but without a tempo there is no beat length to count with, so
  // playback begins directly.
  pack.beats.bpm.reset();
  openBeats();
  runDetached(c->togglePlay(), lcPractice, "test play");
  waitFor([&] { return primary->playing; });
  EXPECT_EQ(c->prepRemaining(), 0);
}

TEST_F(CountInTest, TheChoiceIsStoredInThePack) {
  openBeats();
  await(beats->setCountIn(QString()));
  EXPECT_TRUE(stored().countIn.isEmpty());
  // The controller's copy has to change along with the store, since the press below must already
  // follow the new choice.
  EXPECT_TRUE(c->pack()->countIn.isEmpty());
  runDetached(c->togglePlay(), lcPractice, "test play");
  waitFor([&] { return primary->playing; });
}

}  // namespace
}  // namespace vantelo::test

namespace vantelo::test {
namespace {

TEST_F(CountInTest, EveryPassCountsInBeforeTheLoopStartsAgainAtA) {
  pack.countIn = QStringLiteral("everyPass");
  // The slot has both ends set before opening, and nothing here switches a loop on: the active
  // range comes from the loaded pack.
  pack.slots = {PracticeSlot{}};
  pack.slots[0].id = QStringLiteral("slot_1");
  pack.slots[0].aMs = 2'000;
  pack.slots[0].bMs = 4'000;
  openBeats();
  ASSERT_TRUE(c->activeLoopRange());
  playAt(3'000);
  primary->playTo(4'000);  // at B: the return to A begins
  // Waits until the return has paused the player and reached A. The count-in is timed by the
  // hand-moved clock, so it is advanced only from this settled state.
  waitFor([&] { return c->loopReturning() && !primary->playing && c->primaryPositionMs() == 2'000; });
  advance(100);
  EXPECT_EQ(c->prepRemaining(), 5);
  EXPECT_FALSE(primary->playing) << "paused at A while counting in";
  // "5" showed after the lead of 100 ms; three beats of 600 ms later it is "8", and one more beat
  // starts playback.
  advance(600 * 3);
  EXPECT_EQ(c->prepRemaining(), 8);
  EXPECT_FALSE(primary->playing);
  advance(600);
  waitFor([&] { return primary->playing; });
  EXPECT_EQ(c->prepRemaining(), 0);
  // The return covers the count-in too and ends with playback, so ticks of the new pass can reach
  // B again.
  EXPECT_FALSE(c->loopReturning());
}

TEST_F(CountInTest, StartOnlyDoesNotCountInOnALoopPass) {
  pack.slots = {PracticeSlot{}};
  pack.slots[0].id = QStringLiteral("slot_1");
  pack.slots[0].aMs = 2'000;
  pack.slots[0].bMs = 4'000;
  openBeats();
  // The set-up's choice is "start". The player is set running directly, so the way back from B to
  // A at 2000 is the one place where a count-in could appear.
  playAt(3'000);
  primary->playTo(4'000);
  waitFor([&] { return primary->playing && !c->loopReturning(); });
  EXPECT_EQ(c->primaryPositionMs(), 2'000);
  EXPECT_EQ(c->prepRemaining(), 0);
}

}  // namespace
}  // namespace vantelo::test
