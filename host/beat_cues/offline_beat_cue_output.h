#pragma once

// A device clock without a device: frames advance only when the caller renders them, so the
// mixer's timing can be checked sample by sample.

#include "beat_cues/beat_cue_output.h"

#include <vector>

namespace vantelo::host {

class OfflineBeatCueOutput : public BeatCueOutput {
 public:
  void open(std::shared_ptr<const BeatCueMixer> mixer) override;
  bool ensureRunning() override { return _mixer != nullptr && !_failStart; }
  bool running() const override { return _mixer != nullptr && !_failStart; }
  double nowFrame() const override { return static_cast<double>(_rendered); }
  qint64 earliestFrame() const override { return _rendered; }

  // Renders the next `count` frames and advances the clock.
  std::vector<float> render(int count);
  qint64 rendered() const { return _rendered; }
  // Makes the next open fail (a missing device), or the stream stop running.
  void setFailOpen(bool fail) { _failOpen = fail; }
  void setFailStart(bool fail) { _failStart = fail; }

 private:
  std::shared_ptr<const BeatCueMixer> _mixer;
  qint64 _rendered = 0;
  bool _failOpen = false;
  bool _failStart = false;
};

}  // namespace vantelo::host
