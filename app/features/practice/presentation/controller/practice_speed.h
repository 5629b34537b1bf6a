#pragma once

// The speed part of the practice workspace: the speed operation every player of the mode takes
// at once, and the logic of the speed control (its percent, its limits of 25 % and 125 %, the
// ±5 steps, "原速", and the busy state while a change is applied). The control itself only draws
// PracticeSpeedState and reports which button was used.
//
// A speed change ends a running training run unless the runner itself asks for it
// (`keepTraining`); the change counts as a transport request, so a play press during it wins.

#include <QPointer>
#include <qcoro/qcorotask.h>

#include "features/practice/presentation/controller/practice_workspace.h"

namespace vantelo {

class PracticeSpeed : public PracticePart {
  Q_OBJECT

 public:
  static constexpr int kMinPercent = 25;
  static constexpr int kMaxPercent = 125;
  static constexpr int kStepPercent = 5;

  explicit PracticeSpeed(PracticeWorkspace& workspace, QObject* parent = nullptr);

  // The speed of every player of the mode; the pack's `lastSpeed` follows by a progress write.
  QCoro::Task<void> setSpeed(double speed, bool keepTraining = false);

  // The control: a percent (clamped to 25..125; nothing when it is the current speed), a step of
  // five points up (+1) or down (−1), and normal speed. Nothing while the control is disabled.
  QCoro::Task<void> applyPercent(int percent);
  QCoro::Task<void> step(int direction);
  QCoro::Task<void> normalSpeed();

  double currentSpeed() const;
  int percent() const;
  bool busy() const { return _busy; }
  // The practice bar enables the control unless recording is active or the transport is busy.
  bool controlEnabled() const;

  void describe(PracticeState& state) const override;

 private:
  bool _busy = false;
};

}  // namespace vantelo
