#pragma once

// On-device tempo analysis of a practice video's sound: WAV parsing, an onset curve, the tempo
// with sub-frame precision, the tracked beats, count "1" on a bar line (with how sure it is),
// eight-count segments and a confidence rating. The result is the beat-file map that the practice screen turns into the
// pack's beat grid. Everything here is pure computation on values: it runs on a worker thread.

#include "core/async/progress.h"
#include "core/json/json_io.h"
#include "infrastructure/analysis/bar_finder.h"

#include <QByteArray>
#include <QVariantMap>
#include <cstdint>
#include <vector>

namespace vantelo {

// Signed 16-bit mono samples and their rate, as read from a WAV file.
struct PcmMono {
  int sampleRate = 0;
  std::vector<std::int16_t> samples;
};

// The tempo and the beat grid the estimate settled on (times in seconds of the audio).
struct TempoEstimate {
  double bpm = 0;     // folded into 70 … 180, limited to 60 … 200
  double period = 0;  // seconds per beat of that tempo
  double phase = 0;   // time of a beat of the fitted grid, 0 ≤ phase < period
};

class LocalBpmAnalyzer {
 public:
  // The progress reports' total: the work done is told in thousandths, on the analysing thread,
  // and reaches the total only when the result is complete (never after a failure).
  static constexpr qint64 kProgressTotal = 1000;

  // Parses the WAV bytes and analyses at most maxSec seconds of them.
  static Json analyzeWavBytes(const QByteArray& bytes, double maxSec, const ProgressSink& progress = {});
  // Analyses signed 16-bit mono samples at sampleRate Hz, at most maxSec seconds.
  static Json analyzePcm16Mono(const std::vector<std::int16_t>& samples, int sampleRate, double maxSec,
                               const ProgressSink& progress = {});
  // The background worker's entry: {"bytes": byte array or list of integers, "maxSec": number}.
  static Json analyzeInWorker(const QVariantMap& input, const ProgressSink& progress = {});

  // The steps, public so that each can be checked on its own.
  // Reads the "fmt " and "data" chunks; fails with the parser's StateError messages.
  static PcmMono _parseWavPcm16Mono(const QByteArray& bytes);
  // Tempo doubling below 70 and halving above 180, then limited to 60 … 200.
  static double foldBpm(double bpm);
  // The tempo and grid of a novelty curve sampled at frameRate frames per second.
  // `loudNovelty` (optional) is the rise of plain magnitudes, which decides the metrical level;
  // `lowNovelty` (optional) the rise of the band below about 200 Hz, which keeps the grid on the
  // kick drum's beats rather than on louder off-beats.
  static TempoEstimate _estimateBpm(const std::vector<double>& novelty, double frameRate,
                                    const std::vector<double>* loudNovelty = nullptr,
                                    const std::vector<double>* lowNovelty = nullptr);
  // The individual beats around the fitted grid, in seconds, increasing.
  static std::vector<double> _trackBeats(const std::vector<double>& novelty, double frameRate,
                                         const TempoEstimate& tempo);
  // The onset novelty of normalised samples (−1 … 1): one value per hop of noveltyHop(rate).
  // With `loudNovelty`, also the rise of the plain (uncompressed) magnitudes; with `lowNovelty`,
  // the compressed rise of the bins below about 200 Hz alone; with `chroma`, each frame's energy
  // per pitch class. `framesDone` (optional) is told the frames done of the frames in all.
  static std::vector<double> onsetNovelty(const std::vector<float>& x, int sampleRate,
                                          std::vector<double>* loudNovelty = nullptr,
                                          std::vector<double>* lowNovelty = nullptr,
                                          std::vector<Chroma>* chroma = nullptr, const ProgressSink& framesDone = {});
  // Count "1": the beat index of the first audible beat after the first 0.35 s that begins a
  // bar by `bar` (of an eight-count when its phrase is clear), or when the bars cannot be told,
  // the strongest of the early beats.
  static int _countOneIndex(const std::vector<double>& beats, const std::vector<double>& attack, const BarPhase& bar);
  static int noveltyHop(int sampleRate);
  // Eight-beat segments from beat oneIndex on, numbered from 1; a shorter rest is "partial".
  static Json _segments(const std::vector<double>& beats, int oneIndex, double bpm, double duration);
  // Rounding to 3 (or d) decimals, halves away from zero.
  static double _r3(double x);
  static double roundTo(double x, int decimals);
};

}  // namespace vantelo
