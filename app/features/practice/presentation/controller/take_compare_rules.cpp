/*
 * Computes where a follower video stands and how fast it runs for a reference position, picks the
 * take the ghost shows, and decides what one tick does to the ghost. The functions keep no state:
 * callers pass in offsets, player readings and clock values, and carry out the returned decision
 * themselves. Manual offsets set here go through clampCompareOffset first, with or without a take.
 */
#include "features/practice/presentation/controller/take_compare_rules.h"

#include <cmath>

#include "features/practice/presentation/controller/compare_rules.h"

namespace vantelo {

PracticeTake withManualOffset(const PracticeTake& take, double offsetSec) {
  return take.copyWith({.manualOffsetSec = clampCompareOffset(offsetSec)});
}

qint64 followerPositionMs(const std::optional<PracticeTake>& take, double offsetSec, qint64 referenceMs) {
  if (!take) return comparisonPositionMs(referenceMs, clampCompareOffset(offsetSec));
  return withManualOffset(*take, offsetSec).mappedPosition(referenceMs);
}

double followerSpeed(double primarySpeed, const std::optional<PracticeTake>& take) {
  return comparisonSpeed(primarySpeed, take ? std::optional<double>(take->referenceSpeed()) : std::nullopt);
}

bool isEphemeralGhostTake(const PracticeTake& take) {
  return take.id().startsWith(QLatin1String(kEphemeralGhostPrefix));
}

std::optional<PracticeTake> resolveGhostTake(const std::optional<QString>& lastFollowPath,
                                             const std::optional<DancePack>& pack, const QList<PracticeTake>& takes,
                                             double ghostOffsetSec, const DateTime& now) {
  QString path = lastFollowPath.value_or(QString());
  // A lastFollowPath that is present but empty does not fall back to the pack, so it yields no
  // ghost.
  if (!lastFollowPath && pack) path = pack->lastFollowRecordingPath.value_or(QString());
  if (path.isEmpty()) return std::nullopt;
  for (const PracticeTake& take : takes) {
    if (take.videoPath() == path) return take;
  }
  // Nothing is sorted here, so the caller must pass the takes newest first.
  if (!takes.isEmpty()) return takes.first();  // the newest
  if (!pack) return std::nullopt;
  return PracticeTake(PracticeTakeFields{
      .id = QLatin1String(kEphemeralGhostPrefix) + PracticeTake::sanitizeIdPart(pack->id),
      .packId = pack->id,
      .videoPath = path,
      .referencePath = pack->videoPath,
      .createdAt = now,
      .referenceStartMs = 0,
      .referenceEndMs = 0,
      .referenceSpeed = 1.0,
      .referenceMirrored = pack->mirrorDefault,
      .selfieMirrored = true,
      .alignmentKnown = false,
      .manualOffsetSec = clampCompareOffset(ghostOffsetSec),
  });
}

GhostSyncDecision ghostSyncDecision(const GhostSyncInput& in) {
  GhostSyncDecision out;
  if (in.primaryPlaying && !in.ghostPlaying) out.playGhost = true;
  if (!in.primaryPlaying && in.ghostPlaying) out.pauseGhost = true;
  // While a correction runs, play and pause still follow the primary, but the range and drift
  // checks are skipped.
  if (in.correcting) return out;
  if (in.targetMs < 0 || in.targetMs > in.ghostDurationMs) {
    // It waits paused until the reference reaches its media.
    out.playGhost = false;
    // Overwrites the flag set above, so a ghost that is already paused gets no second pause.
    out.pauseGhost = in.ghostPlaying;
    return out;
  }
  const qint64 drift = std::llabs(in.ghostPositionMs - in.targetMs);
  const qint64 spacing = in.primaryPlaying ? kGhostSpacingPlayingMs : kGhostSpacingPausedMs;
  // The comparison is strict: while playing, with the last correction at 1000, 1400 is still too
  // early and 1401 is allowed. Without an earlier correction there is no wait.
  const bool allowed = !in.lastCorrectionAtMs || in.nowMs - *in.lastCorrectionAtMs > spacing;
  out.correct = drift > kCompareDriftLimitMs && allowed;
  return out;
}

}  // namespace vantelo
