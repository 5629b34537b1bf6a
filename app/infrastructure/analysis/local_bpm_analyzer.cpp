#include "infrastructure/analysis/local_bpm_analyzer.h"

#include "core/errors.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace vantelo {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr const char* kNote = "on-device audio BPM; fine-tune count-1 by ear if needed";

[[noreturn]] void fail(const char* message) { throw StateError(QString::fromUtf8(message)); }

quint32 readU32(const QByteArray& b, qint64 at) {
  const auto* p = reinterpret_cast<const unsigned char*>(b.constData()) + at;
  return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}
quint16 readU16(const QByteArray& b, qint64 at) {
  const auto* p = reinterpret_cast<const unsigned char*>(b.constData()) + at;
  return quint16(p[0] | (p[1] << 8));
}

// In-place radix-2 complex FFT of a power-of-two length on separate real and imaginary arrays
// (single precision: the onset curve needs no more). Each stage's twiddles are stored
// contiguously so that the butterfly loops run over plain arrays.
class Fft {
 public:
  explicit Fft(int n) : _n(n), _rev(n) {
    for (int len = 2; len <= n; len <<= 1) {
      _stage.push_back(static_cast<int>(_cos.size()));
      for (int j = 0; j < len / 2; ++j) {
        _cos.push_back(static_cast<float>(std::cos(2.0 * kPi * j / len)));
        _sin.push_back(static_cast<float>(-std::sin(2.0 * kPi * j / len)));
      }
    }
    int bits = 0;
    while ((1 << bits) < n) ++bits;
    for (int i = 0; i < n; ++i) {
      int r = 0;
      for (int b = 0; b < bits; ++b) r |= ((i >> b) & 1) << (bits - 1 - b);
      _rev[i] = r;
    }
  }
  void run(float* re, float* im) const {
    for (int i = 0; i < _n; ++i) {
      if (i < _rev[i]) {
        std::swap(re[i], re[_rev[i]]);
        std::swap(im[i], im[_rev[i]]);
      }
    }
    // First stage: the twiddle is 1.
    for (int i = 0; i < _n; i += 2) {
      const float ar = re[i], ai = im[i], br = re[i + 1], bi = im[i + 1];
      re[i] = ar + br;
      im[i] = ai + bi;
      re[i + 1] = ar - br;
      im[i + 1] = ai - bi;
    }
    int stage = 1;
    for (int len = 4; len <= _n; len <<= 1, ++stage) {
      const int half = len / 2;
      const float* wc = _cos.data() + _stage[stage];
      const float* ws = _sin.data() + _stage[stage];
      for (int i = 0; i < _n; i += len) {
        float* __restrict ar = re + i;
        float* __restrict ai = im + i;
        float* __restrict br = re + i + half;
        float* __restrict bi = im + i + half;
        for (int j = 0; j < half; ++j) {
          const float tr = br[j] * wc[j] - bi[j] * ws[j];
          const float ti = br[j] * ws[j] + bi[j] * wc[j];
          br[j] = ar[j] - tr;
          bi[j] = ai[j] - ti;
          ar[j] += tr;
          ai[j] += ti;
        }
      }
    }
  }

 private:
  int _n;
  std::vector<float> _cos, _sin;
  std::vector<int> _stage;
  std::vector<int> _rev;
};

// Linear interpolation of a series at a fractional index (0 outside).
double at(const std::vector<double>& s, double i) {
  if (!(i >= 0)) return 0;
  const auto k = static_cast<std::size_t>(i);
  if (k + 1 >= s.size()) return k < s.size() ? s[k] : 0;
  const double f = i - static_cast<double>(k);
  return s[k] * (1 - f) + s[k + 1] * f;
}

std::vector<double> gaussianSmooth(const std::vector<double>& s, double sigma) {
  const int radius = std::max(1, static_cast<int>(std::ceil(3 * sigma)));
  std::vector<double> kernel(2 * radius + 1);
  double sum = 0;
  for (int i = -radius; i <= radius; ++i) sum += kernel[i + radius] = std::exp(-0.5 * i * i / (sigma * sigma));
  for (double& k : kernel) k /= sum;
  const int n = static_cast<int>(s.size());
  std::vector<double> out(s.size(), 0.0);
  for (int i = 0; i < n; ++i) {
    double acc = 0;
    for (int j = -radius; j <= radius; ++j) {
      const int k = i + j;
      if (k >= 0 && k < n) acc += s[k] * kernel[j + radius];
    }
    out[i] = acc;
  }
  return out;
}

