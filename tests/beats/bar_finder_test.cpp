// Where the bars begin, from the evidence at each beat, and which beat becomes count "1".
#include "infrastructure/analysis/bar_finder.h"
#include "infrastructure/analysis/local_bpm_analyzer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace vantelo {
namespace {

// Evidence over `beats` beats, each curve a function of the beat's index.
BeatEvidence evidence(int beats, const std::function<double(int)>& harmony, const std::function<double(int)>& low,
                      const std::function<double(int)>& attack) {
  BeatEvidence e;
  for (int k = 0; k < beats; ++k) {
    e.harmonicChange.push_back(harmony(k));
    e.lowAttack.push_back(low(k));
    e.attack.push_back(attack(k));
  }
  return e;
}

struct PhaseCase {
  const char* name;
  BeatEvidence evidence;
  int phase;
  int eightPhase;
  double minConfidence, maxConfidence;
};

std::vector<PhaseCase> phaseCases() {
  const auto flat = [](int) { return 1.0; };
  const auto on = [](int every, int at, double hit, double rest) {
    return [=](int k) { return k % every == at ? hit : rest; };
  };
  std::vector<PhaseCase> cases;
  for (int p = 0; p < 4; ++p) {
    // Chords change on the bar; the snare on 2 and 4 is louder than the kick on 1 and 3, which
    // a loudest-beat rule takes for the "1".
    cases.push_back({"chords_and_backbeat",
                     evidence(48, on(4, p, 0.6, 0.05), on(2, p % 2, 3.0, 0.5), on(2, (p + 1) % 2, 4.0, 2.0)), p, -1,
                     0.6, 1.0});
    // The harmony alone, with drums that are the same on every beat.
    cases.push_back({"chords_only", evidence(48, on(4, p, 0.5, 0.1), flat, flat), p, -1, 0.5, 1.0});
    // A crash every four bars on the "1", over a loop with nothing else to tell the bars by: the
    // eight-count starts with the crash's bar too.
    cases.push_back({"crash_every_four_bars",
                     evidence(64, flat, on(2, p % 2, 2.0, 1.0), [p](int k) { return k % 16 == p ? 6.0 : 1.0; }), p, p,
                     0.2, 1.0});
    // Chords that last two bars: the eight-count starts where they change.
    cases.push_back(
        {"two_bar_chords", evidence(48, on(8, p + 4, 0.6, 0.05), on(2, p % 2, 2.0, 1.0), flat), p, p + 4, 0.5, 1.0});
  }
  // Kick on 1 and 3, snare on 2 and 4 and nothing else: the "1" and the "3" look the same.
  cases.push_back({"drums_alone", evidence(48, flat, on(2, 0, 2.0, 1.0), on(2, 1, 3.0, 2.0)), -2, -1, 0.0, 0.05});
  // Three bars are too few to tell.
  cases.push_back({"too_short", evidence(11, on(4, 1, 0.6, 0.05), flat, flat), -1, -1, 0.0, 0.0});
  return cases;
}

class BarPhaseFinding : public ::testing::TestWithParam<PhaseCase> {};

TEST_P(BarPhaseFinding, PhaseEightCountAndConfidence) {
  const PhaseCase& c = GetParam();
  const BarPhase bar = findBarPhase(c.evidence);
  if (c.phase == -2) {
    EXPECT_EQ(bar.phase % 2, 0) << "on a kick";
  } else {
    EXPECT_EQ(bar.phase, c.phase);
  }
  EXPECT_EQ(bar.eightPhase, c.eightPhase);
  EXPECT_GE(bar.confidence, c.minConfidence);
  EXPECT_LE(bar.confidence, c.maxConfidence);
}

INSTANTIATE_TEST_SUITE_P(Cases, BarPhaseFinding, ::testing::ValuesIn(phaseCases()), [](const auto& info) {
  return std::string(info.param.name) + "_" + std::to_string(info.index);
});

// One chord up to `change` seconds, another after it; beats every half second, 100 frames a
// second.
std::vector<double> harmonyAroundAChange(double change) {
  std::vector<double> beats;
  for (int k = 0; k < 24; ++k) beats.push_back(0.5 * k);
  std::vector<Chroma> chroma(1200, Chroma{});
  for (int f = 0; f < 1200; ++f) {
    const bool after = f / 100.0 >= change;
    chroma[f][after ? 7 : 0] = 1.0f;   // G or C
    chroma[f][after ? 11 : 4] = 0.8f;  // B or E
    chroma[f][2] = 0.3f;               // a melody note both chords share
  }
  const std::vector<double> none(1200, 0.0);
  return beatEvidence(beats, 100.0, 0.0, chroma, none, none).harmonicChange;
}

// A chord played an eighth early still belongs to the bar after it, and a change on the beat is
// that beat's: the beat before either gets less.
TEST(BeatEvidence, HarmonicChangeBelongsToTheBeatAtOrJustAfterIt) {
  for (const double change : {4.0, 3.75}) {
    const std::vector<double> h = harmonyAroundAChange(change);
    const auto top = std::max_element(h.begin(), h.end()) - h.begin();
    EXPECT_EQ(top, 8) << "change at " << change << " s";
    EXPECT_LT(h[7], h[8]) << "change at " << change << " s";
    EXPECT_LT(h[9], h[8]) << "change at " << change << " s";
  }
}

TEST(BeatEvidence, SamplesTheDrumCurvesAtEachBeat) {
  const std::vector<double> beats = {0.5, 1.0, 1.5};
  std::vector<double> low(200, 0.0), loud(200, 0.0);
  low[52] = 3.0;  // a frame off the first beat (50 frames, no latency)
  loud[100] = 7.0;
  loud[160] = 9.0;  // far from every beat
  const BeatEvidence e = beatEvidence(beats, 100.0, 0.0, {}, low, loud);
  EXPECT_EQ(e.lowAttack, (std::vector<double>{3.0, 0.0, 0.0}));
  EXPECT_EQ(e.attack, (std::vector<double>{0.0, 7.0, 0.0}));
  EXPECT_EQ(e.harmonicChange, (std::vector<double>{0.0, 0.0, 0.0}));
}

// ---- Which beat becomes count "1" ---------------------------------------------------------------

std::vector<double> beatsEvery(double first, double period, int count) {
  std::vector<double> beats;
  for (int k = 0; k < count; ++k) beats.push_back(first + k * period);
  return beats;
}

TEST(CountOneIndex, FirstAudibleBarStartAfterTheFirstThirdOfASecond) {
  const std::vector<double> beats = beatsEvery(0.1, 0.5, 40);
  std::vector<double> attack(40, 1.0);
  BarPhase bar;
  bar.phase = 0;
  bar.confidence = 0.9;
  // Beat 0 lies before 0.35 s: the next bar start, beat 4.
  EXPECT_EQ(LocalBpmAnalyzer::_countOneIndex(beats, attack, bar), 4);
  // A silent intro up to beat 9: the first bar start where the music is.
  for (int k = 0; k < 10; ++k) attack[k] = 0.01;
  EXPECT_EQ(LocalBpmAnalyzer::_countOneIndex(beats, attack, bar), 12);
  // The two-bar phrase starts on the second bar of each pair.
  bar.eightPhase = 4;
  EXPECT_EQ(LocalBpmAnalyzer::_countOneIndex(beats, attack, bar), 12);
  bar.eightPhase = 0;
  EXPECT_EQ(LocalBpmAnalyzer::_countOneIndex(beats, attack, bar), 16);
}

TEST(CountOneIndex, WithoutBarsTheStrongestEarlyBeat) {
  const std::vector<double> beats = beatsEvery(0.2, 0.5, 10);
  std::vector<double> attack(10, 1.0);
  attack[0] = 5.0;  // before 0.35 s
  attack[6] = 3.0;
  BarPhase bar;  // phase −1: the bars could not be told
  EXPECT_EQ(LocalBpmAnalyzer::_countOneIndex(beats, attack, bar), 6);
}

}  // namespace
}  // namespace vantelo
