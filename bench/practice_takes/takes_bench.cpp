// Takes played against the reference, with the real players on the real practice screen:
//   takes_bench drift compare|ghost SPEED SECONDS REFERENCE TAKE
//       the take on the right of "并排" (or as the ghost in solo) while the reference plays at
//       SPEED: once in every 100 ms, the frames the views last painted (read back from the frame
//       numbers the media carry) and both live positions at once; the drift is the follower's
//       frame (or position) minus the place the take's mapping asks for; and the soft sync's
//       corrections (the seeks and rate changes the follower is asked for between the
//       transport's requests)
//   takes_bench load solo|ghost|camera|ghost-camera SECONDS REFERENCE TAKE
//       CPU share (user + system over wall time) and peak resident memory of the process while
//       the reference plays, alone, with the ghost following, with follow mode's camera preview,
//       or with both
//   takes_bench all REFERENCE TAKE [SECONDS]
//       every case above, each in a process of its own (the peak memory is per case), with the
//       load average before and after each
// VANTELO_BENCH_DUMP=FILE writes the drift samples (time, reference, target, follower, drift);
// VANTELO_BENCH_TRACE=FILE every frame rendered, position reported, paint and sample.

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QRandomGenerator>
#include <QTextStream>
#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <optional>
#include <qcoro/qcorotimer.h>
#include <vector>

#include "../common/event_loop_wait.h"
#include "core/async/run_detached.h"
#include "core/logging.h"
#include "features/practice/presentation/controller/practice_compare.h"
#include "features/practice/presentation/controller/practice_ghost.h"
#include "features/recording/presentation/widgets/follow_selfie_pip.h"
#include "takes_rig.h"
#include "takes_trace.h"

using namespace vantelo;
using namespace vantelo::bench;
using std::chrono::microseconds;
using std::chrono::milliseconds;

namespace {

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t index = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
  return values[index];
}

qint64 millis(microseconds t) { return std::chrono::duration_cast<milliseconds>(t).count(); }

enum class Follower { compare, ghost };

MediaPlayerController* followerOf(TakesRig& rig, Follower which) {
  return which == Follower::compare ? rig.controller()->comparePart()->secondary()
                                    : rig.controller()->ghostPart()->ghost();
}

qint64 targetOf(TakesRig& rig, Follower which, qint64 referenceMs) {
  return which == Follower::compare ? rig.controller()->comparePart()->comparisonPosition(referenceMs)
                                    : rig.controller()->ghostPart()->ghostPosition(referenceMs);
}

bool idle(TakesRig& rig) { return !rig.controller()->transportBusy(); }

bool setSpeed(TakesRig& rig, double speed) {
  runDetached(rig.controller()->setSpeed(speed), lcPractice, "bench speed");
  return runUntil([&] { return std::abs(rig.primary()->speed() - speed) < 1e-9 && idle(rig); }, 5000);
}

bool seekTo(TakesRig& rig, qint64 ms) {
  runDetached(rig.controller()->seekReference(ms), lcPractice, "bench seek");
  return runUntil([&] { return std::abs(rig.controller()->primaryPositionMs() - ms) < 40 && idle(rig); }, 5000);
}

bool ghostOn(TakesRig& rig) {
  runDetached(rig.controller()->ghostPart()->toggleGhost(), lcPractice, "bench ghost");
  return runUntil([&] { return rig.controller()->ghostPart()->ghostOn(); }, 10000);
}

bool playAll(TakesRig& rig, MediaPlayerController* follower) {
  runDetached(rig.controller()->togglePlay(), lcPractice, "bench play");
  return runUntil([&] { return rig.primary()->isPlaying() && (!follower || follower->isPlaying()) && idle(rig); },
                  15000);
}

// The take on the right of the comparison (the history's "与参考对照"): the reference at the
// take's start and rate, its section looped; or the ghost of the last recording in solo.
bool startFollowing(TakesRig& rig, Follower which, double speed) {
  if (which == Follower::compare) {
    runDetached(rig.controller()->compareTake(rig.take().id()), lcPractice, "bench compare take");
    if (!runUntil(
            [&] {
              return rig.controller()->mode() == PracticeMode::compare &&
                     rig.controller()->comparePart()->compareTake() && rig.controller()->comparePart()->secondary() &&
                     idle(rig);
            },
            15000))
      return false;
  } else {
    if (!seekTo(rig, kTakeStartMs) || !ghostOn(rig)) return false;
  }
  if (!setSpeed(rig, speed)) return false;
  runFor(300);
  return playAll(rig, followerOf(rig, which));
}

