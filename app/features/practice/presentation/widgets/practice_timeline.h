#pragma once

// The timeline block of the practice bar: the position, a slider over the whole video with thin
// A and B markers, the duration, and — while a loop range is active — the loop scrubber that
// spans only A..B. Both sliders report their drags as scrub intents in milliseconds. Under the
// slider, once it is made, the video's sound with each eight-count's "1" marked.

#include <QSlider>
#include <QWidget>
#include <optional>

class QLabel;

namespace vantelo {

class PracticeIntents;
class TimelineWaveform;
struct PracticeState;

// A slider that jumps to the pressed point and reports its drag as begin / move / end, with a
// fraction 0..1. Marker fractions are drawn as thin vertical lines.
class ScrubSlider : public QSlider {
  Q_OBJECT

 public:
  static constexpr int kSteps = 100000;
  explicit ScrubSlider(QWidget* parent = nullptr);

  double fraction() const { return double(value()) / kSteps; }
  void setFraction(double fraction);
  void setMarkers(QList<double> fractions);
  bool dragging() const { return _dragging; }

 Q_SIGNALS:
  void dragStarted();
  void dragMoved(double fraction);
  void dragEnded(double fraction);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  double fractionAt(double x) const;

  QList<double> _markers;
  bool _dragging = false;
};

class PracticeTimeline : public QWidget {
  Q_OBJECT

 public:
  PracticeTimeline(PracticeIntents* intents, bool compact, QWidget* parent = nullptr);

  // Takes the workspace's position, marks and loop range (the practice bar's repaint).
  void refresh(const PracticeState& state);

  ScrubSlider* timeline() const { return _timeline; }
  ScrubSlider* loopScrubber() const { return _loop; }
  QWidget* loopRow() const { return _loopRow; }
  TimelineWaveform* waveform() const { return _waveform; }

 private:
  // The drag fractions in milliseconds, from the state last drawn.
  qint64 timelineMs(double fraction) const;
  qint64 loopMs(double fraction) const;

  qint64 _durationMs = 0;
  bool _compact = false;
  std::optional<std::pair<qint64, qint64>> _range;
  QLabel* _position;
  ScrubSlider* _timeline;
  QLabel* _duration;
  TimelineWaveform* _waveform;
  QWidget* _loopRow;
  QLabel* _loopLabel;
  QLabel* _loopA;
  ScrubSlider* _loop;
  QLabel* _loopB;
};

}  // namespace vantelo