// Autocorrelation of the mean-removed series, normalised by the number of products.
std::vector<double> autocorrelation(const std::vector<double>& s, int maxLag) {
  const int n = static_cast<int>(s.size());
  double mean = 0;
  for (double v : s) mean += v;
  mean /= std::max(1, n);
  std::vector<double> z(s.size());
  for (int i = 0; i < n; ++i) z[i] = s[i] - mean;
  std::vector<double> r(maxLag + 1, 0.0);
  for (int lag = 0; lag <= maxLag && lag < n; ++lag) {
    double acc = 0;
    for (int j = 0; j + lag < n; ++j) acc += z[j] * z[j + lag];
    r[lag] = acc / (n - lag);
  }
  return r;
}

// Sum of the smoothed novelty on the grid phase + k * period (frames) over the whole curve.
double combScore(const std::vector<double>& g, double period, double phase) {
  double acc = 0;
  int count = 0;
  const double end = static_cast<double>(g.size()) - 1;
  for (double t = phase; t < end; t += period) {
    acc += at(g, t);
    ++count;
  }
  return count > 0 ? acc / count : 0;
}

struct GridFit {
  double period = 0;
  double phase = 0;
  double score = -1;
};

// Best grid around a period: coarse search over ±span (relative), then a fine one.
GridFit fitGrid(const std::vector<double>& g, double period, double span) {
  GridFit best;
  auto search = [&](double lo, double hi, double pStep, double phaseStep, double phaseLo, double phaseHi,
                    bool wholePhase) {
    for (double p = lo; p <= hi; p += pStep) {
      const double from = wholePhase ? 0.0 : phaseLo;
      const double to = wholePhase ? p : phaseHi;
      for (double ph = from; ph < to; ph += phaseStep) {
        const double s = combScore(g, p, ph);
        if (s > best.score) best = {p, ph, s};
      }
    }
  };
  search(period * (1 - span), period * (1 + span), period * 0.001, 0.5, 0, 0, true);
  const GridFit coarse = best;
  search(coarse.period * (1 - 0.0012), coarse.period * (1 + 0.0012), coarse.period * 0.00005, 0.05, coarse.phase - 0.6,
         coarse.phase + 0.6, false);
  // Phase near the start: keep 0 ≤ phase < period.
  best.phase = std::fmod(best.phase, best.period);
  if (best.phase < 0) best.phase += best.period;
  return best;
}

// Parabolic refinement of a local maximum of r at integer lag k.
double refinePeak(const std::vector<double>& r, int k) {
  if (k <= 0 || k + 1 >= static_cast<int>(r.size())) return k;
  const double a = r[k - 1], b = r[k], c = r[k + 1];
  const double denom = a - 2 * b + c;
  if (denom >= 0) return k;
  const double d = 0.5 * (a - c) / denom;
  return k + std::clamp(d, -0.5, 0.5);
}

// Novelty frames are stamped at the centre of their analysis window, minus the delay at which
// the rectified spectral rise of a sharp attack peaks (measured on synthetic clicks).
constexpr double kNoveltyLatencyHops = 2.7;
// How strong (relative to the strongest) the attacks on a faster level's beats must be for it
// to count as the felt beat.
constexpr double kLevelShare = 0.7;
// Weight of the four-beat bar in a tempo candidate's strength, as for its half and double.
constexpr double kBarSupport = 0.5;
// How much more low-band attack the half-shifted grid must collect before the grid moves there.
constexpr double kLowBandShift = 4.0;
// A beat whose attack reaches this share of the strongest one is heard as a beat of the music.
constexpr double kAudibleBeat = 0.1;

}  // namespace

double LocalBpmAnalyzer::roundTo(double x, int decimals) {
  const double scale = std::pow(10.0, decimals);
  return std::round(x * scale) / scale;
}

double LocalBpmAnalyzer::_r3(double x) { return roundTo(x, 3); }

double LocalBpmAnalyzer::foldBpm(double bpm) {
  if (bpm > 0) {
    while (bpm < 70) bpm *= 2;
  }
  while (bpm > 180) bpm /= 2;
  return std::clamp(bpm, 60.0, 200.0);
}

