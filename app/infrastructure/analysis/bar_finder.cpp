#include "infrastructure/analysis/bar_finder.h"

#include <algorithm>
#include <cmath>

namespace vantelo {

namespace {

// Weights of the bar marks in a phase's score: the chord change is the clearest, since drums
// repeat every beat or two while the harmony moves with the bar; the low band (kick and bass
// note starts) and the accents that come back every two or four bars count half as much.
constexpr double kHarmonyWeight = 1.0;
constexpr double kLowWeight = 0.5;
constexpr double kRepeatWeight = 0.5;
// The snare or clap on 2 and 4: the beat after a bar's first one, and the one after its third,
// carry the loudest attacks of their bar while the "1" and the "3" carry less.
constexpr double kBackbeatWeight = 0.5;
// How much more the two-bar phrase must favour one of its two bars before the count starts on it.
constexpr double kPhraseMargin = 1.25;
// Beats before and after a beat whose chords are compared: a whole bar on each side, so that a
// melody note or a bass line moving inside the bar does not read as a change of harmony.
constexpr int kHarmonySpan = 4;
// The score margin at which the confidence reaches 1 − 1/e.
constexpr double kMarginScale = 0.4;

double peakNear(const std::vector<double>& curve, double frame) {
  if (curve.empty()) return 0;
  const int n = static_cast<int>(curve.size());
  const int k = std::clamp(static_cast<int>(std::lround(frame)), 0, n - 1);
  double peak = 0;
  for (int j = std::max(0, k - 2); j <= std::min(n - 1, k + 2); ++j) peak = std::max(peak, curve[j]);
  return peak;
}

double mean(const std::vector<double>& v) {
  double sum = 0;
  for (double x : v) sum += x;
  return v.empty() ? 0 : sum / static_cast<double>(v.size());
}

// The mean of v over the beats k with k % cycle == position, relative to the mean over all
// beats (1: no different from any other beat).
double relativeMean(const std::vector<double>& v, int position, int cycle, double overall) {
  double sum = 0;
  int count = 0;
  for (std::size_t k = static_cast<std::size_t>(position); k < v.size(); k += static_cast<std::size_t>(cycle)) {
    sum += v[k];
    ++count;
  }
  if (count == 0 || !(overall > 0)) return 1;
  return sum / count / overall;
}

// An accent that comes back once every two or four bars on the same beat of its bar (a crash, a
// fill's last hit) while the same beat of the other bars has none: how far it stands out, for
// each beat of the bar. Accents that every bar has (the snare on 2 and 4) do not count.
std::array<double, 4> repeatingAccent(const std::vector<double>& attack) {
  std::array<double, 4> out{};
  const double overall = mean(attack);
  for (int cycle : {8, 16}) {
    // Without three passes of the cycle a single loud moment would pass for a repeating accent.
    if (static_cast<int>(attack.size()) < 3 * cycle) continue;
    for (int p = 0; p < 4; ++p) {
      double sum = 0, top = 0;
      for (int q = p; q < cycle; q += 4) {
        const double m = relativeMean(attack, q, cycle, overall);
        sum += m;
        top = std::max(top, m);
      }
      out[p] = std::max(out[p], top - sum / (cycle / 4));
    }
  }
  return out;
}

}  // namespace

BeatEvidence beatEvidence(const std::vector<double>& beats, double frameRate, double latencyFrames,
                          const std::vector<Chroma>& chroma, const std::vector<double>& lowNovelty,
                          const std::vector<double>& loudNovelty) {
  BeatEvidence e;
  const int n = static_cast<int>(beats.size());
  e.harmonicChange.assign(n, 0.0);
  e.lowAttack.assign(n, 0.0);
  e.attack.assign(n, 0.0);
  if (n == 0 || !(frameRate > 0)) return e;
  auto frameOf = [&](double t) { return t * frameRate - latencyFrames; };
  for (int k = 0; k < n; ++k) {
    e.lowAttack[k] = peakNear(lowNovelty, frameOf(beats[k]));
    e.attack[k] = peakNear(loudNovelty, frameOf(beats[k]));
  }
  // The pitch classes sounding during each half beat: the sum of its frames.
  const int halves = 2 * n;
  std::vector<Chroma> perHalf(halves, Chroma{});
  const int frames = static_cast<int>(chroma.size());
  for (int k = 0; k < n; ++k) {
    const double end = k + 1 < n ? beats[k + 1] : beats[k] + (n > 1 ? beats[k] - beats[k - 1] : 0.5);
    const double bounds[3] = {beats[k], (beats[k] + end) / 2, end};
    for (int h = 0; h < 2; ++h) {
      const int from = std::clamp(static_cast<int>(std::lround(frameOf(bounds[h]))), 0, frames);
      const int to = std::clamp(static_cast<int>(std::lround(frameOf(bounds[h + 1]))), from, frames);
      for (int f = from; f < to; ++f) {
        for (int c = 0; c < 12; ++c) perHalf[2 * k + h][c] += chroma[f][c];
      }
    }
  }
  // The change of harmony at a half beat: one minus the cosine of the chords of the bar before
  // and of the bar after it.
  const int span = 2 * kHarmonySpan;
  std::vector<double> change(halves, 0.0);
  for (int h = span; h + span <= halves; ++h) {
    Chroma before{}, after{};
    for (int j = 1; j <= span; ++j) {
      for (int c = 0; c < 12; ++c) {
        before[c] += perHalf[h - j][c];
        after[c] += perHalf[h + j - 1][c];
      }
    }
    double dot = 0, nb = 0, na = 0;
    for (int c = 0; c < 12; ++c) {
      dot += static_cast<double>(before[c]) * after[c];
      nb += static_cast<double>(before[c]) * before[c];
      na += static_cast<double>(after[c]) * after[c];
    }
    if (nb > 0 && na > 0) change[h] = std::max(0.0, 1.0 - dot / std::sqrt(nb * na));
  }
  // A chord played an eighth early (an anticipation, common in pop and Latin music) still
  // belongs to the bar that follows: a beat takes the change at it or in the half beat before.
  for (int k = 0; k < n; ++k) e.harmonicChange[k] = std::max(change[2 * k], k > 0 ? change[2 * k - 1] : 0.0);
  return e;
}

BarPhase findBarPhase(const BeatEvidence& evidence) {
  BarPhase result;
  const int n = static_cast<int>(evidence.harmonicChange.size());
  // Fewer than three bars say nothing about where bars begin.
  if (n < 12 || static_cast<int>(evidence.lowAttack.size()) != n || static_cast<int>(evidence.attack.size()) != n) {
    result.phase = -1;
    return result;
  }
  const double harmony = mean(evidence.harmonicChange);
  const double low = mean(evidence.lowAttack);
  const std::array<double, 4> repeat = repeatingAccent(evidence.attack);
  std::array<double, 4> score{};
  const double attack = mean(evidence.attack);
  std::array<double, 4> accent{};
  for (int p = 0; p < 4; ++p) accent[p] = relativeMean(evidence.attack, p, 4, attack);
  for (int p = 0; p < 4; ++p) {
    const double backbeat = (accent[(p + 1) % 4] + accent[(p + 3) % 4] - accent[p] - accent[(p + 2) % 4]) / 2;
    score[p] = kHarmonyWeight * (relativeMean(evidence.harmonicChange, p, 4, harmony) - 1) +
               kLowWeight * (relativeMean(evidence.lowAttack, p, 4, low) - 1) + kRepeatWeight * repeat[p] +
               kBackbeatWeight * backbeat;
  }
  result.phase = static_cast<int>(std::max_element(score.begin(), score.end()) - score.begin());

  // How sure: how far the chosen beat's marks stand above those of the next best beat of the
  // bar. On the song set of the benchmarks a wrong bar phase left less than 0.13 of a margin and
  // most right ones more than 0.3; the mapping keeps a margin of 0.3 near one half.
  std::array<double, 4> sorted = score;
  std::sort(sorted.begin(), sorted.end());
  result.confidence = std::clamp(1.0 - std::exp(-(sorted[3] - sorted[2]) / kMarginScale), 0.0, 1.0);

  // The eight-count: of the two bars of a phrase, the one whose harmony changes more (the
  // chords often last two bars) or whose accents are stronger.
  auto phraseScore = [&](int q) {
    return kHarmonyWeight * relativeMean(evidence.harmonicChange, q, 8, harmony) +
           kRepeatWeight * relativeMean(evidence.attack, q, 8, attack);
  };
  const double first = phraseScore(result.phase), second = phraseScore(result.phase + 4);
  if (std::max(first, second) > kPhraseMargin * std::min(first, second)) {
    result.eightPhase = first >= second ? result.phase : result.phase + 4;
  }
  return result;
}

}  // namespace vantelo
