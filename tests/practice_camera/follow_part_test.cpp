// The follow part against a fake workspace: a recording of the A–B section that plays once and
// ends by itself at B with the loop restored, the refusals, cancelling the countdown, a camera
// failure during a recording and leaving while recording.

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "core/errors.h"
#include "features/practice/presentation/controller/practice_follow.h"
#include "features/practice/presentation/view_models/practice_view_model.h"
#include "recording_fakes.h"
#include "support/manual_practice_clock.h"
#include "support/test_support.h"

namespace vantelo::test {
namespace {

using std::chrono::milliseconds;


using RunningPlayer = ClockedPlayerOn<ManualPracticeClock>;

// Workspace keeps a reference to Follow while Follow holds a Workspace by value, so Follow is only
// declared here and the members that reach into it are defined below it.
struct Follow;

// What the follow part sees as its workspace. Questions about player, session, pack and clock are
// answered from Follow; the transport calls finish at once without touching the player, so none of
// the plays counted there come from them.
class Workspace : public PracticeWorkspace {
 public:
  explicit Workspace(Follow& f) : f(f) {}
  MediaPlayerController* primary() const override;
  qint64 primaryPositionMs() const override;
  qint64 primaryDurationMs() const override;
  PracticeViewModel& viewModel() override;
  const PracticeSession& session() const override;
  std::optional<LoopRange> activeLoopRange() const override { return session().activeLoopRange(); }
  QCoro::Task<void> togglePlay() override { co_return; }
  QCoro::Task<void> pausePlayers() override { co_return; }
  QCoro::Task<void> seekReference(qint64) override { co_return; }
  QCoro::Task<void> setSpeed(double, bool) override { co_return; }
  bool transportBusy() const override { return false; }
  bool loopReturning() const override { return false; }
  bool recordingActive() const override { return false; }
  int beginTransportRequest() override { return 0; }
  bool transportRequestCurrent(int) const override { return true; }
  void endTransportRequest(int) override {}
  void cancelPreparation() override {}
  void cancelTraining() override {}
  PracticeFollowers followers() const override { return {}; }
  const PlaybackCoordinator& coordinator() const override { return _coordinator; }
  std::unique_ptr<MediaPlayerController> makeFollowerPlayer() override { return nullptr; }
  const std::optional<DancePack>& pack() const override;
  void replacePack(const DancePack& pack) override;
  std::optional<DancePack> storedPack() const override;
  bool canWritePack() const override { return true; }
  QCoro::Task<void> writePack(DancePack pack) override;
  QCoro::Task<void> persistProgress(bool) override { co_return; }
  void flash(const QString& text) override;
  void snack(const QString& text) override;
  void requestRepaint() override {}
  void requestRebuild() override {}
  PracticeClock& clock() const override;
  QWidget* dialogParent() const override { return nullptr; }

  Follow& f;
  PlaybackCoordinator _coordinator;
};

// Members are built in the order declared and destroyed in reverse, and that order matters: the
// clock comes before the player that points to it, the directory before the repository given a
// path in it, and the workspace before the part built on it.
struct Follow {
  QTemporaryDir dir;
  ManualPracticeClock clock;
  RunningPlayer player{&clock, std::chrono::seconds(30)};
  PracticeViewModel vm;
  std::optional<DancePack> pack;
  QStringList notices, snacks, reviewed;
  std::shared_ptr<FakeCam> cam = std::make_shared<FakeCam>();
  std::shared_ptr<FakeTakeRepository> takes = std::make_shared<FakeTakeRepository>(dir.filePath("library"));
  Workspace workspace{*this};
  std::unique_ptr<PracticeFollow> part;
  int soloReturns = 0;