PcmMono LocalBpmAnalyzer::_parseWavPcm16Mono(const QByteArray& bytes) {
  const qint64 size = bytes.size();
  if (size < 44) fail("WAV 太短");
  if (bytes.mid(0, 4) != "RIFF" || bytes.mid(8, 4) != "WAVE") fail("不是 WAV");
  int channels = 0;
  quint32 sampleRate = 0;
  int bits = 0;
  bool haveData = false;
  PcmMono out;
  qint64 offset = 12;
  while (offset + 8 <= size) {
    const QByteArray id = bytes.mid(offset, 4);
    const qint64 chunkSize = readU32(bytes, offset + 4);
    const qint64 data = offset + 8;
    if (id == "fmt ") {
      // A format chunk cut short cannot say how to read the samples.
      if (chunkSize < 16 || data + 16 > size) fail("WAV 解析失败");
      channels = readU16(bytes, data + 2);
      sampleRate = readU32(bytes, data + 4);
      bits = readU16(bytes, data + 14);
    } else if (id == "data") {
      if (bits != 16) fail("需要 16-bit PCM WAV");
      if (data + chunkSize > size) fail("WAV 解析失败");
      const qint64 count = chunkSize / 2;
      std::vector<std::int16_t> raw(static_cast<std::size_t>(count));
      for (qint64 i = 0; i < count; ++i) raw[i] = static_cast<std::int16_t>(readU16(bytes, data + 2 * i));
      if (channels < 2) {
        out.samples = std::move(raw);
      } else {
        const qint64 frames = count / channels;
        out.samples.resize(static_cast<std::size_t>(frames));
        for (qint64 f = 0; f < frames; ++f) {
          qint64 sum = 0;
          for (int c = 0; c < channels; ++c) sum += raw[f * channels + c];
          out.samples[f] = static_cast<std::int16_t>(std::round(static_cast<double>(sum) / channels));
        }
      }
      haveData = true;
      break;
    }
    offset = data + chunkSize + (chunkSize % 2);
  }
  if (!haveData || sampleRate == 0) fail("WAV 解析失败");
  out.sampleRate = static_cast<int>(std::min<quint32>(sampleRate, std::numeric_limits<int>::max()));
  return out;
}

int LocalBpmAnalyzer::noveltyHop(int sampleRate) {
  return std::max(16, static_cast<int>(std::lround(sampleRate * 256.0 / 22050.0)));
}