struct Sample {
  qint64 atMs;
  qint64 referenceMs;
  qint64 targetMs;
  qint64 followerMs;
  qint64 cachedReferenceMs;  // the places the players last reported, as the tick reads them
  qint64 cachedFollowerMs;
  // The places of the frames the views last painted when the sample was asked (none: unknown).
  std::optional<double> screenReferenceMs;
  std::optional<double> screenFollowerMs;
};

// The frames on screen, beside the positions the players report.
struct Screen {
  FrameTrace* trace = nullptr;
  int reference = -1;
  int follower = -1;
};

// Both live positions asked at once, once in every 100 ms of the steady clock, at a moment drawn
// at random within those 100 ms. Both places are those of the frames shown, so the drift seen
// jumps by up to a frame with the moment it is looked at; 100 ms is exactly three frames of the
// reference, and samples taken at even steps of 100 ms would all fall on the same moment of its
// frames (which slides only slowly as its sound clock and the steady clock part), and show that
// moment's drift for the drift of the whole picture.
QCoro::Task<void> sampleDrift(TakesRig* rig, Follower which, int count, std::vector<Sample>* out, bool* done,
                              Screen screen) {
  QElapsedTimer clock;
  clock.start();
  QRandomGenerator random(20261231);  // the same moments in every run
  for (int i = 0; i < count; ++i) {
    const qint64 at = qint64(i) * 100 + qint64(random.bounded(100));
    if (at > clock.elapsed()) co_await QCoro::sleepFor(milliseconds(at - clock.elapsed()));
    MediaPlayerController* follower = followerOf(*rig, which);
    if (!follower) break;
    const qint64 cachedA = millis(rig->primary()->position());
    const qint64 cachedB = millis(follower->position());
    const qint64 askedUs = screen.trace->nowUs();
    const std::optional<double> shownA = screen.trace->onScreenMs(screen.reference);
    const std::optional<double> shownB = screen.trace->onScreenMs(screen.follower);
    QCoro::Task<microseconds> a = rig->primary()->samplePosition();
    QCoro::Task<microseconds> b = follower->samplePosition();
    const microseconds pa = co_await std::move(a);
    const microseconds pb = co_await std::move(b);
    screen.trace->sample(askedUs, pa.count(), pb.count());
    out->push_back(
        {clock.elapsed(), millis(pa), targetOf(*rig, which, millis(pa)), millis(pb), cachedA, cachedB, shownA, shownB});
  }
  *done = true;
}

void dumpSamples(const std::vector<Sample>& samples) {
  const QString path = qEnvironmentVariable("VANTELO_BENCH_DUMP");
  if (path.isEmpty()) return;
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
  QTextStream out(&file);
  out << "at_ms,reference_ms,target_ms,follower_ms,drift_ms,cached_reference_ms,cached_follower_ms\n";
  for (const Sample& s : samples)
    out << s.atMs << ',' << s.referenceMs << ',' << s.targetMs << ',' << s.followerMs << ','
        << (s.followerMs - s.targetMs) << ',' << s.cachedReferenceMs << ',' << s.cachedFollowerMs << '\n';
}

