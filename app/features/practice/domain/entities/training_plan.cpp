/*
 * Turns saved slots into a training run and tracks how far the run has come. Slots pass through
 * eligibleTrainingSlots, the sheet's choices become a plan in trainingPlanFromSheet, and
 * trainingStepsFor pairs that plan with the eligible slots to give the steps a TrainingQueue
 * needs. The queue alone holds changing state, its step and repeat indices, which advance() moves
 * and speed() reads.
 */
#include "features/practice/domain/entities/training_plan.h"

#include <algorithm>
#include <cmath>

#include "core/errors.h"

namespace vantelo {

QString fmtSpeed(double speed) {
  // The finite and size tests come first so that the cast to qint64 stays in range.
  if (std::isfinite(speed) && speed == std::floor(speed) && std::fabs(speed) < 1e15) {
    return QString::number(static_cast<qint64>(speed)) + QStringLiteral("×");
  }
  // Rounding can still end in a whole number: 0.999 becomes "1.00", then "1." and finally "1".
  QString text = QString::number(speed, 'f', 2);
  if (text.contains(u'.')) {
    while (text.endsWith(u'0')) text.chop(1);
    if (text.endsWith(u'.')) text.chop(1);
  }
  return text + QStringLiteral("×");
}

TrainingStep::TrainingStep(QString name, qint64 startMs, qint64 endMs, double speed)
    : _name(std::move(name)), _startMs(startMs), _endMs(endMs), _speed(speed) {
  if (startMs < 0 || startMs >= endMs || !std::isfinite(speed) || !(speed > 0)) {
    throw ArgumentError(QStringLiteral("Invalid training step"));
  }
}

TrainingQueue::TrainingQueue(TrainingPlan plan, QList<TrainingStep> steps)
    : _plan(std::move(plan)), _steps(std::move(steps)) {
  // trainingStepsFor skips ids without a usable slot, so a shorter list shows here as a missing
  // slot.
  if (_steps.size() != _plan.slotIds().size()) {
    throw ArgumentError(QStringLiteral("Plan references missing slots"));
  }
}

double TrainingQueue::speed() const {
  const double base = currentStep().speed();
  const double value = base + _repeatIndex * _plan.speedStep();
  // A step at 0.8 with speedStep 0.05 runs at 0.8, 0.85, 0.9, 0.95 and then 1.0; a step at 1.2
  // stays at 1.2 in every repeat.
  if (value < 1.0) return value;
  return base > 1.0 ? base : 1.0;
}

bool TrainingQueue::advance() {
  // Repeats run out before the step changes: two steps with two repeats go 0/0, 0/1, 1/0, 1/1, and
  // the next call returns false.
  if (_repeatIndex + 1 < _plan.repeats()) {
    ++_repeatIndex;
    return true;
  }
  if (_stepIndex + 1 < _steps.size()) {
    ++_stepIndex;
    _repeatIndex = 0;
    return true;
  }
  return false;
}

QList<PracticeSlot> eligibleTrainingSlots(const QList<PracticeSlot>& slots, qint64 durationMs) {
  QList<PracticeSlot> out;
  for (const PracticeSlot& s : slots) {
    // B may lie exactly on the media's end; a duration of 0 leaves no slot eligible.
    if (s.aMs && s.bMs && *s.aMs >= 0 && *s.aMs < *s.bMs && *s.bMs <= durationMs) out.append(s);
  }
  return out;
}

QList<TrainingStep> trainingStepsFor(const TrainingPlan& plan, const QList<PracticeSlot>& eligible,
                                     double currentSpeed) {
  QList<TrainingStep> steps;
  for (const QString& id : plan.slotIds()) {
    for (const PracticeSlot& s : eligible) {
      if (s.id != id || !s.aMs || !s.bMs) continue;
      // Eligibility does not look at the speed, so a stored speed of 0 makes this constructor
      // throw.
      steps.append(TrainingStep(s.name, *s.aMs, *s.bMs, s.speed.value_or(currentSpeed)));
      break;
    }
  }
  return steps;
}

QSet<QString> initialTrainingSelection(const QList<PracticeSlot>& eligible, const std::optional<TrainingPlan>& stored) {
  QSet<QString> selected;
  if (stored) {
    // These ids may include slots no longer eligible; trainingPlanFromSheet drops them when the
    // plan is built.
    for (const QString& id : stored->slotIds()) selected.insert(id);
  } else {
    for (const PracticeSlot& s : eligible) selected.insert(s.id);
  }
  return selected;
}

int initialTrainingRepeats(const std::optional<TrainingPlan>& stored) { return stored ? stored->repeats() : 2; }
int initialTrainingRest(const std::optional<TrainingPlan>& stored) { return stored ? stored->restSeconds() : 0; }
bool initialTrainingIncrease(const std::optional<TrainingPlan>& stored) { return stored && stored->speedStep() > 0; }

QList<int> trainingRestChoices(int current) {
  QList<int> choices = {0, 3, 5, 10, 30};
  if (!choices.contains(current)) choices.append(current);
  std::sort(choices.begin(), choices.end());
  return choices;
}

QString trainingSlotRange(const PracticeSlot& slot) {
  const auto seconds = [](qint64 ms) { return QString::number(static_cast<double>(ms) / 1000.0, 'f', 1); };
  return seconds(slot.aMs.value_or(0)) + QStringLiteral("–") + seconds(slot.bMs.value_or(0)) + QStringLiteral(" 秒");
}

std::optional<TrainingPlan> trainingPlanFromSheet(const QList<PracticeSlot>& eligible, const QSet<QString>& selected,
                                                  int repeats, int restSeconds, bool increase) {
  QStringList ids;
  for (const PracticeSlot& s : eligible) {
    // Walking the eligible list gives the ids a fixed order, which the QSet does not have.
    if (selected.contains(s.id) && !ids.contains(s.id)) ids.append(s.id);
  }
  if (ids.isEmpty()) return std::nullopt;
  return TrainingPlan(std::move(ids), repeats, restSeconds, increase ? 0.05 : 0.0);
}

bool trainingStoppedAtEnd(bool armed, bool playing, bool transportBusy, bool loopReturning, qint64 positionUs,
                          qint64 durationUs) {
  // The duration test keeps a player with position 0 and duration 0 from counting as stopped at
  // its end.
  return armed && !playing && !transportBusy && !loopReturning && durationUs >= 1 && positionUs >= durationUs;
}

}  // namespace vantelo