std::vector<double> LocalBpmAnalyzer::onsetNovelty(const std::vector<float>& x, int sampleRate,
                                                   std::vector<double>* loudNovelty, std::vector<double>* lowNovelty,
                                                   std::vector<Chroma>* chroma, const ProgressSink& framesDone) {
  const int hop = noveltyHop(sampleRate);
  int fftSize = 1;
  while (fftSize < 4 * hop) fftSize <<= 1;
  const int half = fftSize / 2;
  const auto count = static_cast<qint64>(x.size());
  const qint64 frames = std::max<qint64>(1, (count - fftSize) / hop + 1);
  std::vector<float> window(fftSize);
  for (int i = 0; i < fftSize; ++i) window[i] = static_cast<float>(0.5 - 0.5 * std::cos(2 * kPi * i / fftSize));
  // The real frame is packed into a complex one of half the length and unpacked afterwards.
  Fft fft(half);
  std::vector<float> unpackCos(half), unpackSin(half);
  for (int k = 0; k < half; ++k) {
    unpackCos[k] = static_cast<float>(std::cos(2.0 * kPi * k / fftSize));
    unpackSin[k] = static_cast<float>(-std::sin(2.0 * kPi * k / fftSize));
  }
  std::vector<float> re(half), im(half);
  // Bins above about 11 kHz carry little of the beat; the kick's band counts twice.
  const double binHz = static_cast<double>(sampleRate) / fftSize;
  const int topBin = std::min(half - 1, static_cast<int>(11000.0 / binHz));
  const int lowBin = std::max(1, static_cast<int>(200.0 / binHz));
  const float gain = static_cast<float>(1000.0 / (fftSize / 4.0));
  std::vector<float> prev(topBin + 1, 0.0f), cur(topBin + 1, 0.0f);
  std::vector<float> prevMag(topBin + 1, 0.0f), curMag(topBin + 1, 0.0f);
  std::vector<double> flux(static_cast<std::size_t>(frames), 0.0);
  std::vector<double> loud(static_cast<std::size_t>(frames), 0.0);
  std::vector<double> low(static_cast<std::size_t>(frames), 0.0);
  // Pitch classes from the bins that are narrower than a semitone (above about 370 Hz at this
  // frame size) up to 4 kHz, where chords still have most of their partials.
  const int chromaLo = std::max(1, static_cast<int>(std::ceil(370.0 / binHz)));
  const int chromaHi = std::min(topBin, static_cast<int>(4000.0 / binHz));
  std::vector<int> pitchClass(topBin + 1, 0);
  for (int k = chromaLo; k <= chromaHi; ++k) {
    const long semitones = std::lround(12 * std::log2(k * binHz / 440.0)) + 9;  // C is 0
    pitchClass[k] = static_cast<int>(((semitones % 12) + 12) % 12);
  }
  if (chroma) chroma->assign(static_cast<std::size_t>(frames), Chroma{});
  const qint64 reportEvery = std::max<qint64>(1, frames / 100);
  for (qint64 t = 0; t < frames; ++t) {
    if (framesDone && t % reportEvery == 0) framesDone(t, frames);
    const qint64 start = t * hop;
    if (start + fftSize <= count) {
      for (int k = 0; k < half; ++k) {
        re[k] = x[start + 2 * k] * window[2 * k];
        im[k] = x[start + 2 * k + 1] * window[2 * k + 1];
      }
    } else {
      for (int k = 0; k < half; ++k) {
        const qint64 i0 = start + 2 * k, i1 = i0 + 1;
        re[k] = i0 < count ? x[i0] * window[2 * k] : 0.0f;
        im[k] = i1 < count ? x[i1] * window[2 * k + 1] : 0.0f;
      }
    }
    fft.run(re.data(), im.data());
    for (int k = 1; k <= topBin; ++k) {
      // X[k] = E[k] + W^k O[k], with E and O the spectra of the even and odd samples.
      const int m = half - k;
      const float er = 0.5f * (re[k] + re[m]), ei = 0.5f * (im[k] - im[m]);
      const float orr = 0.5f * (im[k] + im[m]), oi = -0.5f * (re[k] - re[m]);
      const float xr = er + unpackCos[k] * orr - unpackSin[k] * oi;
      const float xi = ei + unpackCos[k] * oi + unpackSin[k] * orr;
      curMag[k] = gain * std::sqrt(xr * xr + xi * xi);
      cur[k] = std::log(1.0f + curMag[k]);
    }
    if (chroma) {
      Chroma& c = (*chroma)[t];
      for (int k = chromaLo; k <= chromaHi; ++k) c[pitchClass[k]] += curMag[k];
    }
    double rise = 0, loudRise = 0, lowRise = 0;
    if (t > 0) {
      for (int k = 1; k <= topBin; ++k) {
        const float d = cur[k] - prev[k];
        if (d > 0) {
          rise += k <= lowBin ? 2 * d : d;
          if (k <= lowBin) lowRise += d;
        }
        const float m = curMag[k] - prevMag[k];
        if (m > 0) loudRise += m;
      }
    }
    flux[t] = rise;
    loud[t] = loudRise;
    low[t] = lowRise;
    std::swap(prev, cur);
    std::swap(prevMag, curMag);
  }
  // Remove the slowly varying level (about half a second) so that loud passages do not
  // dominate, and keep the rises above it.
  const double rate = static_cast<double>(sampleRate) / hop;
  const int radius = std::max(1, static_cast<int>(std::lround(0.25 * rate)));
  auto aboveLevel = [radius](const std::vector<double>& series) {
    std::vector<double> prefix(series.size() + 1, 0.0);
    for (std::size_t i = 0; i < series.size(); ++i) prefix[i + 1] = prefix[i] + series[i];
    std::vector<double> out(series.size(), 0.0);
    const auto n = static_cast<qint64>(series.size());
    for (qint64 i = 0; i < n; ++i) {
      const qint64 lo = std::max<qint64>(0, i - radius), hi = std::min<qint64>(n, i + radius + 1);
      const double mean = (prefix[hi] - prefix[lo]) / static_cast<double>(hi - lo);
      out[i] = std::max(0.0, series[i] - mean);
    }
    return out;
  };
  if (framesDone) framesDone(frames, frames);
  if (loudNovelty) *loudNovelty = std::move(loud);
  if (lowNovelty) *lowNovelty = aboveLevel(low);
  return aboveLevel(flux);
}

