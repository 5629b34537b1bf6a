#pragma once

// A slot controller and a training runner wired to fakes: a view model, a fake primary player,
// a pack copy with an in-memory store behind it, recorded screen operations and scripted
// dialog answers. No screen is involved.

#include <QStringList>
#include <QTest>
#include <deque>
#include <gtest/gtest.h>
#include <memory>

#include "core/errors.h"
#include "features/practice/presentation/screens/practice_slots.h"
#include "features/practice/presentation/screens/practice_training.h"
#include "features/practice/presentation/view_models/practice_view_model.h"
#include "support/fake_media_player.h"
#include "support/test_support.h"

namespace vantelo::test {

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
  if (*fail) throw FileSystemError(QStringLiteral("disk full"));
  writes->append(pack);
  co_return;
}
template <typename T>
QCoro::Task<T> answerWith(T value) {
  co_return value;
}

class SlotsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    pack.id = QStringLiteral("pack_1");
    pack.title = QStringLiteral("基础舞步");
    primary.initialized = true;
    primary.durationValue = std::chrono::milliseconds(durationMs);
  }

  // The pack as the store holds it (the last write), else the copy.
  DancePack stored() const { return writes.isEmpty() ? *pack_ : writes.last(); }

  PracticeSlotsContext slotContext() {
    PracticeSlotsContext c;
    c.vm = &vm;
    c.primary = [this] { return static_cast<MediaPlayerController*>(&primary); };
    c.pack = [this] { return pack_; };
    c.setPack = [this](const DancePack& p) { pack_ = p; };
    c.upsertPack = [this](DancePack p) { return recordUpsert(&writes, &failWrites, std::move(p)); };
    c.recordingActive = [this] { return recording; };
    c.cancelPreparation = [this] { ++preparationCancels; };
    c.cancelTraining = [this] {
      ++trainingCancels;
      if (training) training->_cancelTraining();
    };
    c.setSpeed = [this](double s) { return fakeSetSpeed(s, false); };
    c.persistProgress = [this](bool force) { return fakePersist(force); };
    c.flash = [this](const QString& t) { notices << t; };
    c.rebuild = [this] { ++rebuilds; };
    c.nowMs = [this] { return nowMs; };
    c.dialogs.edit = [this](QWidget*, SlotDialogRequest r) {
      editRequests.push_back(r);
      SlotDialogAnswer a = editAnswers.empty() ? SlotDialogAnswer{} : editAnswers.front();
      if (!editAnswers.empty()) editAnswers.pop_front();
      return answerWith(a);
    };
    c.dialogs.rename = [this](QWidget*, QString) { return answerWith(renameAnswer); };
    c.dialogs.confirmDelete = [this](QWidget*, QString name) {
      confirmAsked << name;
      return answerWith(confirmAnswer);
    };
    c.dialogs.longPress = [this](QWidget*, QString) { return answerWith(panelChoice); };
    return c;
  }

  PracticeTrainingContext trainingContext() {
    PracticeTrainingContext c;
    c.vm = &vm;
    c.primary = [this] { return static_cast<MediaPlayerController*>(&primary); };
    c.pack = [this] { return pack_; };
    c.setPack = [this](const DancePack& p) { pack_ = p; };
    c.packById = [this](const QString&) -> std::optional<DancePack> { return stored(); };
    c.upsertPack = [this](DancePack p) { return recordUpsert(&writes, &failWrites, std::move(p)); };
    c.recordingActive = [this] { return recording; };
    c.transportBusy = [] { return false; };
    c.loopReturning = [] { return false; };
    c.cancelPreparation = [this] { ++preparationCancels; };
    c.setSpeed = [this](double s, bool keep) { return fakeSetSpeed(s, keep); };
    c.togglePlay = [this] { return primary.play(); };
    c.persistProgress = [this](bool force) { return fakePersist(force); };
    c.flash = [this](const QString& t) { notices << t; };
    c.bumpUiTick = [this] {
      ++uiTicks;
      if (training) labels << training->buttonLabel();
    };
    c.showSheet = [this](QWidget*, QList<PracticeSlot> eligible, std::optional<TrainingPlan> stored) {
      sheetEligible = eligible;
      sheetStored = stored;
      return answerWith(sheetAnswer);
    };
    return c;
  }

  // Makes both parts on the current pack and restores the session from it.
  void start() {
    pack_ = pack;
    vm.restoreFromPack(pack, true);
    slotsPart = std::make_unique<PracticeSlots>(slotContext());
    training = std::make_unique<PracticeTraining>(trainingContext());
  }

  QCoro::Task<void> fakeSetSpeed(double s, bool keepTraining) {
    speedCalls.append({s, keepTraining});
    if (!keepTraining && training) training->_cancelTraining();
    co_await primary.setSpeed(s);
  }
  QCoro::Task<void> fakePersist(bool force) {
    persists.append(force);
    co_return;
  }

  // The primary plays to `ms` (a tick), as the training runner sees it.
  void playTo(qint64 ms) {
    primary.positionValue = std::chrono::milliseconds(ms);
    training->_trainingTick();
  }

  qint64 durationMs = 20'000;
  DancePack pack;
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
  std::unique_ptr<PracticeSlots> slotsPart;
  std::unique_ptr<PracticeTraining> training;
};

}  // namespace vantelo::test
