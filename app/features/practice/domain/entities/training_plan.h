#pragma once

// The training runner's pure rules: a step made from a saved slot, the queue of a run in
// progress with its progressive speed, the slots a run can use, the plan the set-up sheet
// returns, and the speed text used in labels. The screen drives the run (pausing, resting,
// seeking); everything here is plain data and can be tested without players.

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

#include "features/media_library/domain/entities/practice_slot.h"
#include "features/media_library/domain/entities/training_plan.h"

namespace vantelo {

// Speed text: a whole factor without decimals, otherwise two decimals with trailing zeros and
// then a trailing point removed, followed by "×": 1.0 → "1×", 0.5 → "0.5×", 0.7999 → "0.8×".
QString fmtSpeed(double speed);

// One stretch to practise: a slot's name, A, B and speed (the primary's current speed when the
// slot stores none).
class TrainingStep {
 public:
  // Fails with ArgumentError("Invalid training step") unless 0 <= startMs < endMs and speed is
  // finite and > 0.
  TrainingStep(QString name, qint64 startMs, qint64 endMs, double speed);

  const QString& name() const { return _name; }
  qint64 startMs() const { return _startMs; }
  qint64 endMs() const { return _endMs; }
  double speed() const { return _speed; }

  friend bool operator==(const TrainingStep&, const TrainingStep&) = default;

 private:
  QString _name;
  qint64 _startMs;
  qint64 _endMs;
  double _speed;
};

// A run in progress: the plan, its steps in plan order, and where the run stands. The only
// mutable record of the domain: advance() moves it on (the screen owns one per run).
class TrainingQueue {
 public:
  // Fails with ArgumentError("Plan references missing slots") unless there is one step per
  // slot id of the plan.
  TrainingQueue(TrainingPlan plan, QList<TrainingStep> steps);

  const TrainingPlan& plan() const { return _plan; }
  const QList<TrainingStep>& steps() const { return _steps; }
  int stepIndex() const { return _stepIndex; }
  int repeatIndex() const { return _repeatIndex; }
  const TrainingStep& currentStep() const { return _steps[_stepIndex]; }

  // The speed of the current repeat: the step's speed + repeatIndex × speedStep while that stays
  // below 1.0; from there on 1.0, or the step's own speed when it is above normal.
  double speed() const;
  // The next repeat, or the first repeat of the next step. False (and no change) when the last
  // repeat of the last step is done.
  bool advance();

 private:
  TrainingPlan _plan;
  QList<TrainingStep> _steps;
  int _stepIndex = 0;
  int _repeatIndex = 0;
};

// The slots a run can use, in the pack's order: both ends set with 0 <= aMs < bMs <= durationMs.
QList<PracticeSlot> eligibleTrainingSlots(const QList<PracticeSlot>& slots, qint64 durationMs);

// One step per slot id of the plan, in plan order, from the eligible slot with that id (speed:
// the slot's own, else currentSpeed). Ids without an eligible slot are left out, so the queue's
// constructor then refuses the plan.
QList<TrainingStep> trainingStepsFor(const TrainingPlan& plan, const QList<PracticeSlot>& eligible,
                                     double currentSpeed);

// Set-up sheet rules.
// Initial selection: the stored plan's slot ids, or every eligible slot without a plan.
QSet<QString> initialTrainingSelection(const QList<PracticeSlot>& eligible, const std::optional<TrainingPlan>& stored);
// Initial repeats (the plan's, else 2), rest (the plan's, else 0) and faster switch
// (the plan's speedStep > 0).
int initialTrainingRepeats(const std::optional<TrainingPlan>& stored);
int initialTrainingRest(const std::optional<TrainingPlan>& stored);
bool initialTrainingIncrease(const std::optional<TrainingPlan>& stored);
// The rest choices: 0, 3, 5, 10, 30 and current, without duplicates, ascending.
QList<int> trainingRestChoices(int current);
// The subtitle of a slot row: aMs and bMs in seconds with one decimal joined by "–", then
// " 秒" (an absent aMs counts as 0, an absent bMs as well).
QString trainingSlotRange(const PracticeSlot& slot);
// The plan the sheet returns: the selected eligible ids in the pack's slot order (ids no longer
// eligible dropped), speedStep 0.05 with increase, else 0. Nothing when no eligible slot is
// selected. Throws ArgumentError("Invalid training plan") for repeats/rest outside the plan's
// bounds.
std::optional<TrainingPlan> trainingPlanFromSheet(const QList<PracticeSlot>& eligible, const QSet<QString>& selected,
                                                  int repeats, int restSeconds, bool increase);

// The tick's "stopped at the media's end" test: armed, not playing, not busy or returning from a
// loop, a duration of at least 1 µs and the position at or past it.
bool trainingStoppedAtEnd(bool armed, bool playing, bool transportBusy, bool loopReturning, qint64 positionUs,
                          qint64 durationUs);

}  // namespace vantelo
