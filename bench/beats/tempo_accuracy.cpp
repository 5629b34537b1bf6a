// Tempo accuracy of the on-device analyzer on songs with a known constant tempo, side by side
// with reference tools run on the same files in the same run.
//
// Usage: beats_tempo_accuracy CORPUS_DIR [--no-reference] [--verbose] [--offset SECONDS]
// (--offset skips the references: they always analyse whole files)
// CORPUS_DIR holds corpus.tsv (name, tempo, source) and <name>.wav (see make_corpus.py).
// Figures per tool:
//   Acc1  share of songs whose tempo lies within 4 % of the true one;
//   Acc2  the same, also accepting 1/3, 1/2, 2 and 3 times the true tempo;
//   Grid  share of true beats (k * 60 / tempo from the start) over the first 60 s that lie within
//         ±70 ms of the constant grid the tool's answer defines (tempo + one beat time);
//   Held  share of songs whose grid holds every one of those beats;
//   Time  total wall time of the tool over the corpus.
#include "infrastructure/analysis/local_bpm_analyzer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTextStream>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace {

struct Song {
  QString name;
  double tempo = 0;
  QString path;
  double seconds = 0;  // length of the render
};

struct Answer {
  double bpm = 0;
  std::optional<double> oneTime;  // a beat of the tool's grid
  double seconds = -1;            // the tool's own time when only part of its work counts
};

struct Tally {
  int songs = 0, acc1 = 0, acc2 = 0;
  double gridShareSum = 0;
  int gridSongs = 0;
  int gridHeld = 0;  // songs whose grid holds every true beat of the first 60 s
  double seconds = 0;
};

bool within(double est, double truth, double tol = 0.04) { return std::abs(est - truth) <= tol * truth; }

// Seconds cut from the start of every song (--offset): a second look at other parts of the
// same songs. The true beats then lie at k × 60 / tempo − offset.
double gOffset = 0;

// Over the first 60 s of the music, or the whole of a shorter song.
double gridShare(const Song& song, const Answer& a) {
  if (!a.oneTime || !(a.bpm > 0)) return 0;
  const double period = 60.0 / a.bpm;
  const double truePeriod = 60.0 / song.tempo;
  const double span = std::min(60.0, song.seconds - gOffset);
  int hit = 0, total = 0;
  for (int k = 0; k * truePeriod - gOffset < span; ++k) {
    const double t = k * truePeriod - gOffset;
    if (t < 0) continue;
    double d = std::fmod(t - *a.oneTime, period);
    if (d < 0) d += period;
    d = std::min(d, period - d);
    hit += d <= 0.070;
    ++total;
  }
  return total ? double(hit) / total : 0;
}

QString run(const QString& program, const QStringList& args) {
  QProcess p;
  p.setProcessChannelMode(QProcess::SeparateChannels);
  p.start(program, args);
  if (!p.waitForFinished(600000)) {
    p.kill();
    p.waitForFinished();
    return {};
  }
  return QString::fromUtf8(p.readAllStandardOutput());
}

std::vector<double> numbers(const QString& text) {
  std::vector<double> out;
  static const QRegularExpression re(QStringLiteral("-?[0-9]+(\\.[0-9]+)?"));
  for (const QString& line : text.split('\n', Qt::SkipEmptyParts)) {
    auto m = re.match(line);
    if (m.hasMatch()) out.push_back(m.captured(0).toDouble());
  }
  return out;
}

// A reference's beat list → its grid: the median tempo of its beats is not what it reports, so
// take the tool's own tempo and its first beat after 0.35 s as the grid's anchor.
std::optional<double> anchorOf(const std::vector<double>& beats) {
  for (double b : beats) {
    if (b >= 0.35) return b;
  }
  return beats.empty() ? std::nullopt : std::optional<double>(beats.front());
}

