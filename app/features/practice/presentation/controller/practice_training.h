#pragma once

// The training runner of the practice workspace ("串段练习"): a progressive-speed run over saved
// slots, set up in the training plan sheet and driven by the primary tick. Each step repeats a
// slot's A–B, a little faster every repeat when the plan says so, with rests in between; ending
// the run puts the loop back as it was before it started but keeps the last speed.
//
// The runner is a part of the practice workspace: it reaches the session, the pack, the player
// and the transport through the workspace, rests on the workspace's clock, and publishes the
// training button's state; the button is drawn by the practice view.
// `_trainingToken` moves on at every start and cancel; an advance that waits (pause, rest,
// speed, seek) stops silently when it moved, so ending a run during a rest leaves no stray
// playback.

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "features/media_library/domain/entities/dance_pack.h"
#include "features/practice/domain/entities/practice_session.h"
#include "features/practice/domain/entities/training_plan.h"
#include "features/practice/presentation/controller/practice_workspace.h"

namespace vantelo {

// The plan sheet the runner awaits: eligible slots and the stored plan in, the chosen plan out.
using TrainingPlanSheetFn =
    std::function<QCoro::Task<std::optional<TrainingPlan>>(QWidget*, QList<PracticeSlot>, std::optional<TrainingPlan>)>;

class PracticeTraining : public PracticePart {
  Q_OBJECT

 public:
  explicit PracticeTraining(PracticeWorkspace& workspace, QObject* parent = nullptr);

  // Test seam: a scripted plan sheet (empty shows the real one).
  void setPlanSheet(TrainingPlanSheetFn sheet);

  // The training button: starts a run through the sheet, or ends the running one.
  QCoro::Task<void> configureTraining();
  void cancelTraining();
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

  // Part hooks: the tick drives the run, a stop of the players disarms it, leaving ends it, and
  // while it runs the loop leaves the step ends to it.
  void primaryTicked() override { _trainingTick(); }
  void playbackInterrupted() override { disarm(); }
  void stopActivities() override { cancelTraining(); }
  bool holdsLoop() const override { return running(); }
  void describe(PracticeState& state) const override;

 private:
  void _trainingTick();
  QCoro::Task<void> _advanceTraining();
  // The current step's speed, then the primary at the step's start; false when the run ended or
  // the workspace closed meanwhile.
  QCoro::Task<bool> _enterStep(std::shared_ptr<TrainingQueue> queue, int token);
  MediaPlayerController* primary() const;

  TrainingPlanSheetFn _showSheet;
  std::shared_ptr<TrainingQueue> _training;
  std::optional<PracticeSession> _trainingRestore;
  bool _trainingAdvancing = false;
  bool _trainingArmed = false;
  int _trainingToken = 0;
};

}  // namespace vantelo
