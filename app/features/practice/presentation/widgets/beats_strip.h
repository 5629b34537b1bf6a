#pragma once

// The beats strip of "节拍与进阶": the tempo label and the buttons of the beat grid (analysis,
// the BPM sheet, a beat file, count "1" here, the eight-count loop), the click-cue chip, its
// hint line and the eight-count strip. It draws the workspace's beats section and reports the
// dancer's taps through its actions.

#include <QFrame>
#include <functional>
#include <optional>
#include <utility>

#include "features/practice/presentation/controller/practice_beats_state.h"
#include "features/practice/presentation/widgets/eight_count_strip.h"
#include "features/practice/presentation/widgets/practice_timeline.h"

class QLabel;
class QPushButton;

namespace vantelo {

struct BeatsStripActions {
  std::function<void()> analyze;
  std::function<void()> editBpm;
  std::function<void()> importBeats;
  std::function<void()> count1Here;
  std::function<void()> eightCountLoop;
  std::function<void()> toggleCues;
  std::function<void(int count, bool half)> countCell;
  std::function<void(int step)> nudge;
  std::function<void()> toggleAnd;
  // The loop scrubber's drag, in milliseconds of the video.
  std::function<void()> scrubStarted;
  std::function<void(qint64 ms)> scrubMoved;
  std::function<void(qint64 ms)> scrubEnded;
  // The ghost overlay's switch.
  std::function<void()> toggleGhost;
};

// The loop range and the shown position, for the strip's loop scrubber.
struct BeatsLoopView {
  std::optional<std::pair<qint64, qint64>> range;  // A, B
  bool eightCount = false;
  qint64 positionMs = 0;
};

class BeatsStrip : public QFrame {
  Q_OBJECT

 public:
  BeatsStrip(const PracticeBeatsState& state, BeatsStripActions actions, QWidget* parent = nullptr);

  // Every beats repaint and every repaint of the controls.
  void refresh(const PracticeBeatsState& state);
  // Every repaint of the controls: the loop scrubber under the strip, shown while a loop range
  // is active.
  void refreshLoop(const BeatsLoopView& loop);
  // The ghost switch: "实验·叠影", or "实验叠影 ON" while the ghost is on.
  void refreshGhost(bool on);

  QLabel* tempoLabel() const { return _tempo; }
  QPushButton* analyzeButton() const { return _analyze; }
  QPushButton* bpmButton() const { return _bpm; }
  QPushButton* importButton() const { return _import; }
  QPushButton* count1Button() const { return _count1; }
  QPushButton* loopButton() const { return _loop; }
  QPushButton* cueChip() const { return _cues; }
  QPushButton* ghostButton() const { return _ghost; }
  EightCountStrip* eightCountStrip() const { return _strip; }
  QWidget* loopRow() const { return _loopRow; }
  ScrubSlider* loopScrubber() const { return _loopSlider; }
  // The loop scrubber's fraction as milliseconds of the range last drawn.
  qint64 loopMs(double fraction) const;

 private:
  void rebuildStrip(const PracticeBeatsState& state);

  BeatsStripActions _actions;
  QLabel* _tempo;
  QPushButton* _analyze;
  QPushButton* _bpm;
  QPushButton* _import;
  QPushButton* _count1;
  QPushButton* _loop;
  QPushButton* _cues;
  QPushButton* _ghost;
  EightCountStrip* _strip = nullptr;
  bool _stripUsable = false;
  QWidget* _loopRow;
  QLabel* _loopLabel;
  QLabel* _loopA;
  ScrubSlider* _loopSlider;
  QLabel* _loopB;
  std::optional<std::pair<qint64, qint64>> _loopRange;
};

}  // namespace vantelo
