#pragma once

// The rules of showing one of the dancer's takes against the reference, as plain functions:
// where a take (or a second video without one) stands for a reference position, at which rate
// it plays, which take the ghost overlay shows, and what the ghost's soft synchronisation does
// on one primary tick. The compare part applies them; tests check them without any player.

#include <QList>
#include <QString>
#include <QtGlobal>
#include <optional>

#include "core/time/local_date_time.h"
#include "features/media_library/domain/entities/dance_pack.h"
#include "features/recording/domain/practice_take.h"

namespace vantelo {

// A follower's position (ms) for a reference position. With a take: the take's own mapping
// (through its recording alignment when it has one, else from where it began against the
// reference and the rate it was recorded at) with its manual offset replaced by `offsetSec`.
// Without: the reference moved by the offset. Negative results lie before the take's start.
qint64 followerPositionMs(const std::optional<PracticeTake>& take, double offsetSec, qint64 referenceMs);

// The follower's rate: the primary's divided by the rate the take was recorded at (1 without).
double followerSpeed(double primarySpeed, const std::optional<PracticeTake>& take);

// The take with a new manual offset (kept within the slider's range).
PracticeTake withManualOffset(const PracticeTake& take, double offsetSec);

// Temporary ghost takes (a last follow recording without a stored take) have ids with this
// prefix and are never written.
inline constexpr char kEphemeralGhostPrefix[] = "ghost_ephemeral_";
bool isEphemeralGhostTake(const PracticeTake& take);

// The take the ghost overlay shows: the take of the last follow recording (`lastFollowPath`,
// else the pack's lastFollowRecordingPath), else the newest take, else (with a pack) a temporary
// take of that recording mapped 1:1. None without a last recording path.
std::optional<PracticeTake> resolveGhostTake(const std::optional<QString>& lastFollowPath,
                                             const std::optional<DancePack>& pack, const QList<PracticeTake>& takes,
                                             double ghostOffsetSec, const DateTime& now);

// One primary tick of the ghost's soft synchronisation.
struct GhostSyncInput {
  qint64 targetMs = 0;
  qint64 ghostPositionMs = 0;
  qint64 ghostDurationMs = 0;
  bool primaryPlaying = false;
  bool ghostPlaying = false;
  bool correcting = false;
  std::optional<qint64> lastCorrectionAtMs;  // steady clock
  qint64 nowMs = 0;
};
struct GhostSyncDecision {
  bool pauseGhost = false;
  bool playGhost = false;
  bool correct = false;
  bool operator==(const GhostSyncDecision&) const = default;
};
// Least time between two corrections while the reference plays, and while it is paused.
inline constexpr qint64 kGhostSpacingPlayingMs = 400;
inline constexpr qint64 kGhostSpacingPausedMs = 120;
// The ghost plays and pauses with the primary; outside its media it is paused; a drift beyond
// 120 ms is corrected also while paused (moving the paused reference moves the ghost).
GhostSyncDecision ghostSyncDecision(const GhostSyncInput& in);

}  // namespace vantelo