int runDrift(Follower which, double speed, int seconds, const QString& reference, const QString& takeVideo) {
  const QString load = loadAverage();
  TakesRig rig(reference, takeVideo);
  if (!rig.ready()) return 1;
  if (!startFollowing(rig, which, speed)) {
    std::fprintf(stderr, "the take did not start playing beside the reference\n");
    return 1;
  }
  runFor(1000);
  auto* counted = dynamic_cast<CountingPlayer*>(followerOf(rig, which));
  const int seeksBefore = counted ? counted->seeks : 0;
  const int ratesBefore = counted ? counted->rateChanges : 0;
  // The drift as the soft sync sees it on each primary tick: both players' last reported places.
  std::vector<std::pair<qint64, qint64>> tickDrift;
  QElapsedTimer tickClock;
  tickClock.start();
  QObject::connect(rig.primary(), &MediaPlayerController::changed, rig.screen(), [&] {
    MediaPlayerController* follower = followerOf(rig, which);
    if (!follower || !follower->isPlaying()) return;
    const qint64 target = targetOf(rig, which, rig.controller()->primaryPositionMs());
    tickDrift.emplace_back(tickClock.elapsed(), millis(follower->position()) - target);
  });
  // The drift on screen integrated over time, from every frame of either player.
  struct Integrated {
    qint64 shown = 0, at = -1;
    std::vector<std::pair<qint64, double>> weighted;  // (time, drift × duration)
  } integrated;
  const auto observe = [&] {
    MediaPlayerController* follower = followerOf(rig, which);
    if (!follower || !follower->isPlaying()) return;
    const qint64 now = tickClock.elapsed();
    if (integrated.at >= 0)
      integrated.weighted.emplace_back(now, double(integrated.shown) * double(now - integrated.at));
    integrated.shown = millis(follower->position()) - targetOf(rig, which, rig.controller()->primaryPositionMs());
    integrated.at = now;
  };
  QObject::connect(rig.primary(), &MediaPlayerController::changed, rig.screen(), observe);
  if (MediaPlayerController* follower = followerOf(rig, which))
    QObject::connect(follower, &MediaPlayerController::changed, rig.screen(), observe);
  // The frames on screen: the ghost's are drawn in the reference's view.
  FrameTrace trace(qEnvironmentVariable("VANTELO_BENCH_TRACE"));
  Screen screen{&trace, trace.watch(rig.primary(), "ref", rig.primary()), -1};
  if (MediaPlayerController* follower = followerOf(rig, which))
    screen.follower = trace.watch(follower, "follower", which == Follower::ghost ? rig.primary() : follower);
  std::vector<Sample> samples;
  bool done = false;
  runDetached(sampleDrift(&rig, which, seconds * 10, &samples, &done, screen), lcPractice, "bench drift");
  (void)runUntil([&] { return done; }, seconds * 2000 + 10000);
  counted = dynamic_cast<CountingPlayer*>(followerOf(rig, which));
  const int seeks = counted ? counted->seeks - seeksBefore : -1;
  const int rates = counted ? counted->rateChanges - ratesBefore : -1;
  runDetached(rig.controller()->pausePlayers(), lcPractice, "bench pause");
  runFor(300);
  dumpSamples(samples);
  if (samples.empty()) return 1;
  if (!qEnvironmentVariableIsEmpty("VANTELO_BENCH_DUMP")) {
    // The tick's view, in 5 s windows: its mean against the sampled drift's mean.
    for (qint64 from = 0; from < seconds * 1000; from += 5000) {
      double tickSum = 0, sampleSum = 0;
      int ticks = 0, sampled = 0;
      for (const auto& [at, d] : tickDrift)
        if (at >= from && at < from + 5000) tickSum += double(d), ++ticks;
      for (const Sample& s : samples)
        if (s.atMs >= from && s.atMs < from + 5000) sampleSum += double(s.followerMs - s.targetMs), ++sampled;
      double area = 0, span = 0;
      qint64 last = -1;
      for (const auto& [at, w] : integrated.weighted)
        if (at >= from && at < from + 5000) {
          area += w;
          if (last < 0) last = at;
          span = double(at - last);
        }
      std::printf(
          "  %3lld-%3lld s: tick drift mean %6.1f ms (%d ticks), sampled drift mean %6.1f ms, "
          "integrated %6.1f ms\n",
          from / 1000, (from + 5000) / 1000, ticks ? tickSum / ticks : 0.0, ticks, sampled ? sampleSum / sampled : 0.0,
          span > 0 ? area / span : 0.0);
    }
  }

  std::vector<double> drift;
  std::vector<double> signedDrift;
  for (const Sample& s : samples) {
    drift.push_back(double(std::llabs(s.followerMs - s.targetMs)));
    signedDrift.push_back(double(s.followerMs - s.targetMs));
  }
  // On screen: the follower's frame painted against the place the reference's painted frame
  // asks for.
  std::vector<double> screenDrift;
  std::vector<double> screenSigned;
  if (trace.framesNumbered())
    for (const Sample& s : samples) {
      if (!s.screenReferenceMs || !s.screenFollowerMs) continue;
      const double d = *s.screenFollowerMs - double(targetOf(rig, which, std::llround(*s.screenReferenceMs)));
      screenDrift.push_back(std::abs(d));
      screenSigned.push_back(d);
    }
  const double screenMean = screenSigned.empty()
                                ? 0.0
                                : std::accumulate(screenSigned.begin(), screenSigned.end(), 0.0) / screenSigned.size();
  const auto over = [&](double limit) {
    return std::count_if(drift.begin(), drift.end(), [limit](double d) { return d > limit; });
  };
  const double minutes = (samples.back().atMs - samples.front().atMs) / 60000.0;
  const char* name = which == Follower::compare ? "compare (take on the right)" : "ghost";
  std::printf("%s, reference at %.2fx (take at %.4fx), %zu samples every 100 ms, load %s -> %s\n", name, speed,
              speed / kTakeSpeed, samples.size(), qPrintable(load), qPrintable(loadAverage()));
  if (screenDrift.empty()) {
    std::printf("  on screen: not measured (the media carry no frame numbers; make_media.sh marks them)\n");
  } else {
    std::printf(
        "  on screen (the frames last painted): |drift| p50 %5.1f ms  p95 %5.1f ms  max %5.1f ms  (goal p95 <= 33 ms); "
        "signed mean %6.1f ms, p5 %6.1f ms, p95 %6.1f ms (%zu samples)\n",
        percentile(screenDrift, 0.5), percentile(screenDrift, 0.95),
        *std::max_element(screenDrift.begin(), screenDrift.end()), screenMean, percentile(screenSigned, 0.05),
        percentile(screenSigned, 0.95), screenDrift.size());
  }
  std::printf("  reported positions: |drift| p50 %5.1f ms  p95 %5.1f ms  max %5.1f ms\n", percentile(drift, 0.5),
              percentile(drift, 0.95), *std::max_element(drift.begin(), drift.end()));
  std::printf(
      "  reported signed drift p5 %6.1f ms  p50 %6.1f ms  p95 %6.1f ms; %zd samples over 33 ms, %zd over 120 ms\n",
      percentile(signedDrift, 0.05), percentile(signedDrift, 0.5), percentile(signedDrift, 0.95), over(33), over(120));
  {
    double area = 0;
    const qint64 from = integrated.weighted.empty() ? 0 : integrated.weighted.front().first;
    const qint64 to = integrated.weighted.empty() ? 0 : integrated.weighted.back().first;
    for (const auto& [at, w] : integrated.weighted) area += w;
    std::printf("  reported positions averaged over time from every frame of either player: %6.1f ms\n",
                to > from ? area / double(to - from) : 0.0);
  }
  std::printf("  soft sync corrections %5.1f /min (%d seeks, %d rate changes in %.1f s)\n",
              (seeks + rates) / std::max(minutes, 1e-9), seeks, rates, minutes * 60);
  std::printf(
      "RESULT drift %s %.2f screen_p50=%.1f screen_p95=%.1f screen_mean=%.1f reported_p50=%.1f reported_p95=%.1f "
      "corrections_per_min=%.1f\n",
      which == Follower::compare ? "compare" : "ghost", speed, percentile(screenDrift, 0.5),
      percentile(screenDrift, 0.95), screenMean, percentile(drift, 0.5), percentile(drift, 0.95),
      (seeks + rates) / std::max(minutes, 1e-9));
  return 0;
}

