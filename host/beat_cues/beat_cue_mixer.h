#pragma once

// A sample-accurate mixer of prepared voices. Each voice is one click sound that starts at an
// exact frame of the output stream; the audio callback renders blocks of frames, adding every
// voice that overlaps the block. Voices are added before the stream starts; afterwards the UI
// thread only starts and stops them, through one atomic start frame per voice, so the audio
// thread never waits for a lock.

#include <QtGlobal>
#include <atomic>
#include <limits>
#include <memory>
#include <vector>

namespace vantelo::host {

class BeatCueMixer {
 public:
  static constexpr qint64 kIdle = std::numeric_limits<qint64>::min();

  // Adds a voice playing `samples` (16-bit) at `volume`; returns its number. Setup only.
  int addVoice(const std::vector<qint16>& samples, float volume);
  int voiceCount() const { return static_cast<int>(_voices.size()); }
  qint64 length(int voice) const { return static_cast<qint64>(_voices[voice]->samples.size()); }

  // Plays the voice from its first sample at stream frame `frame` (replacing an earlier start).
  void start(int voice, qint64 frame);
  void stop(int voice);
  // Started, and frame lies before its end.
  bool playing(int voice, qint64 frame) const;
  qint64 startFrame(int voice) const { return _voices[voice]->start.load(std::memory_order_acquire); }

  // Writes frames firstFrame … firstFrame + count − 1 of the mix into out (overwriting it).
  // A voice whose start lies before the block plays from the matching sample.
  void render(float* out, qint64 firstFrame, int count) const;

 private:
  struct Voice {
    std::vector<float> samples;
    std::atomic<qint64> start{kIdle};
  };
  std::vector<std::unique_ptr<Voice>> _voices;
};

}  // namespace vantelo::host
