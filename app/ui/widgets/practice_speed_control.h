#pragma once

// The practice speed control: −5 / +5 percentage points, the value button that opens the speed
// dialog with its slider, and "原速". It draws what it is given (the percent, whether a change is
// being applied, which buttons work) and reports the button used; the limits, the steps and the
// change itself belong to whoever owns the speed.

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QLabel;
class QPushButton;
class QSlider;
class QToolButton;

namespace vantelo {

class PracticeSpeedControl : public QWidget {
  Q_OBJECT

 public:
  explicit PracticeSpeedControl(QWidget* parent = nullptr);

  // What the control shows: the percent, a spinner while `busy`, and which buttons work.
  void setLook(int percent, bool busy, bool enabled, bool canSlowDown, bool canSpeedUp);

  int percent() const { return _percent; }
  bool busy() const { return _busy; }
  bool controlEnabled() const { return _enabled; }

  QToolButton* minusButton() const { return _minus; }
  QToolButton* plusButton() const { return _plus; }
  QPushButton* valueButton() const { return _value; }
  QPushButton* normalButton() const { return _normal; }

 Q_SIGNALS:
  // −1 for the minus button, +1 for the plus button.
  void stepped(int direction);
  void normalChosen();
  void percentChosen(int percent);

 private:
  void refresh();
  // The speed dialog, starting at the shown percent; reports the chosen value when confirmed.
  QCoro::Task<void> _edit();

  int _percent = 100;
  bool _busy = false;
  bool _enabled = true;
  bool _canSlowDown = true;
  bool _canSpeedUp = true;
  QToolButton* _minus;
  QPushButton* _value;
  QToolButton* _plus;
  QPushButton* _normal;
};

}  // namespace vantelo
