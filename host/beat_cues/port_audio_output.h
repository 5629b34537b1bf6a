#pragma once

// The real device clock: one PortAudio output stream (mono, 32-bit float, 44 100 Hz) on the
// default output device, whose callback renders the mixer. The stream stays open and running
// once opened: an idle sound server can stall the first audio by seconds.

#include "beat_cues/beat_cue_output.h"

#include <atomic>

namespace vantelo::host {

class PortAudioOutput : public BeatCueOutput {
 public:
  PortAudioOutput();
  ~PortAudioOutput() override;
  PortAudioOutput(const PortAudioOutput&) = delete;
  PortAudioOutput& operator=(const PortAudioOutput&) = delete;

  void open(std::shared_ptr<const BeatCueMixer> mixer) override;
  bool ensureRunning() override;
  bool running() const override;
  double nowFrame() const override;
  qint64 earliestFrame() const override { return _written.load(std::memory_order_acquire); }
  // The latency the stream reports between rendering and hearing, seconds.
  double outputLatency() const { return _latency; }

  // Silences the ALSA library's messages (a machine without a sound card prints dozens).
  static void quietAlsa();

  // Audio thread: renders the next block; `dacLead` is how long until its first frame is heard.
  void renderBlock(float* out, unsigned long frames, double dacLead);

 private:
  void* _stream = nullptr;
  std::shared_ptr<const BeatCueMixer> _mixer;
  double _latency = 0;
  std::atomic<qint64> _written{0};
  // The mapping of stream frames to the steady clock, published by the callback with a
  // sequence lock: frame `_blockFrame` is heard at steady time `_blockSteady` (seconds).
  std::atomic<quint32> _seq{0};
  std::atomic<qint64> _blockFrame{0};
  std::atomic<double> _blockSteady{0};
  bool _haveMapping = false;  // audio thread only
};

}  // namespace vantelo::host
