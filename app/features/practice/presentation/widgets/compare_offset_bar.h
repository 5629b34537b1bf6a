#pragma once

// The compare offset bar over the practice bar in comparison mode: what the right side shows
// with "选第二路" and "同片", the listen chips "听左" / "听右" / "静音", and the offset slider
// (−2..2 s in steps of 0.1 s). It draws PracticeCompareState and reports intents.

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QSlider;

namespace vantelo {

class PracticeIntents;
struct PracticeCompareState;

class CompareOffsetBar : public QWidget {
  Q_OBJECT

 public:
  CompareOffsetBar(PracticeIntents* intents, const PracticeCompareState& state, QWidget* parent = nullptr);

  void refresh(const PracticeCompareState& state);

  QPushButton* pickButton() const { return _pick; }
  QPushButton* clearButton() const { return _clear; }
  QPushButton* listenChip(const QString& listen) const;
  QSlider* offsetSlider() const { return _slider; }
  QLabel* offsetText() const { return _value; }
  QLabel* sideText() const { return _side; }
  // "录像镜面 ON" / "录像镜面 OFF", shown while one of the dancer's takes is on the right.
  QPushButton* takeMirrorButton() const { return _takeMirror; }

 private:
  PracticeIntents* _intents;
  QLabel* _side;
  QPushButton* _pick;
  QPushButton* _clear;
  QList<QPair<QString, QPushButton*>> _chips;
  QPushButton* _takeMirror;
  QSlider* _slider;
  QLabel* _value;
};

// The offset as the bar writes it: "+" for values ≥ 0, two decimals, "s".
QString formatCompareOffset(double seconds);

}  // namespace vantelo
