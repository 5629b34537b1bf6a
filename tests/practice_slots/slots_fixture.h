/*
 * Lets tests drive practice slots and training without real playback, storage or dialogs. A test
 * fills in the pack and the scripted answers, then calls start(), which restores the view model
 * and builds both parts on the fake workspace. What the parts ask of the workspace goes through
 * its reference back into the fixture, where it moves the fake player, changes the pack copy or is
 * counted and listed for the test to inspect. The helpers that play or read the store rely on
 * start() having run.
 */
#pragma once

// The slots part and the training runner on a fake workspace: a view model, a fake primary
// player, a pack copy with an in-memory store behind it, recorded workspace operations, a
// hand-moved clock and scripted dialog answers. No controller and no widget are involved.

#include <QStringList>
#include <QTest>
#include <deque>
#include <gtest/gtest.h>
#include <memory>

#include "core/errors.h"
#include "features/practice/presentation/controller/practice_slots.h"
#include "features/practice/presentation/controller/practice_state.h"
#include "features/practice/presentation/controller/practice_training.h"
#include "features/practice/presentation/controller/practice_workspace.h"
#include "features/practice/presentation/view_models/practice_view_model.h"
#include "support/fake_media_player.h"
#include "support/manual_practice_clock.h"
#include "support/test_support.h"

namespace vantelo::test {

// Either mark may be null, which gives a slot with only A, only B or neither; without a speed the
// slot carries none of its own.
inline PracticeSlot makeSlot(QString id, QString name, std::optional<qint64> a, std::optional<qint64> b,
                             std::optional<double> speed = std::nullopt) {
  PracticeSlot s;
  s.id = std::move(id);
  s.name = std::move(name);
  s.aMs = a;
  s.bMs = b;
  s.speed = speed;
  return s;
}

inline QCoro::Task<void> recordUpsert(QList<DancePack>* writes, bool* fail, DancePack pack) {
  // Thrown inside a coroutine, the error is kept in the task and reaches whoever awaits it, not
  // the plain caller. The list stays as it was, so a failed write leaves the last stored pack in
  // place.
  if (*fail) throw FileSystemError(QStringLiteral("disk full"));
  writes->append(pack);
  co_return;
}
template <typename T>
QCoro::Task<T> answerWith(T value) {
  // Finishes without suspending, so a scripted dialog has its answer ready as soon as it is asked.
  // The value is taken by copy and lives in the coroutine's own frame.
  co_return value;
}

class SlotsFixture;

// The workspace the parts see, recording what they ask of it.
class FakeWorkspace : public PracticeWorkspace {
 public:
  explicit FakeWorkspace(SlotsFixture& f) : f(f) {}
  MediaPlayerController* primary() const override;
  qint64 primaryPositionMs() const override;
  qint64 primaryDurationMs() const override;
  PracticeViewModel& viewModel() override;
  const PracticeSession& session() const override;
  std::optional<LoopRange> activeLoopRange() const override { return session().activeLoopRange(); }
  QCoro::Task<void> togglePlay() override;
  QCoro::Task<void> pausePlayers() override;
  QCoro::Task<void> seekReference(qint64 positionMs) override;
  QCoro::Task<void> setSpeed(double speed, bool keepTraining) override;
  bool transportBusy() const override { return false; }
  bool loopReturning() const override { return false; }
  bool recordingActive() const override;
  // Each request outdates the one before: after two calls return 1 and 2, request 1 is no longer
  // current and request 2 is. Ending a request changes nothing, so the latest token stays current
  // until another begins.
  int beginTransportRequest() override { return ++token; }
  bool transportRequestCurrent(int t) const override { return t == token; }
  void endTransportRequest(int) override {}
  void cancelPreparation() override;
  void cancelTraining() override;
  PracticeFollowers followers() const override { return {}; }
  const PlaybackCoordinator& coordinator() const override { return coordinatorValue; }
  std::unique_ptr<MediaPlayerController> makeFollowerPlayer() override { return nullptr; }
  const std::optional<DancePack>& pack() const override;
  void replacePack(const DancePack& pack) override;
  std::optional<DancePack> storedPack() const override;
  // Writing is permitted throughout; a test that needs a failing store sets failWrites, which
  // makes the write itself throw.
  bool canWritePack() const override { return true; }
  QCoro::Task<void> writePack(DancePack pack) override;
  QCoro::Task<void> persistProgress(bool force) override;
  void flash(const QString& text) override;
  void snack(const QString& text) override { snacks << text; }
  void requestRepaint() override;
  void requestRebuild() override;
  PracticeClock& clock() const override;
  // The scripted dialogs ignore their parent, so null is enough here.
  QWidget* dialogParent() const override { return nullptr; }

