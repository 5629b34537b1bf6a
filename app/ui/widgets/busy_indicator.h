#pragma once

// A circular progress indicator without a value: an accent arc turning on a fine track.
// It animates only while it is shown.

#include <QWidget>

class QTimer;

namespace vantelo {

class BusyIndicator : public QWidget {
  Q_OBJECT

 public:
  explicit BusyIndicator(QWidget* parent = nullptr, int diameter = 36);
  QSize sizeHint() const override { return {_diameter, _diameter}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  int _diameter;
  int _angle = 0;
  QTimer* _timer;
};

}  // namespace vantelo
