#include "features/practice/presentation/controller/follower_rate_nudge.h"

#include <algorithm>
#include <cmath>

namespace vantelo {

double nudgeRateFor(double smoothedDriftMs, double baseRate, Nudge running) {
  // A faster follower makes up a lag (a negative drift), a slower one a lead.
  const bool beyond = running == Nudge::faster   ? smoothedDriftMs < -kNudgeStopMs
                      : running == Nudge::slower ? smoothedDriftMs > kNudgeStopMs
                                                 : std::abs(smoothedDriftMs) > kNudgeStartMs;
  if (!beyond || !(baseRate > 0)) return baseRate;
  // A follower ahead (positive drift) plays slower, one behind faster: in the horizon it covers
  // the drift besides its own way.
  double share = std::clamp(-smoothedDriftMs / (kNudgeHorizonMs * baseRate), -kNudgeMaxShare, kNudgeMaxShare);
  // Short of zero the push stays large enough to outrun a slow clock.
  if (std::abs(share) < kNudgeFloorShare) share = smoothedDriftMs < 0 ? kNudgeFloorShare : -kNudgeFloorShare;
  return baseRate * (1.0 + share);
}

void FollowerRateNudge::observe(qint64 driftMs, qint64 nowMs) {
  if (!_smoothed) {
    _smoothed = double(driftMs);
    _since = nowMs;
  } else {
    // The value shown since the last observation, weighted by how long it was shown.
    const double shownFor = double(std::max<qint64>(0, nowMs - _shownAt));
    _smoothed = *_smoothed + (double(_shown) - *_smoothed) * (1.0 - std::exp(-shownFor / kDriftSmoothingMs));
  }
  _shown = driftMs;
  _shownAt = nowMs;
}

std::optional<double> FollowerRateNudge::decide(double baseRate, double currentRate, qint64 nowMs) {
  if (_changedAt && nowMs - *_changedAt < kNudgeSpacingMs) return std::nullopt;
  const double least = kNudgeLeastShare * baseRate;
  const Nudge running = currentRate > baseRate + least / 2   ? Nudge::faster
                        : currentRate < baseRate - least / 2 ? Nudge::slower
                                                             : Nudge::none;
  // Too short a history to tell a drift from the frames' own jitter: only a nudge left over from
  // before goes back.
  const bool known = _smoothed && nowMs - _since >= qint64(kDriftSmoothingMs);
  const double wanted = known ? nudgeRateFor(*_smoothed, baseRate, running) : baseRate;
  const bool change = wanted == baseRate ? std::abs(currentRate - baseRate) > 1e-9
                                         : std::abs(wanted - currentRate) >= least;
  if (!change) return std::nullopt;
  _changedAt = nowMs;
  return wanted;
}

void FollowerRateNudge::reset() { _smoothed.reset(); }

}  // namespace vantelo
