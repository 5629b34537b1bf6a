#pragma once

// The practice speed control: −5 / +5 percentage points, the value button that opens the speed
// dialog with its slider, and "原速". Speeds run from 25 % to 125 %; while a change is being
// applied the value shows a spinner and the control is disabled.

#include <QPointer>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

class QLabel;
class QPushButton;
class QSlider;
class QToolButton;

namespace vantelo {

class PracticeSpeedControl : public QWidget {
  Q_OBJECT

 public:
  using ChangeCallback = std::function<QCoro::Task<void>(double speed)>;

  PracticeSpeedControl(double speed, ChangeCallback onChanged, bool enabled, QWidget* parent = nullptr);

  // The value and enabled flag the practice bar gives on every repaint.
  void setSpeed(double speed);
  void setControlEnabled(bool enabled);

  double speed() const { return _speed; }
  int percent() const;
  bool busy() const { return _busy; }
  bool controlEnabled() const { return _enabledFlag && !_busy; }

  QToolButton* minusButton() const { return _minus; }
  QToolButton* plusButton() const { return _plus; }
  QPushButton* valueButton() const { return _value; }
  QPushButton* normalButton() const { return _normal; }

  // Applies a percent (clamped to 25..125); nothing when it equals the current speed.
  QCoro::Task<void> _apply(int percent);
  // The speed dialog; applies the chosen value when confirmed.
  QCoro::Task<void> _edit();

 private:
  void refresh();

  double _speed;
  ChangeCallback _onChanged;
  bool _enabledFlag;
  bool _busy = false;
  QToolButton* _minus;
  QPushButton* _value;
  QToolButton* _plus;
  QPushButton* _normal;
};

}  // namespace vantelo
