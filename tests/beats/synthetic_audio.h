#pragma once

// Test signals for the tempo analysis: WAV files assembled chunk by chunk, and drum patterns at
// a known tempo (kick on 1 and 3, snare on 2 and 4, hi-hat on every eighth; or four on the
// floor with loud off-beat open hi-hats).

#include <QByteArray>
#include <QtGlobal>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <random>
#include <vector>

namespace vantelo::test {

inline void putU32(QByteArray& b, quint32 v) {
  for (int i = 0; i < 4; ++i) b.append(static_cast<char>((v >> (8 * i)) & 0xFF));
}
inline void putU16(QByteArray& b, quint16 v) {
  b.append(static_cast<char>(v & 0xFF));
  b.append(static_cast<char>(v >> 8));
}
inline QByteArray chunk(const char* id, const QByteArray& data) {
  QByteArray b(id, 4);
  putU32(b, static_cast<quint32>(data.size()));
  b.append(data);
  if (data.size() % 2) b.append('\0');
  return b;
}
inline QByteArray fmtChunk(int channels, int rate, int bits) {
  QByteArray d;
  putU16(d, 1);
  putU16(d, static_cast<quint16>(channels));
  putU32(d, static_cast<quint32>(rate));
  putU32(d, static_cast<quint32>(rate * channels * bits / 8));
  putU16(d, static_cast<quint16>(channels * bits / 8));
  putU16(d, static_cast<quint16>(bits));
  return chunk("fmt ", d);
}
inline QByteArray pcmData(const std::vector<std::int16_t>& samples) {
  QByteArray d;
  for (std::int16_t s : samples) putU16(d, static_cast<quint16>(s));
  return chunk("data", d);
}
inline QByteArray riff(const QByteArray& chunks) {
  QByteArray b("RIFF");
  putU32(b, static_cast<quint32>(chunks.size() + 4));
  b.append("WAVE");
  b.append(chunks);
  return b;
}
inline QByteArray monoWav(const std::vector<std::int16_t>& samples, int rate = 22050) {
  return riff(fmtChunk(1, rate, 16) + pcmData(samples));
}

struct DrumOptions {
  double bpm = 120;
  double seconds = 30;
  double firstBeat = 0.2;  // time of beat 0
  int rate = 22050;
  double accentBeat = -1;  // a beat index played twice as loud (−1: none)
  double accentGain = 2.5;
  unsigned seed = 7;
  // A four-on-the-floor pattern instead: kick on every beat, clap on 2 and 4, and a loud open
  // hi-hat on every off-beat (its gain), brighter and busier than the beat itself.
  double fourOnTheFloorHat = 0;
  // On top of the pattern: a loud plucked chord on eighths 1, 4 and 7 of every four-beat bar
  // (a dotted 3-3-2 figure, which repeats every one and a half beats but for the bar's end).
  double dottedPluck = 0;
};

// Beat k lies at firstBeat + k × 60 / bpm.
inline std::vector<std::int16_t> drumPattern(const DrumOptions& o) {
  const auto n = static_cast<std::size_t>(o.seconds * o.rate);
  std::vector<double> mix(n, 0.0);
  std::mt19937 rng(o.seed);
  std::uniform_real_distribution<double> noise(-1.0, 1.0);
  const double period = 60.0 / o.bpm;
  auto add = [&](double at, int kind, double gain) {
    const auto start = static_cast<long>(std::lround(at * o.rate));
    const int length = static_cast<int>((kind == 0   ? 0.12
                                         : kind == 1 ? 0.09
                                         : kind == 2 ? 0.03
                                         : kind == 3 ? 0.2
                                                     : 0.25) *
                                        o.rate);
    double phase = 0, prevNoise = 0;
    for (int i = 0; i < length; ++i) {
      const long k = start + i;
      if (k < 0 || k >= static_cast<long>(n)) continue;
      const double t = static_cast<double>(i) / o.rate;
      double v = 0;
      if (kind == 0) {  // kick: falling sine
        phase += 2 * std::numbers::pi * (50 + 100 * std::exp(-t * 30)) / o.rate;
        v = 0.9 * std::sin(phase) * std::exp(-t * 25);
      } else if (kind == 1) {  // snare: noise and a tone
        v = (0.45 * noise(rng) + 0.3 * std::sin(2 * std::numbers::pi * 190 * t)) * std::exp(-t * 35);
      } else if (kind == 2) {  // hi-hat: bright noise
        const double w = noise(rng);
        v = 0.25 * (w - prevNoise) * std::exp(-t * 120);
        prevNoise = w;
      } else if (kind == 3) {  // open hi-hat: bright noise with a long ring
        const double w = noise(rng);
        v = 0.5 * (w - prevNoise) * std::exp(-t * 12);
        prevNoise = w;
      } else {  // plucked chord
        for (double f : {330.0, 440.0, 660.0}) v += 0.2 * std::sin(2 * std::numbers::pi * f * t);
        v *= std::exp(-t * 14) * std::min(1.0, t * 500);
      }
      mix[k] += gain * v;
    }
  };
  for (int k = 0;; ++k) {
    const double t = o.firstBeat + k * period;
    if (t >= o.seconds) break;
    const double gain = (k == o.accentBeat) ? o.accentGain : 1.0;
    if (o.fourOnTheFloorHat > 0) {
      add(t, 0, gain);
      if (k % 2 == 1) add(t, 1, 0.7);
      add(t + period / 2, 3, o.fourOnTheFloorHat);
      continue;
    }
    add(t, k % 2 == 0 ? 0 : 1, gain);
    add(t, 2, 1.0);
    add(t + period / 2, 2, 0.8);
    if (o.dottedPluck > 0 && k % 4 == 0) {
      for (double eighth : {0.0, 3.0, 6.0}) add(t + eighth * period / 2, 4, o.dottedPluck);
    }
  }
  // A quiet sustained tone underneath: sound without attacks.
  std::vector<std::int16_t> out(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double pad = 0.05 * std::sin(2 * std::numbers::pi * 220 * static_cast<double>(i) / o.rate);
    out[i] = static_cast<std::int16_t>(std::clamp((mix[i] * 0.5 + pad) * 32767.0, -32768.0, 32767.0));
  }
  return out;
}

// A song in four-four: kick on 1 and 3, snare on 2 and 4, hi-hats on the eighths, a chord per
// bar (C, A minor, F, G, held through the bar) and a bass on each chord's root on 1 and its fifth
// on 3. The piece starts part-way into a bar, as a recording started in the middle of a song.
struct SongOptions {
  double bpm = 120;
  double seconds = 30;
  double firstBar = 1.0;  // time of the first bar line; the beats before it end the bar the clip cut
  int rate = 22050;
  bool chords = true;  // without chords and bass, only the drums say where the bars are
};

// Bar lines lie at firstBar + k × 4 × 60 / bpm, beats at firstBar + k × 60 / bpm (any whole k).
inline std::vector<std::int16_t> barSong(const SongOptions& o) {
  const auto n = static_cast<std::size_t>(o.seconds * o.rate);
  std::vector<double> mix(n, 0.0);
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> noise(-1.0, 1.0);
  const double period = 60.0 / o.bpm;
  const double pi = std::numbers::pi;
  auto add = [&](double at, double length, const std::function<double(double)>& voice) {
    const long start = std::lround(at * o.rate);
    const long count = std::lround(length * o.rate);
    for (long i = 0; i < count; ++i) {
      const long k = start + i;
      if (k >= 0 && k < static_cast<long>(n)) mix[k] += voice(static_cast<double>(i) / o.rate);
    }
  };
  auto kick = [&](double t) {
    return 0.8 * std::sin(2 * pi * (50 * t + 100 * (1 - std::exp(-t * 30)) / 30)) * std::exp(-t * 22);
  };
  auto snare = [&](double t) { return (0.4 * noise(rng) + 0.25 * std::sin(2 * pi * 190 * t)) * std::exp(-t * 30); };
  auto hat = [&](double t) { return 0.15 * noise(rng) * std::exp(-t * 120); };
  auto note = [&](double freq, double gain, double attack) {
    return [=](double t) {
      double v = 0;
      for (int h = 1; h <= 4; ++h) v += std::sin(2 * pi * freq * h * t) / h;
      return gain * v * std::min(1.0, t / attack) * std::exp(-t * 0.8);
    };
  };
  // Roots (Hz) of C, A minor, F, G and their triads' thirds.
  const double roots[4] = {261.63, 220.0, 174.61, 196.0};
  const double thirds[4] = {1.26, 1.19, 1.26, 1.26};
  const long firstBeat = -static_cast<long>(std::floor(o.firstBar / period));
  for (long k = firstBeat;; ++k) {
    const double t = o.firstBar + static_cast<double>(k) * period;
    if (t >= o.seconds) break;
    const long inBar = ((k % 4) + 4) % 4;
    const long bar = (k - inBar) / 4;
    add(t, 0.2, inBar % 2 == 0 ? std::function<double(double)>(kick) : std::function<double(double)>(snare));
    add(t, 0.03, hat);
    add(t + period / 2, 0.03, hat);
    if (!o.chords) continue;
    const int chord = static_cast<int>(((bar % 4) + 4) % 4);
    const double root = roots[chord];
    if (inBar == 0) {
      for (double f : {root, root * thirds[chord], root * 1.5}) add(t, 4 * period, note(f, 0.06, 0.03));
      add(t, 2 * period, note(root / 4, 0.25, 0.005));
    } else if (inBar == 2) {
      add(t, 2 * period, note(root * 1.5 / 4, 0.2, 0.005));
    }
  }
  std::vector<std::int16_t> out(n);
  for (std::size_t i = 0; i < n; ++i) {
    out[i] = static_cast<std::int16_t>(std::clamp(mix[i] * 0.5 * 32767.0, -32768.0, 32767.0));
  }
  return out;
}

}  // namespace vantelo::test
