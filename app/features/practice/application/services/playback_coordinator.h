#pragma once

// Starts, stops and re-rates the players of the practice workspace as one unit: the primary
// (reference) player and up to two followers (the comparison player and the ghost player), each
// follower positioned from one position taken from the primary through its own mapping.
// Holds no state; the practice screen uses one constant instance.

#include <chrono>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

#include "features/practice/domain/entities/practice_session.h"

namespace vantelo {

class MediaPlayerController;

// Turns a primary position into a follower's own position; none means "the same position".
using FollowerPositionMapping =
    std::function<std::optional<std::chrono::microseconds>(std::chrono::microseconds primaryPosition)>;

// Answers whether the request is still the current one.
using ContinuationCheck = std::function<bool()>;

struct SetPlayingOptions {
  FollowerPositionMapping comparisonPosition;
  FollowerPositionMapping ghostPosition;
  // Required when starting; a start without it does nothing.
  ContinuationCheck shouldContinue;
};

class PlaybackCoordinator {
 public:
  // Play (`playing` true) or stop all players of the mode. Fails with the first player error;
  // the players then stay in whatever state they reached.
  QCoro::Task<void> setPlaying(MediaPlayerController* ghost, PracticeMode mode, bool playing,
                               MediaPlayerController* primary, MediaPlayerController* secondary,
                               SetPlayingOptions options = {}) const;

  // Issues every rate change at once and waits for all of them.
  QCoro::Task<void> setSpeed(MediaPlayerController* ghost, MediaPlayerController* primary,
                             MediaPlayerController* secondary, double secondaryRate, double ghostRate,
                             double primaryRate) const;
};

// The rate of a follower playing a take recorded at `referenceSpeed` while the reference plays
// at `speed` (a missing or non-positive reference speed counts as 1).
double followerRate(double speed, std::optional<double> referenceSpeed);

}  // namespace vantelo