TempoEstimate LocalBpmAnalyzer::_estimateBpm(const std::vector<double>& novelty, double frameRate,
                                             const std::vector<double>* loudNovelty,
                                             const std::vector<double>* lowNovelty) {
  const int n = static_cast<int>(novelty.size());
  TempoEstimate result;
  if (n < 4 || !(frameRate > 0)) return result;
  // Lags up to four beats of 60 BPM, so that each candidate can be compared with its half, its
  // double and its four-beat bar.
  const int slowestLag = static_cast<int>(std::ceil(frameRate * 60 / 60));
  const int maxLag = std::min(n - 1, 4 * (slowestLag + 1) + 1);
  const std::vector<double> r = autocorrelation(novelty, maxLag);
  auto ac = [&](double lag) { return lag <= maxLag ? at(r, lag) : 0.0; };
  // Candidates: the local maxima of the autocorrelation between 60 and 200 BPM. Each is scored
  // by its own strength plus that of its half and double periods and of four of it: the felt
  // beat is the level whose subdivisions and groupings, up to the bar, are all periodic, which
  // a plain maximum does not tell from two-thirds or half of it (a dotted 3-3-2 figure repeats
  // every one and a half beats within the bar, but the bar is four beats, not four of those).
  // A broad preference around 120 BPM settles the remaining octave ambiguity.
  const int lagLo = std::max(2, static_cast<int>(std::floor(frameRate * 60 / 200)));
  const int lagHi = std::min(maxLag - 1, slowestLag);
  // Too short a piece for a bar at every candidate: no candidate gets that support.
  const double barWeight = 4.0 * (lagHi + 1) <= maxLag ? kBarSupport : 0.0;
  double bestScore = -std::numeric_limits<double>::infinity();
  double bestLag = 0;
  const double r0 = r[0] > 0 ? r[0] : 1.0;
  for (int k = lagLo; k <= lagHi; ++k) {
    if (!(r[k] >= r[k - 1] && r[k] >= r[k + 1])) continue;
    const double lag = refinePeak(r, k);
    const double bpm = frameRate * 60 / lag;
    const double salience = (ac(lag) + 0.5 * ac(lag / 2) + 0.5 * ac(2 * lag) + barWeight * ac(4 * lag)) / r0;
    const double octaves = std::log2(bpm / 120.0);
    const double prior = std::exp(-0.5 * octaves * octaves / (0.9 * 0.9));
    const double score = salience * prior;
    if (score > bestScore) {
      bestScore = score;
      bestLag = lag;
    }
  }
  if (bestLag <= 0) {
    // No periodicity at all: the strongest lag in range.
    int k = lagLo;
    for (int j = lagLo; j <= lagHi; ++j) {
      if (r[j] > r[k]) k = j;
    }
    bestLag = k;
  }
  // The metrical level: of the chosen period and its double and half (within the folding
  // range), the fastest whose beats carry nearly as strong attacks as the strongest level's.
  // Quarter notes of a drum pattern all carry kick or snare while its eighths alternate with
  // weaker hi-hats, and a half-time reading only keeps a subset of the same strong beats.
  const std::vector<double> g = gaussianSmooth(novelty, 1.0);
  const std::vector<double> gl = loudNovelty && loudNovelty->size() == novelty.size()
                                     ? gaussianSmooth(*loudNovelty, 1.0)
                                     : g;
  auto phaseScore = [&](double period) {
    double best = 0;
    for (double ph = 0; ph < period; ph += 0.5) best = std::max(best, combScore(gl, period, ph));
    return best;
  };
  const double chosen = frameRate * 60 / foldBpm(frameRate * 60 / bestLag);
  std::vector<std::pair<double, double>> levels;  // period, score; fastest first
  for (double factor : {0.5, 1.0, 2.0}) {
    const double p = chosen * factor;
    const double bpm = frameRate * 60 / p;
    if (bpm < 69 || bpm > 181) continue;
    levels.emplace_back(p, phaseScore(p));
  }
  double strongest = 0;
  for (const auto& level : levels) strongest = std::max(strongest, level.second);
  double period = chosen;
  for (const auto& level : levels) {
    if (level.second >= kLevelShare * strongest) {
      period = level.first;
      break;
    }
  }
  // The grid is fitted to both curves, each scaled to its peak: the compressed one places every
  // attack precisely, the loud one keeps the grid on the strong beats rather than on busy but
  // quiet off-beats.
  std::vector<double> both(g.size());
  double peak = 1e-12, loudPeak = 1e-12;
  for (double v : g) peak = std::max(peak, v);
  for (double v : gl) loudPeak = std::max(loudPeak, v);
  for (std::size_t i = 0; i < g.size(); ++i) both[i] = g[i] / peak + gl[i] / loudPeak;
  GridFit fit = fitGrid(both, period, 0.03);
  // A grid on the off-beats: bright, busy off-beat sounds (open hi-hats, chord stabs) can
  // outweigh the beat in both curves, while the kick drum keeps the low band on the beat. Only
  // an overwhelming low-band preference moves the grid by half a beat; off-beat bass lines give
  // no such preference, since the kick lands on the beat beside them.
  if (lowNovelty && lowNovelty->size() == g.size()) {
    const std::vector<double> glow = gaussianSmooth(*lowNovelty, 1.0);
    const double onGrid = combScore(glow, fit.period, fit.phase);
    const double offGrid = combScore(glow, fit.period, fit.phase + fit.period / 2);
    if (offGrid > kLowBandShift * onGrid) fit.phase = std::fmod(fit.phase + fit.period / 2, fit.period);
  }
  // The level was folded before the fit; a fitted tempo a hair outside the folding range (69.98
  // for a song at 70) is the same level and is not doubled or halved again.
  const double fitted = frameRate * 60 / fit.period;
  result.bpm = (fitted < 70 * 0.99 || fitted > 180 * 1.01) ? foldBpm(fitted) : std::clamp(fitted, 60.0, 200.0);
  result.period = 60.0 / result.bpm;
  double phase = (fit.phase + kNoveltyLatencyHops) / frameRate - 0.0;
  phase = std::fmod(phase, result.period);
  if (phase < 0) phase += result.period;
  result.phase = phase;
  return result;
}

