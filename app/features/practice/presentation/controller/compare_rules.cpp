/*
 * Decides how a second video follows the reference, from plain values and without touching a
 * player. comparisonPositionMs gives the target that softSyncDecision compares with the second
 * video's place on a primary tick. No state is kept between ticks, so the caller has to pass in
 * the time of the last correction.
 */
#include "features/practice/presentation/controller/compare_rules.h"

#include <algorithm>
#include <cmath>

#include "features/practice/application/services/playback_coordinator.h"

namespace vantelo {

CompareListen compareListenFromName(const QString& name) {
  if (name == QLatin1String("right")) return CompareListen::right;
  if (name == QLatin1String("mute")) return CompareListen::mute;
  return CompareListen::left;
}

QString compareListenName(CompareListen listen) {
  switch (listen) {
    case CompareListen::right:
      return QStringLiteral("right");
    case CompareListen::mute:
      return QStringLiteral("mute");
    case CompareListen::left:
      break;
  }
  return QStringLiteral("left");
}

qint64 comparisonPositionMs(qint64 referenceMs, double offsetSec) {
  return referenceMs + qint64(std::llround(offsetSec * 1000.0));
}

double clampCompareOffset(double seconds) {
  // Infinity also becomes 0, not the nearer limit.
  if (!std::isfinite(seconds)) return 0.0;
  return std::clamp(seconds, -kCompareOffsetLimitSec, kCompareOffsetLimitSec);
}

double comparisonSpeed(double primarySpeed, std::optional<double> referenceSpeed) {
  return followerRate(primarySpeed, referenceSpeed);
}

CompareAudio compareAudioFor(CompareListen listen) {
  // With mute both comparisons hold, so both sides are silent.
  return {.primaryMuted = listen != CompareListen::left, .secondaryMuted = listen != CompareListen::right};
}

SoftSyncDecision softSyncDecision(const SoftSyncInput& in) {
  SoftSyncDecision out;
  // Both ends count as inside: a target of 0 or of exactly the duration goes on to the rules
  // below.
  if (in.targetMs < 0 || in.targetMs > in.secondaryDurationMs) {
    out.pauseSecondary = in.secondaryPlaying;
    return out;
  }
  if (in.primaryPlaying && !in.secondaryPlaying) out.playSecondary = true;
  if (!in.primaryPlaying && in.secondaryPlaying) out.pauseSecondary = true;
  if (!in.primaryPlaying || in.correcting) return out;
  const qint64 drift = std::abs(in.secondaryPositionMs - in.targetMs);
  // The first correction needs no wait; after one at 1000 ms the next may come at 1600 ms.
  const bool allowed = !in.lastCorrectionAtMs || in.nowMs - *in.lastCorrectionAtMs >= kCompareCorrectionSpacingMs;
  out.correct = drift > kCompareDriftLimitMs && allowed;
  return out;
}

}  // namespace vantelo