// --- CPU and memory ---

// Whether the program draws the ghost over the reference picture now: its corner label
// "实验叠影" shows on the stage while it does (solo and follow mode).
bool ghostDrawn(TakesRig& rig) {
  for (const QLabel* label : rig.screen()->findChildren<QLabel*>())
    if (label->isVisible() && label->text().startsWith(QStringLiteral("实验叠影"))) return true;
  return false;
}

struct PaintCounter : QObject {
  int paints = 0;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return QObject::eventFilter(watched, event);
  }
};

int runLoad(const QString& phase, int seconds, const QString& reference, const QString& takeVideo) {
  const bool withGhost = phase == QLatin1String("ghost") || phase == QLatin1String("ghost-camera");
  const bool withCamera = phase == QLatin1String("camera") || phase == QLatin1String("ghost-camera");
  const QString load = loadAverage();
  TakesRig rig(reference, takeVideo);
  if (!rig.ready() || !seekTo(rig, kTakeStartMs)) return 1;
  if (withGhost && !ghostOn(rig)) {
    std::fprintf(stderr, "the ghost did not open\n");
    return 1;
  }
  PaintCounter pipPaints;
  if (withCamera) {
    runDetached(rig.controller()->chooseMode(PracticeMode::follow), lcPractice, "bench follow mode");
    FollowSelfiePip* pip = nullptr;
    const bool cameraReady = runUntil(
        [&] {
          pip = rig.screen()->findChild<FollowSelfiePip*>();
          return rig.controller()->mode() == PracticeMode::follow && pip && pip->badgeText() == QStringLiteral("自拍");
        },
        15000);
    if (!cameraReady) {
      std::fprintf(stderr, "the camera preview did not start\n");
      return 1;
    }
    pip->installEventFilter(&pipPaints);
  }
  MediaPlayerController* ghost = withGhost ? rig.controller()->ghostPart()->ghost() : nullptr;
  if (!playAll(rig, ghost)) {
    std::fprintf(stderr, "playback did not start\n");
    return 1;
  }
  runFor(2000);
  const int paintsBefore = pipPaints.paints;
  const ProcessUse before = processUse();
  QElapsedTimer wall;
  wall.start();
  double rssMax = 0;
  while (wall.elapsed() < seconds * 1000) {
    runFor(500);
    rssMax = std::max(rssMax, processUse().rssMiB);
  }
  const ProcessUse after = processUse();
  const double elapsed = wall.nsecsElapsed() / 1e9;
  const bool stillPlaying = rig.primary()->isPlaying() && (!ghost || ghost->isPlaying());
  const char* drawn = !withGhost ? "" : (ghostDrawn(rig) ? ", ghost drawn over the reference" : ", ghost NOT drawn");
  std::printf(
      "%-13s %5.1f %% CPU (user+sys of one core), peak RSS %6.1f MiB (max sampled %6.1f MiB)%s%s; "
      "camera preview %4.1f paints/s; load %s -> %s\n",
      qPrintable(phase), 100.0 * (after.cpuSeconds - before.cpuSeconds) / elapsed, after.peakRssMiB, rssMax, drawn,
      stillPlaying ? "" : " [PLAYBACK STOPPED]", (pipPaints.paints - paintsBefore) / elapsed, qPrintable(load),
      qPrintable(loadAverage()));
  std::printf("RESULT load %s cpu=%.1f peak_rss=%.1f\n", qPrintable(phase),
              100.0 * (after.cpuSeconds - before.cpuSeconds) / elapsed, after.peakRssMiB);
  runDetached(rig.controller()->pausePlayers(), lcPractice, "bench pause");
  runFor(300);
  return stillPlaying ? 0 : 1;
}

