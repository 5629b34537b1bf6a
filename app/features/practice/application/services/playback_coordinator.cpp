/*
 * Drives up to three players as one group. A stop pauses whichever players are given. A start with
 * followers pauses everyone, takes one position from the primary, seeks the primary to it and each
 * follower to its mapped one, and only then plays them. After each awaited step the caller's
 * continuation check is asked again, since a newer request may have arrived during the wait; a
 * superseded start gives up and pauses whatever it may have started. Commands to several players
 * are all issued before the first is awaited.
 */
#include "features/practice/application/services/playback_coordinator.h"

#include <exception>
#include <vector>

#include "core/ports/media_player_controller.h"

namespace vantelo {

using std::chrono::microseconds;

namespace {

// Waits for tasks that were all issued already (tasks start eagerly), every one of them, then
// fails with the first error in issue order.
QCoro::Task<void> awaitAll(std::vector<QCoro::Task<void>> tasks) {
  std::exception_ptr first;
  // An error is held back until the loop ends: if the second and third tasks both fail, both are
  // still awaited and the second's error is thrown.
  for (auto& task : tasks) {
    try {
      co_await std::move(task);
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
}

QCoro::Task<void> pauseAll(std::vector<MediaPlayerController*> players) {
  std::vector<QCoro::Task<void>> tasks;
  tasks.reserve(players.size());
  for (MediaPlayerController* player : players) tasks.push_back(player->pause());
  co_await awaitAll(std::move(tasks));
}

struct Follower {
  MediaPlayerController* player;
  FollowerPositionMapping mapping;
};

}  // namespace

double followerRate(double speed, std::optional<double> referenceSpeed) {
  // A take recorded at 0.8 runs at 0.4 / 0.8 = 0.5 while the reference plays at 0.4.
  const double reference = referenceSpeed && *referenceSpeed > 0 ? *referenceSpeed : 1.0;
  return speed / reference;
}

QCoro::Task<void> PlaybackCoordinator::setPlaying(MediaPlayerController* ghost, PracticeMode mode, bool playing,
                                                  MediaPlayerController* primary, MediaPlayerController* secondary,
                                                  SetPlayingOptions options) const {
  if (!primary) co_return;
  if (!playing) {
    // Stopping asks neither the mode nor the continuation check, so a secondary player is paused
    // in solo mode too.
    std::vector<MediaPlayerController*> players{primary};
    if (secondary) players.push_back(secondary);
    if (ghost) players.push_back(ghost);
    co_await pauseAll(std::move(players));
    co_return;
  }

  const ContinuationCheck shouldContinue = options.shouldContinue;
  const auto current = [&] { return shouldContinue && shouldContinue(); };
  if (!current()) co_return;

  std::vector<Follower> followers;
  if (mode == PracticeMode::compare && secondary) followers.push_back({secondary, options.comparisonPosition});
  if (ghost) followers.push_back({ghost, options.ghostPosition});

  if (followers.empty()) {
    // With a length of 10 s, a primary paused at 10 s starts from 0; a length of 0 never counts as
    // the end.
    if (mode == PracticeMode::solo) {
      const microseconds paused = co_await primary->capturePausedPosition();
      if (!current()) co_return;
      const microseconds length = primary->duration();
      if (length > microseconds{0} && paused >= length) {
        co_await primary->seek(microseconds{0});
        if (!current()) {
          co_await primary->pause();
          co_return;
        }
      }
    }
    co_await primary->play();
    if (!current()) co_await primary->pause();
    co_return;
  }

  {
    // Everyone must stand still first: a position read from a moving primary would be out of date
    // before the followers are sought.
    std::vector<MediaPlayerController*> everyone{primary};
    for (const Follower& follower : followers) everyone.push_back(follower.player);
    co_await pauseAll(std::move(everyone));
  }
  if (!current()) co_return;
  microseconds position = co_await primary->capturePausedPosition();
  if (!current()) co_return;
  const microseconds length = primary->duration();
  // Standing at the end: start from the beginning.
  if (length > microseconds{0} && position >= length) position = microseconds{0};
  co_await primary->seek(position);
  if (!current()) co_return;

  std::vector<MediaPlayerController*> started;
  {
    std::vector<QCoro::Task<void>> seeks;
    for (const Follower& follower : followers) {
      std::optional<microseconds> target;
      if (follower.mapping) target = follower.mapping(position);
      // With the primary at 4 s and a mapping to 5 s, a follower 4.5 s long is skipped; one
      // exactly 5 s long still takes part.
      const microseconds to = target.value_or(position);
      // A follower whose target lies outside its own video stays paused.
      if (to < microseconds{0} || to > follower.player->duration()) continue;
      seeks.push_back(follower.player->seek(to));
      started.push_back(follower.player);
    }
    co_await awaitAll(std::move(seeks));
  }

  std::vector<MediaPlayerController*> running{primary};
  running.insert(running.end(), started.begin(), started.end());
  // Followers skipped above need no pause here, as they have stayed paused since the first step.
  if (!current()) {
    co_await pauseAll(running);
    co_return;
  }
  {
    std::vector<QCoro::Task<void>> plays;
    // Awaiting each play before issuing the next would start every later player behind the one
    // before it.
    for (MediaPlayerController* player : running) plays.push_back(player->play());
    co_await awaitAll(std::move(plays));
  }
  if (!current()) co_await pauseAll(running);
}

QCoro::Task<void> PlaybackCoordinator::setSpeed(MediaPlayerController* ghost, MediaPlayerController* primary,
                                                MediaPlayerController* secondary, double secondaryRate,
                                                double ghostRate, double primaryRate) const {
  std::vector<QCoro::Task<void>> changes;
  if (primary) changes.push_back(primary->setSpeed(primaryRate));
  if (secondary) changes.push_back(secondary->setSpeed(secondaryRate));
  if (ghost) changes.push_back(ghost->setSpeed(ghostRate));
  co_await awaitAll(std::move(changes));
}

}  // namespace vantelo