std::vector<double> LocalBpmAnalyzer::_trackBeats(const std::vector<double>& novelty, double frameRate,
                                                  const TempoEstimate& tempo) {
  std::vector<double> beats;
  if (!(tempo.period > 0) || novelty.empty()) return beats;
  const double periodFrames = tempo.period * frameRate;
  if (periodFrames < 1) return beats;
  const int n = static_cast<int>(novelty.size());
  const double endTime = (n - 1 + kNoveltyLatencyHops) / frameRate;
  const int w = std::max(1, static_cast<int>(std::lround(periodFrames * 0.08)));
  double level = 0;
  for (double v : novelty) level = std::max(level, v);
  const double floorValue = 0.15 * level;
  for (double t = tempo.phase; t < endTime; t += tempo.period) {
    // Each beat follows its own attack when a clear one lies close to the grid.
    const double frame = t * frameRate - kNoveltyLatencyHops;
    const int c = static_cast<int>(std::lround(frame));
    int best = -1;
    for (int k = std::max(1, c - w); k <= std::min(n - 2, c + w); ++k) {
      if (novelty[k] >= floorValue && novelty[k] >= novelty[k - 1] && novelty[k] >= novelty[k + 1] &&
          (best < 0 || novelty[k] > novelty[best])) {
        best = k;
      }
    }
    double beat = t;
    if (best >= 0) beat = (refinePeak(novelty, best) + kNoveltyLatencyHops) / frameRate;
    if (beat < 0) beat = 0;
    if (beats.empty() || beat > beats.back()) beats.push_back(beat);
  }
  return beats;
}

int LocalBpmAnalyzer::_countOneIndex(const std::vector<double>& beats, const std::vector<double>& attack,
                                     const BarPhase& bar) {
  const int total = static_cast<int>(std::min(beats.size(), attack.size()));
  if (total == 0) return 0;
  // Not in the first 0.35 s, where fades and count-ins sit; and a beat that carries an attack:
  // the grid also runs through a silent intro, and the count starts where the music does.
  double m = 1e-9;
  for (int k = 0; k < total; ++k) m = std::max(m, attack[k]);
  auto eligible = [&](int k) { return beats[k] >= 0.35 && attack[k] >= kAudibleBeat * m; };
  if (bar.phase >= 0) {
    for (const int cycle : {bar.eightPhase >= 0 ? 8 : 4, 4}) {
      const int phase = cycle == 8 ? bar.eightPhase : bar.phase;
      for (int k = 0; k < total; ++k) {
        if (k % cycle == phase && eligible(k)) return k;
      }
    }
  }
  // The bars cannot be told (a short piece): a strong attack early in the music.
  std::vector<int> candidates;
  for (int k = 0; k < total && candidates.size() < 32; ++k) {
    if (eligible(k)) candidates.push_back(k);
  }
  for (int k = 0; k < total && candidates.empty(); ++k) {
    if (beats[k] >= 0.35) candidates.push_back(k);
  }
  for (int k = 0; k < std::min(total, 16) && candidates.empty(); ++k) candidates.push_back(k);
  const double t0 = beats[candidates.front()];
  double bestScore = -1e9;
  int best = candidates.front();
  for (int k : candidates) {
    const double score = attack[k] / m - 0.05 * std::abs(beats[k] - t0);
    if (score > bestScore) {
      bestScore = score;
      best = k;
    }
  }
  return best;
}