  SlotsFixture& f;
  PlaybackCoordinator coordinatorValue;
  int token = 0;
  QStringList snacks;
};

class SlotsFixture : public ::testing::Test {
  // Public: the fake workspace reads and records into the fixture.
 public:
  // Runs before the test body, so changing durationMs in the body no longer reaches the player;
  // set primary.durationValue instead.
  void SetUp() override {
    pack.id = QStringLiteral("pack_1");
    pack.title = QStringLiteral("基础舞步");
    primary.initialized = true;
    primary.durationValue = std::chrono::milliseconds(durationMs);
  }

  // The pack as the store holds it (the last write), else the copy.
  DancePack stored() const { return writes.isEmpty() ? *pack_ : writes.last(); }

  PracticeSlotDialogs dialogs() {
    PracticeSlotDialogs d;
    d.edit = [this](QWidget*, SlotDialogRequest r) {
      editRequests.push_back(r);
      // Answers are used up from the front, one per dialog; once the queue is empty, a
      // default-constructed answer is given. The request is recorded either way.
      SlotDialogAnswer a = editAnswers.empty() ? SlotDialogAnswer{} : editAnswers.front();
      if (!editAnswers.empty()) editAnswers.pop_front();
      return answerWith(a);
    };
    // Unlike the edit answers, this one is not used up: each rename gets the current value, null
    // unless the test sets it.
    d.rename = [this](QWidget*, QString) { return answerWith(renameAnswer); };
    d.confirmDelete = [this](QWidget*, QString name) {
      confirmAsked << name;
      return answerWith(confirmAnswer);
    };
    d.longPress = [this](QWidget*, QString) { return answerWith(panelChoice); };
    return d;
  }

  // Makes both parts on the current pack and restores the session from it.
  void start() {
    // The copy and the session are set before the parts are made, because the parts reach both
    // through the workspace. Later changes to pack do not touch this copy.
    pack_ = pack;
    vm.restoreFromPack(pack, true);
    slotsPart = std::make_unique<PracticeSlots>(workspace);
    slotsPart->setDialogs(dialogs());
    // The time is read at each call, so a test can move nowMs on after start().
    slotsPart->setNowMs([this] { return nowMs; });
    training = std::make_unique<PracticeTraining>(workspace);
    // Keeps what the sheet was offered, the eligible slots and the stored plan, before answering
    // with sheetAnswer, which is null unless set.
    training->setPlanSheet([this](QWidget*, QList<PracticeSlot> eligible, std::optional<TrainingPlan> stored) {
      sheetEligible = eligible;
      sheetStored = stored;
      return answerWith(sheetAnswer);
    });
  }

  QCoro::Task<void> fakeSetSpeed(double s, bool keepTraining) {
    speedCalls.append({s, keepTraining});
    // A speed change cancels the training unless the caller asks to keep it, and does so before
    // the player changes speed. This goes straight to the runner, so trainingCancels does not
    // count it. The runner is null until start().
    if (!keepTraining && training) training->cancelTraining();
    co_await primary.setSpeed(s);
  }
  QCoro::Task<void> fakePersist(bool force) {
    persists.append(force);
    co_return;
  }

  // The primary plays to `ms` (a tick), as the training runner sees it.
  void playTo(qint64 ms) {
    // The position must be set before the tick, since the tick carries no position of its own and
    // the workspace reads it from the player.
    primary.positionValue = std::chrono::milliseconds(ms);
    training->primaryTicked();
  }
  // Moves the clock on (rests) and lets queued continuations run.
  void advance(int ms) {
    // Only the manual clock jumps by ms; the real wait is a short 10 ms run of the event loop.
    clock.advance(std::chrono::milliseconds(ms));
    QTest::qWait(10);
  }

