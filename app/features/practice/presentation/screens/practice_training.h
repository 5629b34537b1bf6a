#pragma once

// The training runner of the practice screen ("串段练习"): a progressive-speed run over saved
// slots, set up in the training plan sheet and driven by the primary tick. Each step repeats a
// slot's A–B, a little faster every repeat when the plan says so, with rests in between; ending
// the run puts the loop back as it was before it started but keeps the last speed.
//
// The screen owns one and hands it what it needs through the context (session, pack, player,
// repository, its transport operations), so the runner can be driven alone with fakes.
// `_trainingToken` moves on at every start and cancel; an advance that waits (pause, rest,
// speed, seek) stops silently when it moved, so ending a run during a rest leaves no stray
// playback.

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "features/media_library/domain/entities/dance_pack.h"
#include "features/practice/domain/entities/practice_session.h"
#include "features/practice/domain/entities/training_plan.h"

namespace vantelo {

class MediaPlayerController;
class PracticeViewModel;
class VaActionButton;

struct PracticeTrainingContext {
  PracticeViewModel* vm = nullptr;
  std::function<MediaPlayerController*()> primary;
  std::function<std::optional<DancePack>()> pack;
  std::function<void(const DancePack&)> setPack;
  // The pack repository: the stored pack and a durable write. Without upsertPack no run starts.
  std::function<std::optional<DancePack>(const QString&)> packById;
  std::function<QCoro::Task<void>(DancePack)> upsertPack;
  std::function<bool()> recordingActive;
  std::function<bool()> transportBusy;
  std::function<bool()> loopReturning;
  std::function<void()> cancelPreparation;
  std::function<QCoro::Task<void>(double speed, bool keepTraining)> setSpeed;
  std::function<QCoro::Task<void>()> togglePlay;
  std::function<QCoro::Task<void>(bool force)> persistProgress;
  std::function<void(const QString&)> flash;
  std::function<void()> bumpUiTick;
  QPointer<QWidget> dialogContext;
  // The plan sheet; empty shows the real one.
  std::function<QCoro::Task<std::optional<TrainingPlan>>(QWidget*, QList<PracticeSlot>, std::optional<TrainingPlan>)>
      showSheet;
};

class PracticeTraining : public QObject {
  Q_OBJECT

 public:
  explicit PracticeTraining(PracticeTrainingContext context, QObject* parent = nullptr);

  // The training button: starts a run through the sheet, or ends the running one.
  QCoro::Task<void> _configureTraining();
  void _cancelTraining();
  // From the primary tick.
  void _trainingTick();
  QCoro::Task<void> _advanceTraining();
  // The current step's speed, then the primary at the step's start; false when the run ended or
  // the screen closed meanwhile.
  QCoro::Task<bool> _enterStep(std::shared_ptr<TrainingQueue> queue, int token);

  // The button for the control area, kept up to date by refreshButton() (on every _uiTick).
  VaActionButton* buildButton(QWidget* parent);
  void refreshButton();
  // "串段练习", or "结束串练 · <step> · 第 n/m 遍" with " · 休息中" while advancing.
  QString buttonLabel() const;

  bool running() const { return bool(_training); }
  const TrainingQueue* queue() const { return _training.get(); }
  const std::optional<PracticeSession>& trainingRestore() const { return _trainingRestore; }
  bool advancing() const { return _trainingAdvancing; }
  bool armed() const { return _trainingArmed; }
  int token() const { return _trainingToken; }
  // The primary was paused by the transport: the repeat has to play again before its end counts.
  void disarm() { _trainingArmed = false; }

 private:
  MediaPlayerController* primary() const;
  static void runDetached(QCoro::Task<void> task);

  PracticeTrainingContext _ctx;
  std::shared_ptr<TrainingQueue> _training;
  std::optional<PracticeSession> _trainingRestore;
  bool _trainingAdvancing = false;
  bool _trainingArmed = false;
  int _trainingToken = 0;
  QPointer<VaActionButton> _button;
};

}  // namespace vantelo
