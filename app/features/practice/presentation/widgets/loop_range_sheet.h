#pragma once

// The dialog "选一段反复练": the loop range typed as seconds of the original video. It answers
// (start, end) in milliseconds, (−1, −1) to clear the marks, or nothing when cancelled.

#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

#include "features/practice/domain/entities/practice_session.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace vantelo {

struct LoopRangeProposal {
  qint64 startMs = 0;
  qint64 endMs = 0;
};

// What the sheet proposes for a video of `durationMs` (> 0) at `positionMs`: A (else the
// position) within 0..dur−1, and B when it follows that start, else start + 5 s, within
// start+1..dur.
LoopRangeProposal proposeLoopRange(qint64 durationMs, qint64 positionMs, std::optional<qint64> a,
                                   std::optional<qint64> b);

// A field's text as milliseconds: trimmed, a finite decimal number of seconds within
// 0..duration, rounded to the nearest millisecond; anything else converts to nothing.
std::optional<qint64> parseLoopSeconds(const QString& text, qint64 durationMs);

// Milliseconds as seconds with exactly three decimals ("12.500").
QString loopSecondsText(qint64 ms);

class LoopRangeSheet : public QWidget {
  Q_OBJECT

 public:
  LoopRangeSheet(qint64 durationMs, qint64 startMs, qint64 endMs, qint64 positionMs, QWidget* parent = nullptr);

  QLineEdit* startField() const { return _start; }
  QLineEdit* endField() const { return _end; }
  QLabel* startError() const { return _startError; }
  QLabel* endError() const { return _endError; }
  QPushButton* applyButton() const { return _apply; }
  QPushButton* clearButton() const { return _clear; }
  QPushButton* cancelButton() const { return _cancel; }
  QPushButton* useStartButton() const { return _useStart; }
  QPushButton* useEndButton() const { return _useEnd; }

  // Runs both checks (showing their messages); the range when both pass.
  std::optional<LoopRange> validate();

 private:
  qint64 _durationMs;
  qint64 _positionMs;
  QLineEdit* _start;
  QLineEdit* _end;
  QLabel* _startError;
  QLabel* _endError;
  QPushButton* _useStart;
  QPushButton* _useEnd;
  QPushButton* _clear;
  QPushButton* _apply;
  QPushButton* _cancel;
};

// Shows the sheet in a dialog over `context` and awaits its answer.
QCoro::Task<std::optional<LoopRange>> showLoopRangeSheet(QWidget* context, qint64 durationMs, qint64 startMs,
                                                         qint64 endMs, qint64 positionMs);

}  // namespace vantelo