  qint64 durationMs = 20'000;
  DancePack pack;
  // Empty until start(); from then on it is the workspace's current pack, while pack remains the
  // test's starting data.
  std::optional<DancePack> pack_;
  PracticeViewModel vm;
  FakeMediaPlayer primary{QStringLiteral("primary")};
  QList<DancePack> writes;
  bool failWrites = false;
  bool recording = false;
  qint64 nowMs = 1'700'000'000'000;
  int preparationCancels = 0;
  int trainingCancels = 0;
  int rebuilds = 0;
  int uiTicks = 0;
  QStringList notices;
  QStringList labels;
  QList<std::pair<double, bool>> speedCalls;
  QList<bool> persists;
  std::deque<SlotDialogRequest> editRequests;
  std::deque<SlotDialogAnswer> editAnswers;
  std::optional<QString> renameAnswer;
  bool confirmAnswer = true;
  QStringList confirmAsked;
  SlotPanelChoice panelChoice = SlotPanelChoice::none;
  QList<PracticeSlot> sheetEligible;
  std::optional<TrainingPlan> sheetStored;
  std::optional<TrainingPlan> sheetAnswer;
  ManualPracticeClock clock;
  // Declared before the two parts, which are therefore destroyed first and never outlive the
  // workspace they were built on.
  FakeWorkspace workspace{*this};
  std::unique_ptr<PracticeSlots> slotsPart;
  std::unique_ptr<PracticeTraining> training;
};

inline MediaPlayerController* FakeWorkspace::primary() const { return &f.primary; }
inline qint64 FakeWorkspace::primaryPositionMs() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(f.primary.positionValue).count();
}
inline qint64 FakeWorkspace::primaryDurationMs() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(f.primary.durationValue).count();
}
inline PracticeViewModel& FakeWorkspace::viewModel() { return f.vm; }
inline const PracticeSession& FakeWorkspace::session() const { return f.vm.session(); }
// Starts the player whether or not it is already playing; pausing goes through pausePlayers.
inline QCoro::Task<void> FakeWorkspace::togglePlay() { return f.primary.play(); }
inline QCoro::Task<void> FakeWorkspace::pausePlayers() { return f.primary.pause(); }
inline QCoro::Task<void> FakeWorkspace::seekReference(qint64 ms) {
  return f.primary.seek(std::chrono::milliseconds(ms));
}
inline QCoro::Task<void> FakeWorkspace::setSpeed(double speed, bool keepTraining) {
  return f.fakeSetSpeed(speed, keepTraining);
}
inline bool FakeWorkspace::recordingActive() const { return f.recording; }
inline void FakeWorkspace::cancelPreparation() { ++f.preparationCancels; }
inline void FakeWorkspace::cancelTraining() {
  // Counted even before start(), when there is no runner to cancel.
  ++f.trainingCancels;
  if (f.training) f.training->cancelTraining();
}
inline const std::optional<DancePack>& FakeWorkspace::pack() const { return f.pack_; }
// Changes the copy only. After a write, storedPack() keeps returning the last written pack, so the
// two can differ.
inline void FakeWorkspace::replacePack(const DancePack& pack) { f.pack_ = pack; }
inline std::optional<DancePack> FakeWorkspace::storedPack() const { return f.stored(); }
inline QCoro::Task<void> FakeWorkspace::writePack(DancePack pack) {
  return recordUpsert(&f.writes, &f.failWrites, std::move(pack));
}
inline QCoro::Task<void> FakeWorkspace::persistProgress(bool force) { return f.fakePersist(force); }
inline void FakeWorkspace::flash(const QString& text) { f.notices << text; }
inline void FakeWorkspace::requestRepaint() {
  ++f.uiTicks;
  // Notes the button's label at each repaint, so labels holds the sequence the user would have
  // seen, repeats included.
  if (f.training) f.labels << f.training->buttonLabel();
}
inline void FakeWorkspace::requestRebuild() { ++f.rebuilds; }
inline PracticeClock& FakeWorkspace::clock() const { return f.clock; }

}  // namespace vantelo::test
