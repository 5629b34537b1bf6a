#pragma once

// Covers the follow stage while a recording counts down and while the camera starts, and shows a
// small "录制中" badge while it records. The ring of each count drains over one second on the
// recording clock (a manual clock in tests); with animations off it stays full.

#include <QWidget>
#include <functional>

#include "core/ports/recording_clock.h"
#include "features/recording/presentation/recording_view_model.h"

class QLabel;
class QPushButton;
class QTimer;

namespace vantelo {

class BusyIndicator;

class RecordingCountdownOverlay : public QWidget {
  Q_OBJECT

 public:
  RecordingCountdownOverlay(RecordingClock* clock, std::function<void()> onCancel, QWidget* parent = nullptr);

  // The recorder's status and countdown seconds; a new count restarts the ring.
  void setState(RecordingStatus status, int seconds);
  void setAnimationsEnabled(bool enabled) { _animate = enabled; }

  // What it shows, for the view and its tests.
  bool showsVeil() const { return _status == RecordingStatus::countdown || _status == RecordingStatus::starting; }
  bool showsBadge() const { return _status == RecordingStatus::recording; }
  // The share of the current second still to run: one when it begins, zero when it ends.
  double ringFraction() const;
  QString label() const;
  QString line() const;
  QPushButton* cancelButton() const { return _cancel; }
  BusyIndicator* spinner() const { return _spinner; }
  QLabel* secondsLabel() const { return _seconds; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  bool countingDown() const { return _status == RecordingStatus::countdown && _secondsLeft >= 1; }
  QRect ringRect() const;
  void relayout();

  RecordingClock* _clock;
  std::function<void()> _onCancel;
  RecordingStatus _status = RecordingStatus::idle;
  int _secondsLeft = 0;
  qint64 _countStartedUs = 0;
  bool _animate = true;
  QWidget* _veil;
  QLabel* _title;
  QLabel* _seconds;
  QLabel* _line;
  QPushButton* _cancel;
  BusyIndicator* _spinner;
  QWidget* _badge;
  QTimer* _frame;
};

}  // namespace vantelo
