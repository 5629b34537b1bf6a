// Comparison benchmarks with the real player: how far the second video drifts from the reference
// while both play side by side, how long a switch into comparison takes until both play, how long
// an offset change takes until both play again, and the CPU time and memory of the two players
// beside two `mpv` processes playing the same files.

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <qcoro/qcorotimer.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "core/async/run_detached.h"
#include "core/channel/channel_registry.h"
#include "core/logging.h"
#include "core/ports/media_player_controller.h"
#include "features/practice/presentation/controller/practice_compare.h"
#include "features/practice/presentation/screens/practice_screen.h"
#include "infrastructure/media/playback/video_player_adapter.h"
#include "mpv_video_player_factory.h"
#include "playback_timing_component.h"
#include "ui/widgets/navigator.h"

using namespace vantelo;
using std::chrono::microseconds;
using std::chrono::milliseconds;

namespace {

// Drives a practice screen with two players in one of four modes: drift during steady play,
// switches into and out of comparison, offset changes, and recovery after a forced displacement.
// The chosen run builds a Bench, which owns what the screen depends on, starts controller actions
// as detached tasks and waits on the Qt event loop until the observed state matches. Longer
// sampling runs in coroutines that fill a vector and raise a flag when finished. The drift run
// also reads process figures from /proc and sets them beside two mpv processes.
double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  // Picks the nearest rank: 600 samples at p 0.95 give 0.95 * 599 + 0.5 = 569.55, index 569, the
  // 570th smallest. The empty case has to return earlier because size() - 1 would wrap.
  const size_t index = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
  return values[index];
}

// Cuts off the fraction, so 33900 microseconds become 33 and still pass a limit of 33 ms.
qint64 millis(microseconds t) { return std::chrono::duration_cast<milliseconds>(t).count(); }

// Finishes without suspending; the hash behind the pointer belongs to the Bench and must still
// exist when this is called.
QCoro::Task<void> storeWrite(QHash<QString, DancePack>* packs, DancePack pack) {
  packs->insert(pack.id, pack);
  co_return;
}

// CPU seconds (user + system) and resident memory of a process, from /proc.
struct ProcessUse {
  // Cumulative since the process started, so callers take two readings and subtract. Resident
  // memory is a momentary level and is used as read.
  double cpuSeconds = 0;
  double rssMiB = 0;
};

