#pragma once

// Which beats to click and when: the planner turns samples of the playback position into small
// batches of upcoming clicks, each with its real-time delay from now, and starts a new revision
// at every discontinuity (seek, loop return, tempo or speed change, stall) so that clicks already
// handed to the host are withdrawn.

#include <QVariantMap>
#include <QtGlobal>
#include <optional>
#include <tuple>
#include <vector>

namespace vantelo {

// One planned click. Beat `index` lies at count1Ms + index × 60 000 / bpm of media time.
struct BeatCueEvent {
  qint64 index = 0;
  double delayMs = 12;  // real-time ms from planning to the click, at least 12

  bool accent() const { return index % 8 == 0; }
  // {"index", "delayMs", "accent"} as sent to the host.
  QVariantMap toMap() const;
  friend bool operator==(const BeatCueEvent&, const BeatCueEvent&) = default;
};

// What the planner hands to the controller.
struct BeatCueBatch {
  qint64 revision = 0;
  std::vector<BeatCueEvent> events;  // at most 8, increasing index
  bool stop = false;                 // only withdraws what was scheduled (no events)
};

// The inputs of one update. Loop bounds are both absent when no loop is active.
struct BeatCueInput {
  std::optional<double> bpm;
  std::optional<double> count1Ms;
  std::optional<qint64> loopStartMs;
  std::optional<qint64> loopEndMs;
  qint64 positionMs = 0;
  double speed = 1.0;
  // When the position was true, on the planner's clock (ms); absent: at the update itself. A
  // sample answered a while ago has moved on since: its clicks are that much nearer.
  std::optional<double> sampledAtMs;
  // Beats before this one are not planned: they were clicked already (the start's beat, by the
  // count-in).
  std::optional<qint64> firstIndex;
};

class BeatCuePlanner {
 public:
  static constexpr double kHorizonMs = 250;
  static constexpr int kMaxEvents = 8;
  static constexpr double kMinDelayMs = 12;
  static constexpr double kLateMs = 60;
  static constexpr double kStallMs = 200;

  // A batch to send, or nothing. `nowMs` is the controller's monotonic clock.
  std::optional<BeatCueBatch> update(const BeatCueInput& input, double nowMs);
  // Withdraws everything: a new revision and a stop batch.
  BeatCueBatch stop();

  qint64 revision() const { return _revision; }
  bool active() const { return _active; }
  qint64 lastIndex() const { return _lastIndex; }

 private:
  using Key = std::tuple<double, double, double, std::optional<qint64>, std::optional<qint64>>;

  qint64 _revision = 0;
  std::optional<qint64> _lastPosition;
  std::optional<double> _lastTime;
  std::optional<double> _anchorTime;
  std::optional<Key> _lastKey;
  bool _active = false;
  qint64 _lastIndex = -1;
};

}  // namespace vantelo
