// In-process analysis time of 90 s of audio (the service's limit): parsing and the whole
// analysis of a 22 050 Hz mono WAV. Usage: beats_analysis_speed [FILE.wav] [benchmark flags];
// without a file a 90 s drum pattern is generated. The whole-process comparison with
// `aubio tempo` on the same file is in README.md.
#include "infrastructure/analysis/local_bpm_analyzer.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <cmath>
#include <numbers>
#include <random>

namespace {

QByteArray gWav;

QByteArray generated() {
  const int rate = 22050;
  const int n = 90 * rate;
  std::vector<std::int16_t> s(n, 0);
  std::mt19937 rng(1);
  std::uniform_real_distribution<double> noise(-1, 1);
  const double period = 60.0 / 126;
  for (double t = 0.1; t < 90; t += period / 2) {
    const int start = static_cast<int>(t * rate);
    for (int i = 0; i < 2000 && start + i < n; ++i) {
      s[start + i] = static_cast<std::int16_t>(8000 * noise(rng) * std::exp(-i / 300.0));
    }
  }
  QByteArray wav("RIFF");
  auto u32 = [&](quint32 v) { wav.append(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](quint16 v) { wav.append(reinterpret_cast<const char*>(&v), 2); };
  u32(36 + 2 * n);
  wav.append("WAVEfmt ");
  u32(16);
  u16(1);
  u16(1);
  u32(rate);
  u32(rate * 2);
  u16(2);
  u16(16);
  wav.append("data");
  u32(2 * n);
  wav.append(reinterpret_cast<const char*>(s.data()), 2 * n);
  return wav;
}

void BM_Analyze90s(benchmark::State& state) {
  for (auto _ : state) {
    vantelo::Json r = vantelo::LocalBpmAnalyzer::analyzeWavBytes(gWav, 90.0);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_Analyze90s)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && argv[1][0] != '-') {
    QFile f(QString::fromLocal8Bit(argv[1]));
    if (!f.open(QIODevice::ReadOnly)) return 1;
    gWav = f.readAll();
    --argc;
    ++argv;
  } else {
    gWav = generated();
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
