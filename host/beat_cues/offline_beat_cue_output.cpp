/*
 * Hands mixed blocks straight to the caller; without a mixer they are silent, yet the frame count
 * still advances. A failed open leaves the mixer unchanged.
 */
#include "beat_cues/offline_beat_cue_output.h"

namespace vantelo::host {

void OfflineBeatCueOutput::open(std::shared_ptr<const BeatCueMixer> mixer) {
  if (_failOpen) throw BeatCueError(BeatCueError::Kind::outputUnavailable, "Device unavailable");
  _mixer = std::move(mixer);
}

std::vector<float> OfflineBeatCueOutput::render(int count) {
  std::vector<float> out(static_cast<std::size_t>(count), 0.0f);
  if (_mixer) _mixer->render(out.data(), _rendered, count);
  _rendered += count;
  return out;
}

}  // namespace vantelo::host
