// waveform_bench make VIDEO ROOT    — the envelope through the "vantelo/beats" channel (decoded on
//                                     a worker) and stored in ROOT's cache: one whole process, as
//                                     on the first opening of a video
// waveform_bench reuse VIDEO ROOT N — N openings that find the envelope in the cache: the
//                                     median time from the request to the envelope
// waveform_bench reduce             — the reference's reducer: 16-bit mono samples on stdin to
//                                     the lowest and highest of every 220, as the host does
// Each prints its figures on one line; peak memory is the process's (ru_maxrss).

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <limits>
#include <qcoro/qcorotask.h>
#include <sys/resource.h>
#include <vector>

#include "core/channel/channel_registry.h"
#include "features/practice/application/services/waveform_service.h"
#include "features/practice/data/waveform_cache.h"
#include "media/media_channels.h"

namespace {

using namespace vantelo;

long peakKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

AudioEnvelope loadOnce(ChannelRegistry& registry, const QString& root, const QString& video) {
  QCoro::Task<AudioEnvelope> task = loadWaveform(&registry, root, video);
  return QCoro::waitFor(std::move(task));
}

int reduce() {
  std::vector<int16_t> buffer(1 << 16);
  qint64 blocks = 0;
  qint64 samples = 0;
  int16_t lo = std::numeric_limits<int16_t>::max();
  int16_t hi = std::numeric_limits<int16_t>::min();
  std::vector<int16_t> peaks;
  int filled = 0;
  size_t got = 0;
  while ((got = std::fread(buffer.data(), 2, buffer.size(), stdin)) > 0) {
    for (size_t i = 0; i < got; ++i) {
      lo = std::min(lo, buffer[i]);
      hi = std::max(hi, buffer[i]);
      if (++filled == 220) {
        peaks.push_back(lo);
        peaks.push_back(hi);
        lo = std::numeric_limits<int16_t>::max();
        hi = std::numeric_limits<int16_t>::min();
        filled = 0;
        ++blocks;
      }
    }
    samples += qint64(got);
  }
  std::printf("reduce: %lld samples, %lld blocks, peak %ld KiB\n", (long long)samples, (long long)blocks, peakKiB());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
  if (mode == QStringLiteral("reduce")) return reduce();
  if (argc < 4 || (mode != QStringLiteral("make") && mode != QStringLiteral("reuse"))) {
    std::fprintf(stderr, "usage: waveform_bench make VIDEO ROOT | reuse VIDEO ROOT N | reduce\n");
    return 2;
  }
  QCoreApplication app(argc, argv);
  const QString video = QDir().absoluteFilePath(QString::fromLocal8Bit(argv[2]));
  const QString root = QString::fromLocal8Bit(argv[3]);
  ChannelRegistry registry;
  media::registerBeatsChannel(registry);
  if (mode == QStringLiteral("make")) {
    QFile::remove(WaveformCache(root).fileFor(video));
    QElapsedTimer clock;
    clock.start();
    const AudioEnvelope e = loadOnce(registry, root, video);
    std::printf("make: %.3f s, %d buckets, %lld ms of sound, peak %ld KiB\n", clock.nsecsElapsed() / 1e9,
                e.bucketCount(), (long long)e.durationMs, peakKiB());
    return 0;
  }
  const int runs = std::max(1, QString::fromLocal8Bit(argv[4]).toInt());
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    QElapsedTimer clock;
    clock.start();
    const AudioEnvelope e = loadOnce(registry, root, video);
    ms.push_back(clock.nsecsElapsed() / 1e6);
    if (e.isEmpty()) return 1;
  }
  std::sort(ms.begin(), ms.end());
  std::printf("reuse: median %.3f ms (min %.3f, max %.3f) over %d openings, peak %ld KiB\n", ms[ms.size() / 2],
              ms.front(), ms.back(), runs, peakKiB());
  return 0;
}
