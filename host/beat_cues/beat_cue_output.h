#pragma once

// The device clock of the beat cues: one output stream that renders the mixer, kept open and
// running from the first activation on. Frames count from the stream's first frame.

#include "beat_cues/beat_cue_mixer.h"

#include <memory>
#include <stdexcept>

namespace vantelo::host {

// The engine's errors: a bad argument, or no usable output.
class BeatCueError : public std::runtime_error {
 public:
  enum class Kind { invalidArgument, outputUnavailable };
  BeatCueError(Kind kind, const std::string& what) : std::runtime_error(what), _kind(kind) {}
  Kind kind() const { return _kind; }

 private:
  Kind _kind;
};

class BeatCueOutput {
 public:
  static constexpr int kSampleRate = 44100;

  virtual ~BeatCueOutput() = default;
  // Opens and starts the stream over `mixer`; throws BeatCueError (outputUnavailable).
  virtual void open(std::shared_ptr<const BeatCueMixer> mixer) = 0;
  // The stream is running (restarted when it stopped); false when it cannot run.
  virtual bool ensureRunning() = 0;
  virtual bool running() const = 0;
  // The frame that is being heard now (device clock), and the first frame not yet rendered:
  // a voice must start at or after it to be heard from its first sample.
  virtual double nowFrame() const = 0;
  virtual qint64 earliestFrame() const = 0;
};

}  // namespace vantelo::host
