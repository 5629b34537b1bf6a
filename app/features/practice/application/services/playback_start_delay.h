#pragma once

// How long after its start beat the player's sound of the first frame reaches the speaker (the
// player's command, its audio output starting up): the count-in's clicks sound that much later,
// so that "8" lies one beat before the music.
//
// Every counted-in start is timed, and the delay differs by a few milliseconds from start to
// start: the estimate is a running mean of the timings so far. One estimate serves the whole run of
// the program (the bootstrap owns it and every practice screen borrows it), so that a screen's
// first counted-in start uses what earlier screens measured; before any start was timed it is a
// typical delay.

#include <chrono>

namespace vantelo {

class PlaybackStartDelay {
 public:
  // Before any timing: the delay of the first counted-in starts on a desktop sound server
  // (4.5 … 5.6 ms measured end to end, see bench/clicks/README.md).
  static constexpr std::chrono::microseconds kFirstEstimate{5'000};

  std::chrono::microseconds estimate() const { return _estimate; }
  bool timed() const { return _timed; }
  // One timed start: the first replaces the first estimate, later ones are averaged in (each
  // new timing counts for half, so the estimate follows a change of sound device).
  void addTiming(std::chrono::microseconds delay);

 private:
  std::chrono::microseconds _estimate = kFirstEstimate;
  bool _timed = false;
};

}  // namespace vantelo
