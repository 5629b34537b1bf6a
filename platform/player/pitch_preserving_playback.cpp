/*
 * Holds one process-wide atomic flag: false at start, set by the install call, readable from any
 * thread.
 */
#include "pitch_preserving_playback.h"

#include <atomic>
#include <mutex>

namespace vantelo {

namespace {
std::once_flag installOnce;
std::atomic<bool> installed{false};
}  // namespace

void installPitchPreservingPlayback() {
  std::call_once(installOnce, [] { installed.store(true); });
}

bool pitchPreservingPlaybackInstalled() { return installed.load(); }

}  // namespace vantelo