// A figure whose /proc file cannot be opened stays 0, as happens once the process has gone.
ProcessUse processUse(qint64 pid) {
  ProcessUse use;
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (stat.open(QIODevice::ReadOnly)) {
    const QByteArray text = stat.readAll();
    // The fields after the command name (which is in parentheses and may hold spaces).
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // With the pid and the command name cut off, fields[0] is the state, the third field of the
    // stat line. That makes fields[11] the user time and fields[12] the system time, both in clock
    // ticks, which is why they are divided by the tick rate.
    if (fields.size() > 13) {
      const double ticks = double(sysconf(_SC_CLK_TCK));
      use.cpuSeconds = (fields[11].toDouble() + fields[12].toDouble()) / ticks;
    }
  }
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (status.open(QIODevice::ReadOnly)) {
    for (const QByteArray& line : status.readAll().split('\n')) {
      // The kernel gives this value in kB, so 204800 becomes 200 MiB.
      if (line.startsWith("VmRSS:")) use.rssMiB = line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
  }
  return use;
}

// Members are destroyed in reverse order, so the navigator goes before the packs, factory and
// channels that the screen's services point to. The lambdas capture this, so a Bench must stay
// where it was constructed.
struct Bench {
  ChannelRegistry channels;
  MpvVideoPlayerFactory factory;
  QHash<QString, DancePack> packs;
  Navigator navigator;
  PracticeScreen* screen = nullptr;

  Bench(const QString& reference, const QString& second)
      : factory([] {
          MpvVideoPlayerOptions options;
          options.engine.extra = {{"ao", "null"}};
          return options;
        }()) {
    registerPlaybackTimingComponent(channels);
    DancePack pack;
    pack.id = QStringLiteral("pack_bench");
    pack.videoPath = reference;
    // Gives the pack its second video, which the switch into comparison needs.
    pack.compareVideoPath = second;
    pack.muted = false;
    packs.insert(pack.id, pack);
    PracticeServices services;
    services.packById = [this](const QString& id) -> std::optional<DancePack> {
      if (!packs.contains(id)) return std::nullopt;
      return packs.value(id);
    };
    services.upsertPack = [this](DancePack p) { return storeWrite(&packs, std::move(p)); };
    services.channels = &channels;
    PracticeScreenConfig config;
    config.packId = pack.id;
    config.primaryPlayerFactory = [this]() -> std::unique_ptr<MediaPlayerController> {
      return std::make_unique<VideoPlayerAdapter>(std::nullopt, &factory, &channels);
    };
    config.comparePlayerFactory = [this]() -> std::unique_ptr<MediaPlayerController> {
      return std::make_unique<VideoPlayerAdapter>(false, &factory, &channels);
    };
    screen = new PracticeScreen(config, services);
    navigator.resize(1280, 800);
    navigator.setRoot(new QWidget);
    navigator.push(screen);
    navigator.show();
  }

  PracticeController* controller() const { return screen->controller(); }
  PracticeCompare* compare() const { return controller()->comparePart(); }
  MediaPlayerController* primary() const { return controller()->primary(); }

  // Returns as soon as the open succeeds or fails, then reports success only for the former. The
  // other helpers are meant to be called after this has returned true.
  bool ready() {
    return QTest::qWaitFor([&] { return controller()->ready() || controller()->openError(); }, 10000) &&
           controller()->ready();
  }
  // The second player may be absent, hence the null check. Requiring an idle transport keeps a
  // moment in the middle of a transition, when both happen to be playing, from counting as
  // settled.
  bool bothPlaying() const {
    MediaPlayerController* second = compare()->secondary();
    return primary()->isPlaying() && second && second->isPlaying() && !controller()->transportBusy();
  }
  // Sets the speed first, then enters comparison, then starts playback, and waits for each step
  // before taking the next. Returns false at the first step that times out. It expects a paused
  // player, because the last step toggles playback.
  bool enterCompareAndPlay(double speed) {
    runDetached(controller()->setSpeed(speed), lcPractice, "bench speed");
    // The speed is a double, so it is matched within a tiny tolerance instead of exactly.
    if (!QTest::qWaitFor([&] { return std::abs(primary()->speed() - speed) < 1e-9 && !controller()->transportBusy(); },
                         5000))
      return false;
    runDetached(compare()->setMode(PracticeMode::compare), lcPractice, "bench compare");
    if (!QTest::qWaitFor([&] { return controller()->mode() == PracticeMode::compare && compare()->secondary(); },
                         10000))
      return false;
    QTest::qWait(300);
    runDetached(controller()->togglePlay(), lcPractice, "bench play");
    return QTest::qWaitFor([&] { return bothPlaying(); }, 10000);
  }
};

// Samples both live positions together every 100 ms.
QCoro::Task<void> sampleDrift(Bench* bench, int samples, std::vector<double>* drifts, bool* done) {
  for (int i = 0; i < samples; ++i) {
    // Fetched again for each sample, since comparison may have ended while the coroutine was
    // suspended. Leaving the loop still raises the flag, so the waiting caller is released.
    MediaPlayerController* second = bench->compare()->secondary();
    if (!second) break;
    // Both queries are started before either is awaited, since a QCoro task begins running when it
    // is created. Awaiting the first before starting the second would add that delay to the
    // measured drift.
    QCoro::Task<microseconds> a = bench->primary()->samplePosition();
    QCoro::Task<microseconds> b = second->samplePosition();
    const microseconds pa = co_await std::move(a);
    const microseconds pb = co_await std::move(b);
    // Maps the reference position to where the second video should be. If that is 5000 and the
    // second is at 4980, the drift is 20; the sign is dropped.
    const qint64 target = bench->compare()->comparisonPosition(millis(pa));
    drifts->push_back(double(std::abs(millis(pb) - target)));
    co_await QCoro::sleepFor(milliseconds(100));
  }
  *done = true;
}

// Filled by benchDrift. Here the CPU seconds are the difference over the measured stretch, while
// the memory is the reading at its end.
struct DriftFigures {
  std::vector<double> drifts;
  int corrections = 0;
  ProcessUse use;
};

// Returns 0 once at least one drift sample was taken, otherwise 1; the figures go into out.
int benchDrift(const QString& reference, const QString& second, double speed, int seconds, DriftFigures& out) {
  Bench bench(reference, second);
  if (!bench.ready()) {
    std::fprintf(stderr, "open failed\n");
    return 1;
  }
  if (!bench.enterCompareAndPlay(speed)) {
    std::fprintf(stderr, "compare did not start\n");
    return 1;
  }
  // A correction shows as the soft sync's "correcting" flag rising after the screen's tick.
  bool wasSyncing = false;
  // Keeps corrections during the settling second out of the count. The previous flag is tracked
  // all the same, so a correction already under way when counting starts is not taken for a new
  // one.
  bool counting = false;
  // Looks at the flag whenever the reference reports a change and counts rising edges: false,
  // true, true, false, true makes two.
  QObject::connect(bench.primary(), &MediaPlayerController::changed, bench.screen, [&] {
    const bool syncing = bench.compare()->compareSyncing();
    if (counting && syncing && !wasSyncing) ++out.corrections;
    wasSyncing = syncing;
  });
  QTest::qWait(1000);
  // Taken after opening and settling, so the cost of starting up is not charged to playback.
  const ProcessUse before = processUse(getpid());
  counting = true;
  bool done = false;
  // Ten samples per requested second: 60 seconds ask for 600. The wait is bounded at twice the
  // time plus 10 seconds, 130 seconds in this case, because a sample takes its query time on top
  // of the pause.
  runDetached(sampleDrift(&bench, seconds * 10, &out.drifts, &done), lcPractice, "bench drift");
  (void)QTest::qWaitFor([&] { return done; }, seconds * 2000 + 10000);
  counting = false;
  const ProcessUse after = processUse(getpid());
  out.use.cpuSeconds = after.cpuSeconds - before.cpuSeconds;
  out.use.rssMiB = after.rssMiB;
  // Stops both players before the Bench is torn down on return; the short wait lets the detached
  // pause run.
  runDetached(bench.controller()->pausePlayers(), lcPractice, "bench pause");
  QTest::qWait(300);
  return out.drifts.empty() ? 1 : 0;
}

// Two mpv processes playing the same files at the same rate in two 640 × 360 windows.
ProcessUse mpvReference(const QString& reference, const QString& second, double speed, int seconds) {
  std::vector<std::unique_ptr<QProcess>> players;
  int x = 0;
  for (const QString& file : {reference, second}) {
    auto process = std::make_unique<QProcess>();
    // The null audio output matches the setup of the players under test. Hardware decoding is off,
    // so decoding shows up as CPU time, and keep-open stops mpv from exiting at the end of a file,
    // which would leave no process to read.
    process->start(QStringLiteral("mpv"),
                   {QStringLiteral("--no-config"), QStringLiteral("--ao=null"), QStringLiteral("--no-terminal"),
                    QStringLiteral("--hwdec=no"), QStringLiteral("--keep-open=yes"),
                    QStringLiteral("--speed=%1").arg(speed), QStringLiteral("--geometry=640x360+%1+0").arg(x), file});
    x += 640;
    process->waitForStarted(5000);
    players.push_back(std::move(process));
  }
  // Startup and the first frames fall before the first reading and so are left out.
  QTest::qWait(2000);
  ProcessUse before, after;
  for (const auto& p : players) {
    const ProcessUse u = processUse(p->processId());
    before.cpuSeconds += u.cpuSeconds;
  }
  QTest::qWait(seconds * 1000);
  for (const auto& p : players) {
    const ProcessUse u = processUse(p->processId());
    after.cpuSeconds += u.cpuSeconds;
    // Resident memory counts shared pages in both processes, so this sum can exceed what the two
    // occupy together.
    after.rssMiB += u.rssMiB;
  }
  for (const auto& p : players) {
    p->terminate();
    // Asks for a normal exit first and kills a process that has not ended after 5 seconds.
    if (!p->waitForFinished(5000)) p->kill();
  }
  after.cpuSeconds -= before.cpuSeconds;
  return after;
}

// The two measurements run one after the other: the Bench is local to benchDrift and gone before
// mpv starts, so they do not compete for the processor.
int runDrift(const QString& reference, const QString& second, double speed, int seconds) {
  DriftFigures ours;
  if (benchDrift(reference, second, speed, seconds, ours) != 0) return 1;
  const ProcessUse mpv = mpvReference(reference, second, speed, seconds);
  // Scales corrections to a rate: 4 in a 30 second run are 4 / 0.5 = 8 per minute.
  const double minutes = seconds / 60.0;
  const auto over = [&](double limit) {
    // Strictly above the limit, so a drift of exactly 33 ms is within the goal.
    return std::count_if(ours.drifts.begin(), ours.drifts.end(), [limit](double d) { return d > limit; });
  };
  std::printf("speed %.2fx, %d s, %zu samples every 100 ms\n", speed, seconds, ours.drifts.size());
  std::printf("  %-34s p50 %5.1f ms  p95 %5.1f ms  max %5.1f ms  (goal p95 <= 33 ms, one frame)\n",
              "drift |second - mapped reference|", percentile(ours.drifts, 0.5), percentile(ours.drifts, 0.95),
              ours.drifts.empty() ? 0.0 : *std::max_element(ours.drifts.begin(), ours.drifts.end()));
  std::printf("  %-34s %zd of %zu over 33 ms, %zd over 120 ms\n", "samples beyond", over(33), ours.drifts.size(),
              over(120));
  std::printf("  %-34s %5.1f /min\n", "soft sync corrections", ours.corrections / minutes);
  // CPU seconds divided by the requested duration: 30 over 60 seconds prints 50 %. Several busy
  // threads can take it past 100 %.
  std::printf("  %-34s %5.1f %% of one core, RSS %6.1f MiB  |  two mpv processes: %5.1f %%, RSS %6.1f MiB\n",
              "CPU and memory (whole program)", 100.0 * ours.use.cpuSeconds / seconds, ours.use.rssMiB,
              100.0 * mpv.cpuSeconds / seconds, mpv.rssMiB);
  return 0;
}

// Starts playback in solo mode first, so the switches are measured from a running video. Any wait
// that times out ends the run with 1 and prints no figures.
int runModeSwitch(const QString& reference, const QString& second, int rounds) {
  Bench bench(reference, second);
  if (!bench.ready()) return 1;
  runDetached(bench.controller()->togglePlay(), lcPractice, "bench play");
  if (!QTest::qWaitFor([&] { return bench.primary()->isPlaying(); }, 5000)) return 1;
  std::vector<double> into, outOf;
  for (int i = 0; i < rounds; ++i) {
    // The pause lies outside the timer and lets the previous switch settle.
    QTest::qWait(700);
    QElapsedTimer timer;
    timer.start();
    runDetached(bench.compare()->setMode(PracticeMode::compare), lcPractice, "bench compare");
    // The mode alone is not enough, as it may change before the second player runs; the time ends
    // when both play with an idle transport.
    if (!QTest::qWaitFor([&] { return bench.controller()->mode() == PracticeMode::compare && bench.bothPlaying(); },
                         10000))
      return 1;
    into.push_back(double(timer.nsecsElapsed()) / 1e6);
    QTest::qWait(700);
    timer.restart();
    runDetached(bench.compare()->setMode(PracticeMode::solo), lcPractice, "bench solo");
    // Leaving is complete when the reference plays and the transport is idle; the second player is
    // not looked at, since solo mode does not need it.
    if (!QTest::qWaitFor(
            [&] {
              return bench.controller()->mode() == PracticeMode::solo && bench.primary()->isPlaying() &&
                     !bench.controller()->transportBusy();
            },
            10000))
      return 1;
    outOf.push_back(double(timer.nsecsElapsed()) / 1e6);
  }
  std::printf("%-44s p50 %6.1f ms  p95 %6.1f ms  max %6.1f ms  (n=%zu; open to first frame alone: 75-130 ms)\n",
              "solo -> compare, until both play", percentile(into, 0.5), percentile(into, 0.95),
              *std::max_element(into.begin(), into.end()), into.size());
  std::printf("%-44s p50 %6.1f ms  p95 %6.1f ms  max %6.1f ms  (n=%zu)\n", "compare -> solo, until the reference plays",
              percentile(outOf, 0.5), percentile(outOf, 0.95), *std::max_element(outOf.begin(), outOf.end()),
              outOf.size());
  return 0;
}

int runOffset(const QString& reference, const QString& second, int rounds) {
  Bench bench(reference, second);
  if (!bench.ready() || !bench.enterCompareAndPlay(1.0)) return 1;
  std::vector<double> resumed;
  for (int i = 0; i < rounds; ++i) {
    QTest::qWait(500);
    QElapsedTimer timer;
    timer.start();
    // The sign alternates, so consecutive rounds never ask for the same value.
    runDetached(bench.compare()->applyComparisonOffset(i % 2 == 0 ? 0.1 : -0.1), lcPractice, "bench offset");
    // The change is over when the transport is no longer busy and both play again.
    if (!QTest::qWaitFor([&] { return bench.bothPlaying(); }, 10000)) return 1;
    resumed.push_back(double(timer.nsecsElapsed()) / 1e6);
  }
  std::printf("%-44s p50 %6.1f ms  p95 %6.1f ms  max %6.1f ms  (n=%zu; pause, two exact seeks, start)\n",
              "offset change, until both play again", percentile(resumed, 0.5), percentile(resumed, 0.95),
              *std::max_element(resumed.begin(), resumed.end()), resumed.size());
  return 0;
}

// Pushes the second video 400 ms off while both play and times how long the soft sync takes to
// bring it back within one frame.
QCoro::Task<void> disturbAndRecover(Bench* bench, int rounds, std::vector<double>* recovered, bool* done) {
  for (int i = 0; i < rounds; ++i) {
    // Leaves two seconds between pushes so that the players run together again before the next
    // one.
    co_await QCoro::sleepFor(milliseconds(2000));
    MediaPlayerController* second = bench->compare()->secondary();
    if (!second) break;
    const microseconds at = co_await second->samplePosition();
    // Fetched again after the suspension above, because the earlier pointer may no longer be the
    // current second player.
    second = bench->compare()->secondary();
    if (!second) break;
    // Moves the second video ahead: from 10000 it goes to 10400. The timer starts after the seek
    // has finished, so seeking is not part of the recovery time.
    co_await second->seek(at + milliseconds(400));
    QElapsedTimer timer;
    timer.start();
    // Gives up after 5 seconds. Such a push adds no sample, which is how the printed count can
    // fall below the number of rounds.
    while (timer.elapsed() < 5000) {
      second = bench->compare()->secondary();
      // Leaves the polling loop alone; the check at the start of the next round ends the run if
      // there is still no second player.
      if (!second) break;
      QCoro::Task<microseconds> a = bench->primary()->samplePosition();
      QCoro::Task<microseconds> b = second->samplePosition();
      const microseconds pa = co_await std::move(a);
      const microseconds pb = co_await std::move(b);
      if (std::abs(millis(pb) - bench->compare()->comparisonPosition(millis(pa))) <= 33) {
        recovered->push_back(double(timer.elapsed()));
        break;
      }
      // Polls about every 20 ms plus the query time, which limits how finely the recovery time is
      // resolved.
      co_await QCoro::sleepFor(milliseconds(20));
    }
  }
  *done = true;
}

// Unlike the drift run, corrections are counted from the moment the handler is connected, so the
// number may include some that no push caused.
int runRecover(const QString& reference, const QString& second, int rounds) {
  Bench bench(reference, second);
  if (!bench.ready() || !bench.enterCompareAndPlay(1.0)) return 1;
  int corrections = 0;
  bool wasSyncing = false;
  QObject::connect(bench.primary(), &MediaPlayerController::changed, bench.screen, [&] {
    const bool syncing = bench.compare()->compareSyncing();
    if (syncing && !wasSyncing) ++corrections;
    wasSyncing = syncing;
  });
  std::vector<double> recovered;
  bool done = false;
  // The limit allows 8 seconds per round, enough for the 2 second pause, up to 5 seconds of
  // polling and the seek, plus 10 spare: 90 seconds for 10 rounds.
  runDetached(disturbAndRecover(&bench, rounds, &recovered, &done), lcPractice, "bench recover");
  (void)QTest::qWaitFor([&] { return done; }, rounds * 8000 + 10000);
  std::printf("%-44s p50 %6.1f ms  p95 %6.1f ms  (%zu of %d pushes recovered; %d corrections)\n",
              "second video pushed 400 ms off: back within 33 ms", percentile(recovered, 0.5),
              percentile(recovered, 0.95), recovered.size(), rounds, corrections);
  // One recovered push is enough for success; the printed count shows how many there were.
  return recovered.empty() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  // This and the platform default take effect only if set before the application object exists.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Set after QApplication, which on Unix takes over the environment's locale; libmpv expects a
  // point as the decimal separator.
  std::setlocale(LC_NUMERIC, "C");
  const QStringList args = app.arguments();
  // The program name, the mode and two video paths make four entries, required in all modes.
  if (args.size() < 4) {
    std::fprintf(stderr, "usage: compare_bench drift|mode|offset|recover REFERENCE SECOND [SPEED] [SECONDS|ROUNDS]\n");
    return 2;
  }
  const QString& mode = args[1];
  if (mode == QLatin1String("drift")) {
    // In drift mode the fifth entry is the speed and the sixth the seconds, whereas the other
    // modes read the fifth as their number of rounds.
    const double speed = args.size() > 4 ? args[4].toDouble() : 1.0;
    const int seconds = args.size() > 5 ? args[5].toInt() : 60;
    return runDrift(args[2], args[3], speed, seconds);
  }
  const int rounds = args.size() > 4 ? args[4].toInt() : 10;
  if (mode == QLatin1String("mode")) return runModeSwitch(args[2], args[3], rounds);
  if (mode == QLatin1String("offset")) return runOffset(args[2], args[3], rounds);
  if (mode == QLatin1String("recover")) return runRecover(args[2], args[3], rounds);
  std::fprintf(stderr, "unknown mode\n");
  return 2;
}