Json LocalBpmAnalyzer::analyzePcm16Mono(const std::vector<std::int16_t>& samples, int sampleRate, double maxSec,
                                        const ProgressSink& progress) {
  // The onset curve is nearly all of the work (nine tenths of it); the rest shares the last part.
  auto report = [&progress](qint64 done) {
    if (progress) progress(progressBeforeTheEnd(done, kProgressTotal), kProgressTotal);
  };
  report(0);
  if (sampleRate < 8000 || samples.empty()) fail("音频无效");
  double wanted = std::isnan(maxSec) ? 0.0 : std::floor(maxSec * sampleRate);
  wanted = std::clamp(wanted, 0.0, static_cast<double>(samples.size()));
  const auto count = static_cast<qint64>(wanted);
  if (count < sampleRate) fail("音频太短，无法估 BPM");
  std::vector<float> x(static_cast<std::size_t>(count));
  for (qint64 i = 0; i < count; ++i) x[i] = static_cast<float>(samples[i] / 32768.0);

  // The frame energy and its smoothed rise tell whether there is any beat at all.
  const qint64 frames = std::max<qint64>(1, (count - 512) / 512);
  std::vector<double> energy(static_cast<std::size_t>(frames));
  for (qint64 i = 0; i < frames; ++i) {
    const qint64 from = 512 * i, to = std::min(from + 512, count);
    double sum = 0;
    for (qint64 j = from; j < to; ++j) sum += static_cast<double>(x[j]) * x[j];
    energy[i] = std::sqrt(sum / static_cast<double>(to - from));
  }
  std::vector<double> rise(energy.size(), 0.0);
  for (qint64 i = 1; i < frames; ++i) rise[i] = std::max(0.0, energy[i] - energy[i - 1]);
  for (qint64 i = 1; i + 1 < frames; ++i) rise[i] = (rise[i - 1] + 2 * rise[i] + rise[i + 1]) / 4;
  if (std::none_of(rise.begin(), rise.end(), [](double v) { return v > 0.0001; })) {
    fail("没有检测到清晰节拍，请使用点拍或手填BPM");
  }

  std::vector<double> loudNovelty, lowNovelty;
  std::vector<Chroma> chroma;
  const ProgressSink framesDone = [&report](qint64 done, qint64 total) { report(total > 0 ? done * 880 / total : 0); };
  const std::vector<double> novelty = onsetNovelty(x, sampleRate, &loudNovelty, &lowNovelty, &chroma,
                                                   progress ? framesDone : ProgressSink{});
  const double frameRate = static_cast<double>(sampleRate) / noveltyHop(sampleRate);
  const TempoEstimate tempo = _estimateBpm(novelty, frameRate, &loudNovelty, &lowNovelty);
  report(960);
  const std::vector<double> beats = _trackBeats(novelty, frameRate, tempo);
  if (beats.size() < 4) fail("检测到的拍点太少，试试点拍或换更清晰的鼓点片段");

  const int n = static_cast<int>(novelty.size());
  std::vector<double> attack(beats.size(), 0.0);
  for (std::size_t k = 0; k < beats.size(); ++k) {
    // The strongest novelty within a few frames of the beat: its attack may sit a frame off.
    const int f = std::clamp(static_cast<int>(std::lround(beats[k] * frameRate - kNoveltyLatencyHops)), 0, n - 1);
    for (int j = std::max(0, f - 2); j <= std::min(n - 1, f + 2); ++j) attack[k] = std::max(attack[k], novelty[j]);
  }
  const BarPhase bar = findBarPhase(
      beatEvidence(beats, frameRate, kNoveltyLatencyHops, chroma, lowNovelty, loudNovelty));
  const int oneIndex = _countOneIndex(beats, attack, bar);
  const double oneTime = beats[oneIndex];
  report(990);

  const double duration = static_cast<double>(count) / sampleRate;
  const double bpm = tempo.bpm;
  const int total = static_cast<int>(beats.size());
  Json segments = _segments(beats, oneIndex, bpm, duration);

  double mu = 0;
  const int intervals = total - 1;
  for (int k = 1; k < total; ++k) mu += beats[k] - beats[k - 1];
  mu /= intervals;
  double var = 0;
  for (int k = 1; k < total; ++k) var += std::pow(beats[k] - beats[k - 1] - mu, 2);
  const double sigma = std::sqrt(var / intervals);
  const double confidence = std::clamp(1 - sigma / (mu + 1e-9) * 1.8, 0.15, 0.98);

  Json beatList = Json::array();
  for (double t : beats) beatList.push_back(_r3(t));
  Json result = Json::object();
  result["method"] = "local.energy_bpm";
  result["duration"] = _r3(duration);
  result["bpm"] = roundTo(bpm, 2);
  result["one_time"] = _r3(oneTime);
  result["one_beat_index"] = oneIndex;
  result["one_confidence"] = _r3(bar.confidence);
  result["confidence_score"] = _r3(confidence);
  result["beats"] = std::move(beatList);
  result["segments"] = std::move(segments);
  result["note"] = kNote;
  if (progress) progress(kProgressTotal, kProgressTotal);
  return result;
}

