#pragma once

// Reads a recording of the program's sound output (the player's music and the beat-cue clicks
// mixed on one sound device) and tells how far each click lies from the music's drum it belongs
// to.
//
// The two are told apart by their spectra: the generated music's drums are noise bursts above
// 4 kHz (with a kick below 150 Hz), the clicks are short tones of 520 Hz and 820 Hz. The
// recording is filtered into a drum band (high-pass) and a click band (band-pass) with filters run
// forward and then backward over the signal, so that neither band is delayed against the other
// (a one-way filter would delay each band by its own group delay). In each band an onset is the
// first sample that reaches a fixed share of its event's own peak, so a loud and a soft event
// are timed alike.

#include <optional>
#include <vector>

namespace vantelo::test {

// One second-order section (the usual cookbook forms), for a sample rate given at creation.
struct Biquad {
  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;

  static Biquad highpass(double rate, double frequency, double q = 0.7071);
  static Biquad lowpass(double rate, double frequency, double q = 0.7071);
};

// `samples` through every section of `chain`, forward and then backward (no delay at any
// frequency).
std::vector<float> zeroPhaseFiltered(const std::vector<float>& samples, const std::vector<Biquad>& chain);

// The drum band and the click band of a recording at `rate`.
std::vector<float> drumBand(const std::vector<float>& samples, double rate);
std::vector<float> clickBand(const std::vector<float>& samples, double rate);

struct OnsetOptions {
  // An event starts where the band first reaches this share of the loudest level of the
  // recording, and its onset is where it first reaches `onsetShare` of its own peak.
  double detectShare = 0.12;
  double onsetShare = 0.3;
  // After an event, the next one is looked for this much later.
  double refractorySec = 0.15;
  // The peak of an event is looked for within this much after its detection.
  double peakWindowSec = 0.02;
};

// Onset times (seconds from the first sample) of the events in one band.
std::vector<double> onsets(const std::vector<float>& band, double rate, const OnsetOptions& options = {});

// The onsets of the drums and of the clicks in a recording, with the settings both bands need:
// a click's tone rises over its first 2 … 4 ms, so its onset is taken lower on its rise.
std::vector<double> drumOnsets(const std::vector<float>& samples, double rate);
std::vector<double> clickOnsets(const std::vector<float>& samples, double rate);

// The click nearest to each drum: click − drum, seconds; drums without a click within
// `maxDistanceSec` have none.
std::vector<std::optional<double>> clickOffsets(const std::vector<double>& drums, const std::vector<double>& clicks,
                                                double maxDistanceSec);

struct OffsetFigures {
  int drums = 0;
  int matched = 0;
  double medianMs = 0;  // signed: positive when the clicks come after the drums
  double p95AbsMs = 0;  // 95th percentile of |offset|
  double meanMs = 0;
  double maxAbsMs = 0;
};

OffsetFigures offsetFigures(const std::vector<std::optional<double>>& offsets);

// A mono recording stored as 32-bit floats (a raw sound-server capture); empty when unreadable.
std::vector<float> readFloatSamples(const char* path);

}  // namespace vantelo::test
