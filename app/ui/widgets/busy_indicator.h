#pragma once

// A circular progress indicator without a value: an accent arc turning on a fine track.
// It animates only while it is shown. One that waits for work which usually ends at once can
// appear only after a delay: until then it draws nothing and its animation does not run, so a
// short wait shows no flash of a spinner and costs no frames.

#include <QWidget>
#include <chrono>

class QTimer;

namespace vantelo {

class BusyIndicator : public QWidget {
  Q_OBJECT

 public:
  explicit BusyIndicator(QWidget* parent = nullptr, int diameter = 36,
                         std::chrono::milliseconds appearAfter = std::chrono::milliseconds(0));
  QSize sizeHint() const override { return {_diameter, _diameter}; }
  // Whether it draws itself now (shown, and its delay, if any, passed).
  bool appeared() const { return _appeared && isVisible(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  int _diameter;
  int _angle = 0;
  bool _appeared;
  QTimer* _timer;
  QTimer* _delay = nullptr;
};

}  // namespace vantelo
