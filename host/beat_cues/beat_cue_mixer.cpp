/*
 * Keeps each voice as ready-scaled floats and adds the overlapping ones into a block on request.
 * The atomic start frame is the only thing changed while the stream runs: start and stop store it,
 * render reads it.
 */
#include "beat_cues/beat_cue_mixer.h"

#include <algorithm>

namespace vantelo::host {

int BeatCueMixer::addVoice(const std::vector<qint16>& samples, float volume) {
  auto voice = std::make_unique<Voice>();
  voice->samples.reserve(samples.size());
  for (qint16 s : samples) voice->samples.push_back(volume * static_cast<float>(s) / 32768.0f);
  _voices.push_back(std::move(voice));
  return static_cast<int>(_voices.size()) - 1;
}

void BeatCueMixer::start(int voice, qint64 frame) { _voices[voice]->start.store(frame, std::memory_order_release); }

void BeatCueMixer::stop(int voice) { _voices[voice]->start.store(kIdle, std::memory_order_release); }

bool BeatCueMixer::playing(int voice, qint64 frame) const {
  // Also true before the start frame is reached, so a waiting click counts as playing.
  const qint64 start = startFrame(voice);
  return start != kIdle && frame < start + length(voice);
}

void BeatCueMixer::render(float* out, qint64 firstFrame, int count) const {
  std::fill(out, out + count, 0.0f);
  for (const auto& voice : _voices) {
    const qint64 start = voice->start.load(std::memory_order_acquire);
    if (start == kIdle) continue;
    const auto length = static_cast<qint64>(voice->samples.size());
    // A voice starting at 300 in the block 256 to 511 writes its samples 0 to 211 into out[44] to
    // out[255].
    const qint64 from = std::max<qint64>(start, firstFrame);
    const qint64 to = std::min<qint64>(start + length, firstFrame + count);
    for (qint64 f = from; f < to; ++f) out[f - firstFrame] += voice->samples[f - start];
  }
}

}  // namespace vantelo::host
