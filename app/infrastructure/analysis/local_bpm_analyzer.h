#pragma once

// On-device tempo analysis of a practice video's sound: WAV parsing, an onset curve, the tempo
// with sub-frame precision, the tracked beats, a proposed count "1", eight-count segments and a
// confidence rating. The result is the beat-file map that the practice screen turns into the
// pack's beat grid. Everything here is pure computation on values: it runs on a worker thread.

#include "core/json/json_io.h"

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
  // Parses the WAV bytes and analyses at most maxSec seconds of them.
  static Json analyzeWavBytes(const QByteArray& bytes, double maxSec);
  // Analyses signed 16-bit mono samples at sampleRate Hz, at most maxSec seconds.
  static Json analyzePcm16Mono(const std::vector<std::int16_t>& samples, int sampleRate, double maxSec);
  // The background worker's entry: {"bytes": byte array or list of integers, "maxSec": number}.
  static Json analyzeInWorker(const QVariantMap& input);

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
  // the compressed rise of the bins below about 200 Hz alone.
  static std::vector<double> onsetNovelty(const std::vector<float>& x, int sampleRate,
                                          std::vector<double>* loudNovelty = nullptr,
                                          std::vector<double>* lowNovelty = nullptr);
  static int noveltyHop(int sampleRate);
  // Eight-beat segments from beat oneIndex on, numbered from 1; a shorter rest is "partial".
  static Json _segments(const std::vector<double>& beats, int oneIndex, double bpm, double duration);
  // Rounding to 3 (or d) decimals, halves away from zero.
  static double _r3(double x);
  static double roundTo(double x, int decimals);
};

}  // namespace vantelo