  Follow() {
    DancePack p;
    p.id = QStringLiteral("pack_1");
    p.title = QStringLiteral("基础舞步");
    p.videoPath = QStringLiteral("/videos/teacher.mp4");
    pack = p;
    vm.setMode(PracticeMode::follow);
    part = std::make_unique<PracticeFollow>(workspace, takes, dir.filePath("camera"));
    PracticeFollow::Sheets sheets;
    // The lambda is no coroutine itself: it hands the log's address and the path to answer(),
    // whose frame owns its parameters. A coroutine lambda would reach `this` through the closure
    // object, which must then outlive the task.
    sheets.review = [this](QWidget*, QString path, bool) -> QCoro::Task<bool> { return answer(&reviewed, path); };
    part->setSheets(sheets);
    part->setReturnToSolo([this] {
      ++soloReturns;
      vm.setMode(PracticeMode::solo);
    });
    part->enterFollowMode();
    part->onFollowCamReady(cam);
  }
  // Takes the place of the review sheet: it notes the path and returns false without suspending,
  // so the log tells whether a take was offered for review, and which.
  static QCoro::Task<bool> answer(QStringList* log, QString path) {
    log->append(path);
    co_return false;
  }
  void setLoop(qint64 a, qint64 b) {
    vm.markStart(a);
    vm.markEnd(b);
    vm.setLoop(PracticeLoopMode::ab, true);
  }
  // Time passes in steps of 10 ms with a primary tick after each, as the workspace ticks.
  void play(milliseconds duration) {
    // The clock moves first so that the tick sees the new time, and the events run last so that
    // queued work gets its turn before the next step. A duration that is no multiple of 10 is
    // rounded up: 25 ms takes three steps, 30 ms in all.
    for (milliseconds done{0}; done < duration; done += milliseconds(10)) {
      clock.advance(milliseconds(10));
      part->primaryTicked();
      QCoreApplication::processEvents();
    }
  }
};

MediaPlayerController* Workspace::primary() const { return &f.player; }
qint64 Workspace::primaryPositionMs() const {
  return std::chrono::duration_cast<milliseconds>(f.player.position()).count();
}
qint64 Workspace::primaryDurationMs() const {
  return std::chrono::duration_cast<milliseconds>(f.player.duration()).count();
}
PracticeViewModel& Workspace::viewModel() { return f.vm; }
const PracticeSession& Workspace::session() const { return f.vm.session(); }
const std::optional<DancePack>& Workspace::pack() const { return f.pack; }
void Workspace::replacePack(const DancePack& pack) { f.pack = pack; }
// Reads the same field that replacePack() and writePack() set, so the pack in memory and the
// stored one never differ in these tests.
std::optional<DancePack> Workspace::storedPack() const { return f.pack; }
QCoro::Task<void> Workspace::writePack(DancePack pack) {
  f.pack = pack;
  co_return;
}
void Workspace::flash(const QString& text) { f.notices << text; }
void Workspace::snack(const QString& text) { f.snacks << text; }
PracticeClock& Workspace::clock() const { return f.clock; }

TEST(PracticeFollow, RecordsTheABSectionOnceEndsAtBAndRestoresTheLoop) {
  Follow f;
  f.setLoop(10'000, 14'000);
  // The task is kept and not awaited, because the countdown waits for the manual clock, which
  // moves only in play().
  QCoro::Task<void> toggled = f.part->toggleFollowRecord();
  EXPECT_FALSE(f.vm.session().activeLoopRange()) << "the loop is off while recording";
  EXPECT_EQ(f.part->followState().mainButtonLabel, QStringLiteral("取消倒计时"));
  f.play(milliseconds(3000));
  EXPECT_EQ(f.part->recorder().status(), RecordingStatus::recording);
  EXPECT_EQ(f.part->followState().notice, QStringLiteral("录制中 · 当前片段结束后自动保存"));
  // The section lasts 14,000 − 10,000 = 4000 ms; the other 200 ms leave room for the end at B to
  // be noticed.
  f.play(milliseconds(4200));
  // Saving may need more turns of the event loop, so up to 50 further steps (500 ms) are allowed,
  // ending as soon as the review is asked for.
  for (int i = 0; i < 50 && f.reviewed.isEmpty(); ++i) f.play(milliseconds(10));
  EXPECT_EQ(f.player.plays, 1) << "the section plays once";
  ASSERT_EQ(f.takes->stored.size(), 1) << int(f.part->recorder().status()) << " " << f.notices.join(u'|').toStdString()
                                       << " " << f.player.position().count();
  const PracticeTake& take = f.takes->stored.first();
  EXPECT_EQ(take.referenceStartMs(), 10'000);
  EXPECT_EQ(take.referenceEndMs(), 14'000);
  EXPECT_TRUE(f.notices.contains(QStringLiteral("已保存本机录像（共 1 条）· 点「录像历史」可对照/删条")));
  EXPECT_EQ(f.reviewed, QStringList{take.videoPath()}) << "the new take is reviewed";
  EXPECT_EQ(f.pack->lastFollowRecordingPath, take.videoPath());
  const std::optional<LoopRange> loop = f.vm.session().activeLoopRange();
  ASSERT_TRUE(loop) << "the loop is back";
  EXPECT_EQ(loop->startMs, 10'000);
  EXPECT_EQ(loop->endMs, 14'000);
  EXPECT_EQ(f.part->followState().takeCount, 1);
}

TEST(PracticeFollow, WithoutACameraOrARecordableSectionNothingStarts) {
  Follow f;
  f.part->onFollowCamWithdrawn();
  await(f.part->toggleFollowRecord());
  EXPECT_EQ(f.notices.last(), QStringLiteral("摄像头尚未就绪"));
  f.part->onFollowCamReady(f.cam);
  // A reference whose length is not known yet leaves nothing to record.
  f.player.durationValue = std::chrono::microseconds(0);
  await(f.part->toggleFollowRecord());
  EXPECT_EQ(f.notices.last(), QStringLiteral("当前片段无可录制时长"));
  EXPECT_EQ(f.part->recorder().status(), RecordingStatus::idle);
}

TEST(PracticeFollow, WithoutALoopAndAtTheEndTheWholeVideoIsRecorded) {
  Follow f;
  // 30 s is the player's full length, so nothing is left to play from here; the section expected
  // below is 0 … 30,000 ms and not an empty one.
  f.player.positionValue = std::chrono::seconds(30);
  QCoro::Task<void> started = f.part->toggleFollowRecord();
  f.play(milliseconds(3100));
  EXPECT_EQ(f.part->recorder().status(), RecordingStatus::recording);
  EXPECT_EQ(f.part->recorder().endOfSectionMs(), 30'000);
  EXPECT_EQ(f.part->recorder().pendingTake()->referenceStartMs(), 0);
  // The recording would run for nearly another 30 s; it is stopped instead, and the steps after it
  // let pending work go on while the fixture still exists.
  f.part->stopActivities();
  f.play(milliseconds(200));
}

TEST(PracticeFollow, PressingDuringTheCountdownCancelsItAndTheLoopReturns) {
  Follow f;
  f.setLoop(2'000, 6'000);
  QCoro::Task<void> started = f.part->toggleFollowRecord();
  f.play(milliseconds(1200));
  await(f.part->toggleFollowRecord());
  // With the 1200 ms before, 4200 ms have passed, beyond the 3000 ms after which the first test
  // finds the recording running: a countdown that went on despite the cancel would show up here.
  f.play(milliseconds(3000));
  EXPECT_EQ(f.part->recorder().status(), RecordingStatus::idle);
  EXPECT_EQ(f.cam->starts, 0) << "no file is written";
  EXPECT_TRUE(f.vm.session().activeLoopRange());
}

TEST(PracticeFollow, ACameraFailureWhileRecordingSavesTheTakeAndReturnsToSolo) {
  Follow f;
  // A 10 s section: after 4000 ms, countdown included, B is still far off, so the take stored
  // below is owed to the failure and not to the section's end.
  f.setLoop(2'000, 12'000);
  QCoro::Task<void> started = f.part->toggleFollowRecord();
  f.play(milliseconds(4000));
  ASSERT_EQ(f.part->recorder().status(), RecordingStatus::recording);
  const int epoch = f.part->followState().camEpoch;
  QCoro::Task<void> fatal = f.part->onFollowCameraFatal(QStringLiteral("摄像头无法启动：gone"));
  // At most 200 steps (2 s) are granted, which bounds the wait if the task never finishes and
  // still stays short of B.
  for (int i = 0; i < 200 && !fatal.isReady(); ++i) f.play(milliseconds(10));
  EXPECT_EQ(f.takes->stored.size(), 1);
  EXPECT_EQ(f.snacks, QStringList{QStringLiteral("摄像头无法启动：gone")});
  EXPECT_EQ(f.soloReturns, 1);
  EXPECT_TRUE(f.reviewed.isEmpty()) << "no review after a camera failure";
  EXPECT_GT(f.part->followState().camEpoch, epoch);
}

TEST(PracticeFollow, LeavingWhileRecordingFinishesTheTakeFirst) {
  Follow f;
  f.setLoop(2'000, 12'000);
  QCoro::Task<void> started = f.part->toggleFollowRecord();
  f.play(milliseconds(4000));
  f.part->stopActivities();
  // These steps give the closing of the take time to finish before the checks; B is still seconds
  // away.
  f.play(milliseconds(200));
  EXPECT_EQ(f.takes->stored.size(), 1);
  EXPECT_TRUE(f.reviewed.isEmpty());
  EXPECT_EQ(f.part->recorder().status(), RecordingStatus::idle);
}

}  // namespace
}  // namespace vantelo::test
