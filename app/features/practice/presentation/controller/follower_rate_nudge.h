#pragma once

// The fine half of a follower's soft synchronisation (the second video of a comparison, a take on
// the right, the ghost): a follower that plays in step may still lose or gain time slowly (a
// video without sound runs on its own clock, and every late frame on a busy machine is time it
// never makes up), and the seek correction waits until the drift passes 120 ms. Between the two
// the follower's rate is nudged by a few per mille until the drift is gone again.
//
// Both players report the place of the frame they show, so the drift seen at one moment jumps by
// up to a frame either way, and the primary's ticks come at the same moments of its frames every
// time: measured only on those ticks the drift would be off by a share of a frame that changes
// as the two players' frames slide against each other. So the drift is observed at every frame
// of either player and smoothed over the time each value was on screen (about half a second);
// a smoothed drift beyond 2 ms is nudged away, and a nudge ends only once the drift reached zero
// (within half a ms) or passed it. A follower that loses time steadily (its own clock a little slow) drifts back from
// there to the edge of the band, so the drift on screen saws between the band's edge and zero; a
// nudge that ended short of zero, or a wide band, would leave that saw a few ms off on average.
// Near zero the proportional rate is smaller than such a clock difference, so a running nudge
// pushes by at least 0.4 % until it gets there.
// A small value type with plain rules; the compare and ghost parts hold one each.

#include <QtGlobal>
#include <optional>

namespace vantelo {

inline constexpr double kNudgeStartMs = 2.0;
// The smoothed drift comes to zero only from one side, ever more slowly: within this it is there.
inline constexpr double kNudgeStopMs = 0.5;
// The drift is taken away over about this time (wall clock) ...
inline constexpr double kNudgeHorizonMs = 1500.0;
// ... by at most this share of the follower's rate.
inline constexpr double kNudgeMaxShare = 0.03;
// A running nudge pushes by at least this share until the drift is gone.
inline constexpr double kNudgeFloorShare = 0.004;
// A rate change is a round trip to the player: at most one per this time, and none smaller than
// a thousandth of the rate.
inline constexpr qint64 kNudgeSpacingMs = 300;
inline constexpr double kNudgeLeastShare = 0.001;
// The smoothing's time constant; no nudge before the drift was observed this long.
inline constexpr double kDriftSmoothingMs = 400.0;

// Which way a follower is nudged now.
enum class Nudge { none, faster, slower };

// The rate a smoothed drift (follower minus the mapping's place, follower ms) asks for: the rate
// that takes it away over 1.5 s, within 3 % of the base rate, when it lies beyond 2 ms, or while
// a nudge runs until it is within 0.5 ms of zero or past it (and then at least 0.4 % off the base
// rate); else the base rate.
double nudgeRateFor(double smoothedDriftMs, double baseRate, Nudge running);

class FollowerRateNudge {
 public:
  // Either player showed a new frame while both play in step: the drift on screen from now on.
  void observe(qint64 driftMs, qint64 nowMs);
  // A primary tick while both play in step and no seek correction is in flight: the rate to give
  // the follower now, if any (the base rate again once the drift is gone).
  std::optional<double> decide(double baseRate, double currentRate, qint64 nowMs);
  // The followers stopped, were positioned or corrected: the drift is observed afresh. A rate
  // still nudged goes back to the base rate at the next tick in step.
  void reset();

  // The smoothed drift up to the last observation; none before the first.
  std::optional<double> smoothedDriftMs() const { return _smoothed; }

 private:
  std::optional<double> _smoothed;
  qint64 _shown = 0;                 // the drift on screen since the last observation
  qint64 _shownAt = 0;               // that observation's time
  qint64 _since = 0;                 // the first observation after a reset
  std::optional<qint64> _changedAt;  // the last rate change asked for
};

}  // namespace vantelo
