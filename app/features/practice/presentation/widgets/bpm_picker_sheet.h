#pragma once

// The panel "设 BPM（歌速）": the tempo by the on-device analysis (recommended), by tapping
// along with the beat, or typed as a number. It answers the chosen tempo (40 … 240), −1 to clear
// it, or nothing when cancelled.

#include <QFrame>
#include <QPointer>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

#include "features/practice/presentation/widgets/tap_tempo.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace vantelo {

class BusyIndicator;

// The analysis the sheet may offer: the estimated tempo, or nothing (it reports its own failures).
using BpmAnalyzeAction = std::function<QCoro::Task<std::optional<double>>()>;

// The tap pad: each press is one tap, timed by the event's own monotonic timestamp.
class TapPad : public QFrame {
  Q_OBJECT

 public:
  explicit TapPad(QWidget* parent = nullptr);
  void setLines(const QString& first, const QString& second);

 Q_SIGNALS:
  void tapped(qint64 timestampMs);

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QLabel* _first;
  QLabel* _second;
};

class BpmPickerSheet : public QFrame {
  Q_OBJECT

 public:
  BpmPickerSheet(std::optional<double> currentBpm, BpmAnalyzeAction analyze, QWidget* parent = nullptr);

  // A tap at a monotonic time (the pad's presses come here with their timestamps).
  void tapAt(qint64 timestampMs);
  void resetTaps();
  QCoro::Task<void> runAnalyze();
  // "保存": the field's tempo limited to 40 … 240, or nothing (the snack bar said why).
  std::optional<double> savedValue();

  const TapTempo& tapTempo() const { return _tempo; }
  bool analysing() const { return _analysing; }
  BusyIndicator* spinner() const { return _spinner; }
  TapPad* pad() const { return _pad; }
  QLineEdit* field() const { return _field; }
  QPushButton* analyzeButton() const { return _analyzeButton; }
  QPushButton* retapButton() const { return _retap; }
  QPushButton* clearButton() const { return _clear; }
  QPushButton* cancelButton() const { return _cancel; }
  QPushButton* saveButton() const { return _save; }

 private:
  void refresh();
  void close(std::optional<double> value);

  TapTempo _tempo;
  BpmAnalyzeAction _analyze;
  bool _analysing = false;
  TapPad* _pad;
  QLineEdit* _field;
  QPushButton* _analyzeButton;
  BusyIndicator* _spinner;
  QPushButton* _retap;
  QPushButton* _clear;
  QPushButton* _cancel;
  QPushButton* _save;
};

// Reads the number field: trimmed, a number greater than 0, limited to 40 … 240.
std::optional<double> parseBpmField(const QString& text);

// Shows the sheet in a scroll-controlled panel over `context` and awaits its answer.
QCoro::Task<std::optional<double>> showBpmPickerSheet(QWidget* context, std::optional<double> currentBpm,
                                                      BpmAnalyzeAction analyze);

}  // namespace vantelo
