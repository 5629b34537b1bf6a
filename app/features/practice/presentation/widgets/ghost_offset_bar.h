#pragma once

// The ghost's offset bar in "节拍与进阶" while the ghost is on: "叠影偏移", a slider from −2 to
// 2 s in steps of 0.1 s and the offset as text. It draws PracticeGhostState and reports the
// chosen offset; the reference keeps playing.

#include <QWidget>

class QLabel;
class QSlider;

namespace vantelo {

class PracticeIntents;
struct PracticeGhostState;

class GhostOffsetBar : public QWidget {
  Q_OBJECT

 public:
  GhostOffsetBar(PracticeIntents* intents, const PracticeGhostState& state, QWidget* parent = nullptr);

  void refresh(const PracticeGhostState& state);

  QSlider* slider() const { return _slider; }
  QLabel* valueText() const { return _value; }

 private:
  QSlider* _slider;
  QLabel* _value;
};

}  // namespace vantelo