// Every case in a process of its own.
int runAll(const QString& self, const QString& reference, const QString& takeVideo, int seconds) {
  std::printf("all cases, %d s each, cores %s, load %s\n", seconds,
              qPrintable(qEnvironmentVariable("VANTELO_BENCH_CORES", QStringLiteral("(not given)"))),
              qPrintable(loadAverage()));
  std::fflush(stdout);
  QList<QStringList> cases;
  for (const char* follower : {"compare", "ghost"})
    for (const char* speed : {"1.0", "0.7"})
      cases.push_back({QStringLiteral("drift"), QLatin1String(follower), QLatin1String(speed)});
  for (const char* phase : {"solo", "camera", "ghost-camera"})
    cases.push_back({QStringLiteral("load"), QLatin1String(phase)});
  int failures = 0;
  for (QStringList args : cases) {
    args << QString::number(seconds) << reference << takeVideo;
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(self, args);
    child.waitForFinished(-1);
    const QByteArray out = child.readAllStandardOutput();
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    std::fflush(stdout);
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
      std::printf("FAILED: %s\n", qPrintable(args.join(QLatin1Char(' '))));
      ++failures;
    }
  }
  return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
  // The camera of follow mode: the FFmpeg test source paced like a webcam, unless told otherwise.
  if (qEnvironmentVariableIsEmpty("VANTELO_CAMERA_INPUT"))
    qputenv("VANTELO_CAMERA_INPUT", "lavfi:testsrc2=size=640x480:rate=30");
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  const QStringList args = app.arguments();
  const QString mode = args.value(1);
  if (mode == QLatin1String("drift") && args.size() >= 7) {
    const Follower which = args[2] == QLatin1String("ghost") ? Follower::ghost : Follower::compare;
    return runDrift(which, args[3].toDouble(), args[4].toInt(), args[5], args[6]);
  }
  if (mode == QLatin1String("load") && args.size() >= 6) return runLoad(args[2], args[3].toInt(), args[4], args[5]);
  if (mode == QLatin1String("all") && args.size() >= 4)
    return runAll(app.applicationFilePath(), args[2], args[3], args.size() > 4 ? args[4].toInt() : 60);
  std::fprintf(stderr,
               "usage: takes_bench drift compare|ghost SPEED SECONDS REFERENCE TAKE\n"
               "       takes_bench load solo|ghost|camera|ghost-camera SECONDS REFERENCE TAKE\n"
               "       takes_bench all REFERENCE TAKE [SECONDS]\n");
  return 2;
}