Json LocalBpmAnalyzer::_segments(const std::vector<double>& beats, int oneIndex, double bpm, double duration) {
  Json segments = Json::array();
  const int total = static_cast<int>(beats.size());
  int l = std::max(0, oneIndex);
  int number = 1;
  while (l + 8 <= total) {
    const double start = beats[l];
    const double end = l + 8 < total ? beats[l + 8] : std::min(beats[l + 7] + 60 / bpm, duration);
    Json seg = Json::object();
    seg["index"] = number++;
    seg["start"] = _r3(start);
    seg["end"] = _r3(end);
    segments.push_back(std::move(seg));
    l += 8;
  }
  if (l < total) {
    Json seg = Json::object();
    seg["index"] = number++;
    seg["start"] = _r3(beats[l]);
    seg["end"] = _r3(duration);
    seg["partial"] = true;
    segments.push_back(std::move(seg));
  }
  return segments;
}

Json LocalBpmAnalyzer::analyzeWavBytes(const QByteArray& bytes, double maxSec, const ProgressSink& progress) {
  const PcmMono pcm = _parseWavPcm16Mono(bytes);
  return analyzePcm16Mono(pcm.samples, pcm.sampleRate, maxSec, progress);
}

Json LocalBpmAnalyzer::analyzeInWorker(const QVariantMap& input, const ProgressSink& progress) {
  const QVariant raw = input.value(QStringLiteral("bytes"));
  QByteArray bytes;
  if (raw.typeId() == QMetaType::QByteArray) {
    bytes = raw.toByteArray();
  } else if (raw.typeId() == QMetaType::QVariantList) {
    const QVariantList list = raw.toList();
    bytes.resize(list.size());
    for (qsizetype i = 0; i < list.size(); ++i) {
      bool ok = false;
      const qlonglong v = list[i].toLongLong(&ok);
      const int type = list[i].typeId();
      const bool integral = type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::UInt ||
                            type == QMetaType::ULongLong || type == QMetaType::Short || type == QMetaType::UChar;
      if (!ok || !integral) fail("WAV bytes missing");
      bytes[i] = static_cast<char>(v & 0xFF);
    }
  } else {
    fail("WAV bytes missing");
  }
  double maxSec = 120.0;
  const QVariant max = input.value(QStringLiteral("maxSec"));
  bool ok = false;
  const double given = max.toDouble(&ok);
  const int type = max.typeId();
  if (ok && (type == QMetaType::Double || type == QMetaType::Int || type == QMetaType::LongLong ||
             type == QMetaType::Float || type == QMetaType::UInt || type == QMetaType::ULongLong)) {
    maxSec = given;
  }
  return analyzeWavBytes(bytes, maxSec, progress);
}

}  // namespace vantelo
