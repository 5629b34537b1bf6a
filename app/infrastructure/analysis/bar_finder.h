#pragma once

// Where the bars of the music begin: which of the tracked beats is a bar's first beat, the beat
// dancers call "1". A clip recorded in a class starts anywhere inside a bar, and the loudest
// attack is as often the snare or clap on 2 and 4 as the kick on 1, so loudness alone places
// the count on a bar line no more often than chance. What marks a bar in dance music is what
// changes or repeats with it: the chords change on it, the bass and the kick land on it, and
// accents such as a cymbal crash come back on it every two or four bars. Pure computation on
// values (the analyzer's curves); it runs on the analysis worker.

#include <array>
#include <vector>

namespace vantelo {

// Energy per pitch class (C first) of one onset frame.
using Chroma = std::array<float, 12>;

// What the analyzer's curves say about each tracked beat.
struct BeatEvidence {
  std::vector<double> harmonicChange;  // how much the chords after the beat differ from those before
  std::vector<double> lowAttack;       // rise of the band below about 200 Hz (kick, bass) at the beat
  std::vector<double> attack;          // rise of plain magnitudes (any accent) at the beat
};

// The bar's position among the beats.
struct BarPhase {
  int phase = -1;       // the beats k with k % 4 == phase begin bars; −1: too few beats to tell
  int eightPhase = -1;  // 0 … 7 when the two-bar phrase is clear too (k % 8 == eightPhase), else −1
  // 0 (two beats of the bar look alike: a guess between them) … 1 (one beat stands far above)
  double confidence = 0;
};

// Samples the curves (one value per frame at frameRate; a frame's time is
// (index + latencyFrames) / frameRate) at each beat (seconds, increasing).
BeatEvidence beatEvidence(const std::vector<double>& beats, double frameRate, double latencyFrames,
                          const std::vector<Chroma>& chroma, const std::vector<double>& lowNovelty,
                          const std::vector<double>& loudNovelty);

// The bar phase of four-beat bars that the evidence supports best, and how sure it is.
BarPhase findBarPhase(const BeatEvidence& evidence);

}  // namespace vantelo