// The estimate exactly as first described: frame energy rise, integer-lag autocorrelation,
// peak-following beats, count "1" by the strongest early beat. Kept here only as the baseline
// the analyzer's figures are compared with.
std::optional<Answer> integerLagBaseline(const std::vector<std::int16_t>& samples, int rate, double maxSec) {
  const auto count = static_cast<long>(std::min<double>(samples.size(), std::floor(maxSec * rate)));
  if (rate < 8000 || count < rate) return std::nullopt;
  const long n = std::max<long>(1, (count - 512) / 512);
  std::vector<double> e(n), o(n, 0.0);
  for (long i = 0; i < n; ++i) {
    double sum = 0;
    const long to = std::min<long>(512 * i + 512, count);
    for (long j = 512 * i; j < to; ++j) sum += std::pow(samples[j] / 32768.0, 2);
    e[i] = std::sqrt(sum / (to - 512 * i));
  }
  for (long i = 1; i < n; ++i) o[i] = std::max(0.0, e[i] - e[i - 1]);
  for (long i = 1; i + 1 < n; ++i) o[i] = (o[i - 1] + 2 * o[i] + o[i + 1]) / 4;
  const double fr = double(rate) / 512;
  const long lagMin = std::clamp<long>(long(std::floor(fr * 60 / 180)), 1, n - 1);
  const long lagMax = std::clamp<long>(long(std::ceil(fr * 60 / 70)), lagMin + 1, n - 1);
  long best = lagMin;
  double bestR = -1;
  for (long lag = lagMin; lag <= lagMax; ++lag) {
    double r = 0;
    for (long j = 0; j + lag < n; ++j) r += o[j] * o[j + lag];
    if (r > bestR) {
      bestR = r;
      best = lag;
    }
  }
  double bpm = fr * 60 / best;
  while (bpm > 0 && bpm < 70) bpm *= 2;
  while (bpm > 180) bpm /= 2;
  bpm = std::clamp(bpm, 60.0, 200.0);
  const double p = fr * 60 / bpm;
  long first = 0;
  for (long i = 0; i < std::min<long>(n, long(std::ceil(2 * fr))); ++i) {
    if (o[i] > o[first]) first = i;
  }
  const long w = std::lround(p * 0.25);
  auto search = [&](double h) {
    const long c = std::lround(h);
    long b = c;
    for (long k = std::max<long>(1, c - w); k <= std::min<long>(n - 2, c + w); ++k) {
      if (o[k] >= o[b]) b = k;
    }
    return b;
  };
  std::vector<double> beats;
  std::vector<long> back;
  for (double h = first - p; h > 2; h = search(h) - p) back.push_back(search(h));
  for (auto it = back.rbegin(); it != back.rend(); ++it) beats.push_back(*it / fr);
  beats.push_back(first / fr);
  for (double h = first + p; h < n - 2; h = search(h) + p) beats.push_back(search(h) / fr);
  if (beats.size() < 4) return std::nullopt;
  double m = 1e-9;
  for (double v : o) m = std::max(m, v);
  std::vector<double> cand;
  for (double t : beats) {
    if (t >= 0.35 && cand.size() < 32) cand.push_back(t);
  }
  if (cand.empty()) cand.assign(beats.begin(), beats.begin() + std::min<std::size_t>(16, beats.size()));
  double one = cand.front(), bestScore = -1e9;
  for (double t : cand) {
    const long k = std::clamp<long>(std::lround(t * fr), 0, n - 1);
    const double score = o[k] / m - 0.05 * std::abs(t - cand.front());
    if (score > bestScore) {
      bestScore = score;
      one = t;
    }
  }
  return Answer{std::round(bpm * 100) / 100, std::round(one * 1000) / 1000};
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  const QStringList args = app.arguments();
  if (args.size() < 2) {
    std::fprintf(stderr, "usage: beats_tempo_accuracy CORPUS_DIR [--no-reference] [--verbose] [--offset SECONDS]\n");
    return 64;
  }
  const QDir dir(args[1]);
  // The reference tools always see whole files, so a look at later parts (--offset) is for the
  // on-device analyzer and its baseline only.
  const bool references = !args.contains("--no-reference") && !args.contains("--offset");
  const bool verbose = args.contains("--verbose");
  if (args.contains("--offset")) gOffset = args.value(args.indexOf("--offset") + 1).toDouble();
  const QString nodeModules = qEnvironmentVariable("VANTELO_NODE_REF", QDir::current().filePath("node_ref"));

  QFile tsv(dir.filePath("corpus.tsv"));
  if (!tsv.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "no corpus.tsv in %s (run make_corpus.py)\n", qPrintable(dir.path()));
    return 1;
  }
  std::vector<Song> songs;
  for (const QString& line : QString::fromUtf8(tsv.readAll()).split('\n', Qt::SkipEmptyParts)) {
    const QStringList f = line.split('\t');
    if (f.size() < 2) continue;
    Song song{f[0], f[1].toDouble(), dir.filePath(f[0] + ".wav")};
    QFile wav(song.path);
    if (!wav.open(QIODevice::ReadOnly)) continue;
    try {
      const vantelo::PcmMono pcm = vantelo::LocalBpmAnalyzer::_parseWavPcm16Mono(wav.readAll());
      song.seconds = static_cast<double>(pcm.samples.size()) / pcm.sampleRate;
    } catch (const std::exception&) {
      continue;
    }
    // A later look needs enough of the song left to say anything.
    if (gOffset > 0 && song.seconds - gOffset < 20) continue;
    songs.push_back(song);
  }

  using Tool = std::function<std::optional<Answer>(const Song&)>;
  struct NamedTool {
    QString name;
    Tool tool;
  };
  std::vector<NamedTool> tools;
  tools.push_back({"vantelo", [](const Song& s) -> std::optional<Answer> {
                     QFile f(s.path);
                     if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
                     try {
                       const QByteArray wav = f.readAll();
                       vantelo::Json r;
                       if (gOffset > 0) {
                         vantelo::PcmMono pcm = vantelo::LocalBpmAnalyzer::_parseWavPcm16Mono(wav);
                         const auto cut = std::min(pcm.samples.size(),
                                                   static_cast<std::size_t>(gOffset * pcm.sampleRate));
                         pcm.samples.erase(pcm.samples.begin(), pcm.samples.begin() + static_cast<std::ptrdiff_t>(cut));
                         r = vantelo::LocalBpmAnalyzer::analyzePcm16Mono(pcm.samples, pcm.sampleRate, 90.0);
                       } else {
                         r = vantelo::LocalBpmAnalyzer::analyzeWavBytes(wav, 90.0);
                       }
                       return Answer{r["bpm"].get<double>(), r["one_time"].get<double>()};
                     } catch (const std::exception&) {
                       return std::nullopt;
                     }
                   }});
  tools.push_back({"integer lags", [](const Song& s) -> std::optional<Answer> {
                     QFile f(s.path);
                     if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
                     try {
                       vantelo::PcmMono pcm = vantelo::LocalBpmAnalyzer::_parseWavPcm16Mono(f.readAll());
                       const auto cut = std::min(pcm.samples.size(),
                                                 static_cast<std::size_t>(gOffset * pcm.sampleRate));
                       pcm.samples.erase(pcm.samples.begin(), pcm.samples.begin() + static_cast<std::ptrdiff_t>(cut));
                       return integerLagBaseline(pcm.samples, pcm.sampleRate, 90.0);
                     } catch (const std::exception&) {
                       return std::nullopt;
                     }
                   }});
  if (references) {
    tools.push_back({"aubio tempo", [](const Song& s) -> std::optional<Answer> {
                       // `aubio tempo` prints its tempo ("120.00 bpm"); `aubio beat` the beat times of the same
                       // tracker, whose first beat after 0.35 s anchors its grid. Both run at 44.1 kHz, the rate
                       // their default frame sizes are made for (at the files' 22 050 Hz they read half tempi).
                       // Only the tempo run counts towards its time: the beat run repeats the same tracking.
                       QElapsedTimer timer;
                       timer.start();
                       const std::vector<double> tempo = numbers(run("aubio", {"tempo", "-r", "44100", "-i", s.path}));
                       const double seconds = timer.nsecsElapsed() / 1e9;
                       if (tempo.empty()) return std::nullopt;
                       const std::vector<double> beats = numbers(run("aubio", {"beat", "-r", "44100", "-i", s.path}));
                       return Answer{tempo.back(), anchorOf(beats), seconds};
                     }});
    tools.push_back(
        {"bpm (bpm-tools)", [](const Song& s) -> std::optional<Answer> {
           const QString out = run("sh", {"-c", "sox \"$0\" -t raw -r 44100 -e float -c 1 - | bpm", s.path});
           bool ok = false;
           const double bpm = out.trimmed().toDouble(&ok);
           if (!ok) return std::nullopt;
           return Answer{bpm, std::nullopt};
         }});
    // The npm references: each script prints its tempo, then its beat times.
    auto nodeTool = [&](const QString& script) {
      return [script, nodeModules](const Song& s) -> std::optional<Answer> {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("NODE_PATH", nodeModules + "/node_modules");
        p.setProcessEnvironment(env);
        p.start("node", {script, s.path});
        if (!p.waitForFinished(600000)) return std::nullopt;
        const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        if (lines.size() < 2) return std::nullopt;
        std::vector<double> beats;
        for (const QString& b : lines[1].split(' ', Qt::SkipEmptyParts)) beats.push_back(b.toDouble());
        return Answer{lines[0].toDouble(), anchorOf(beats)};
      };
    };
    tools.push_back({"music-tempo (node)", nodeTool(QStringLiteral(VANTELO_BEATS_BENCH_DIR "/music_tempo_ref.js"))});
    tools.push_back({"essentia.js (node)", nodeTool(QStringLiteral(VANTELO_BEATS_BENCH_DIR "/essentia_ref.js"))});
  }

  std::map<QString, Tally> tally;
  std::printf("%-44s %7s", "song", "true");
  for (const NamedTool& t : tools) std::printf(" | %-18s", qPrintable(t.name));
  std::printf("\n");
  for (const Song& s : songs) {
    std::printf("%-44s %7.2f", qPrintable(s.name), s.tempo);
    for (const NamedTool& named : tools) {
      QElapsedTimer timer;
      timer.start();
      const std::optional<Answer> a = named.tool(s);
      Tally& t = tally[named.name];
      t.seconds += a && a->seconds >= 0 ? a->seconds : timer.nsecsElapsed() / 1e9;
      ++t.songs;
      if (!a) {
        std::printf(" | %-18s", "failed");
        continue;
      }
      const bool a1 = within(a->bpm, s.tempo);
      const bool a2 = a1 || within(a->bpm, s.tempo * 2) || within(a->bpm, s.tempo / 2) || within(a->bpm, s.tempo * 3) ||
                      within(a->bpm, s.tempo / 3);
      t.acc1 += a1;
      t.acc2 += a2;
      QString grid = "   -";
      if (a->oneTime) {
        const double g = gridShare(s, *a);
        t.gridShareSum += g;
        ++t.gridSongs;
        t.gridHeld += g >= 0.999;
        grid = QString::asprintf("%4.0f%%", g * 100);
      }
      std::printf(" | %7.2f %s %s", a->bpm, a1 ? "1" : (a2 ? "2" : "x"), qPrintable(grid));
      if (verbose && a->oneTime) {
        // Where the grid's anchor lies relative to the nearest true beat.
        double d = std::fmod(*a->oneTime + gOffset, 60.0 / s.tempo);
        std::printf(" [one %.3f off %+.0f ms]", *a->oneTime, 1000 * (d > 30.0 / s.tempo ? d - 60.0 / s.tempo : d));
      }
    }
    std::printf("\n");
    std::fflush(stdout);
  }
  std::printf("\n%-20s %6s %6s %8s %8s %9s\n", "tool", "Acc1", "Acc2", "Grid", "Held", "Time (s)");
  for (const NamedTool& named : tools) {
    const Tally& t = tally[named.name];
    const double n = std::max(1, t.songs);
    const QString grid = t.gridSongs ? QString::asprintf("%.1f%%", 100 * t.gridShareSum / t.songs) : "-";
    const QString held = t.gridSongs ? QString::asprintf("%.1f%%", 100.0 * t.gridHeld / t.songs) : "-";
    std::printf("%-20s %5.1f%% %5.1f%% %7s %7s %9.2f\n", qPrintable(named.name), 100 * t.acc1 / n, 100 * t.acc2 / n,
                qPrintable(grid), qPrintable(held), t.seconds);
  }
  return 0;
}
