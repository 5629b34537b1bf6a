// Practice screen benchmarks with the real player: the loop return gap and the primary tick.

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include "../common/event_loop_wait.h"
#include <algorithm>
#include <cmath>
#include <clocale>
#include <cstdio>
#include <vector>

#include "core/channel/channel_registry.h"
#include "core/ports/media_player_controller.h"
#include "core/time/clock.h"
#include "features/practice/presentation/controller/practice_beats.h"
#include "features/practice/presentation/screens/practice_layout_view.h"
#include "core/async/run_detached.h"
#include "core/logging.h"
#include "features/practice/presentation/screens/practice_screen.h"
#include "infrastructure/media/playback/video_player_adapter.h"
#include "mpv_player_engine.h"
#include "mpv_video_player.h"
#include "mpv_video_player_factory.h"
#include "playback_timing_component.h"
#include "ui/widgets/navigator.h"

using namespace vantelo;

namespace {

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t index = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
  return values[index];
}

QCoro::Task<void> storeWrite(QHash<QString, DancePack>* packs, DancePack pack) {
  packs->insert(pack.id, pack);
  co_return;
}

// The adapter as the practice screen has it, or (`tickReturn`) one whose player does not keep
// the loop by itself, so the screen's tick makes every return (pause, exact seek, start), as it
// does when followers play beside the primary.
class TickReturnAdapter : public VideoPlayerAdapter {
 public:
  using VideoPlayerAdapter::VideoPlayerAdapter;
  QCoro::Task<void> setSeamlessLoop(std::optional<SeamlessLoop>) override { co_return; }
  bool keepsSeamlessLoops() const override { return false; }
};

struct Bench {
  ChannelRegistry channels;
  MpvVideoPlayerFactory factory;
  QHash<QString, DancePack> packs;
  Navigator navigator;
  PracticeScreen* screen = nullptr;
  VideoPlayerAdapter* adapter = nullptr;
  QElapsedTimer tickBegan;
  std::vector<double> clickTimesMs;  // steady ms at which each scheduled click is due

  // `beats`: the pack has a usable beat grid (120 BPM, "1" at 0.5 s) and the click output is a
  // handler that answers at once, so the beats part counts, repaints and plans cues on the tick.
  // `countIn`: the pack counts in "5, 6, 7, 8" before a start (with `beats`' grid).
  explicit Bench(const QString& file, std::optional<LoopRange> loop, bool beats = false, bool countIn = false,
                 bool tickReturn = false)
      : factory([] {
          MpvVideoPlayerOptions options;
          options.engine.extra = {{"ao", "null"}};
          return options;
        }()) {
    registerPlaybackTimingComponent(channels);
    DancePack pack;
    pack.id = QStringLiteral("pack_bench");
    pack.videoPath = file;
    if (loop) {
      PracticeSlot slot;
      slot.id = QStringLiteral("slot_bench");
      slot.name = QStringLiteral("bench");
      slot.aMs = loop->startMs;
      slot.bMs = loop->endMs;
      pack.slots = {slot};
      pack.lastLoopMode = QStringLiteral("ab");
    }
    if (beats) {
      pack.beats.bpm = 120.0;
      pack.beats.count1Ms = 500;
      if (countIn) pack.countIn = QStringLiteral("start");
      channels.setHandler(QStringLiteral("vantelo/beat_cues"),
                          [this](QString method, QVariant args) -> QCoro::Task<QVariant> {
                            if (method == QLatin1String("schedule")) {
                              // When the click will sound: the moment of the call plus its delay.
                              const double nowMs = double(steadyMicros()) / 1000.0;
                              for (const QVariant& e : args.toMap().value(QStringLiteral("events")).toList())
                                clickTimesMs.push_back(nowMs + e.toMap().value(QStringLiteral("delayMs")).toDouble());
                            }
                            return []() -> QCoro::Task<QVariant> { co_return QVariant(); }();
                          });
    }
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
    config.primaryPlayerFactory = [this, tickReturn]() -> std::unique_ptr<MediaPlayerController> {
      std::unique_ptr<VideoPlayerAdapter> player = tickReturn ? std::make_unique<TickReturnAdapter>(std::nullopt,
                                                                                                    &factory, &channels)
                                                              : std::make_unique<VideoPlayerAdapter>(
                                                                    std::nullopt, &factory, &channels);
      adapter = player.get();
      // Connected before the screen subscribes its tick, so this runs first on every change.
      QObject::connect(player.get(), &MediaPlayerController::changed, player.get(), [this] { tickBegan.start(); });
      return player;
    };
    screen = new PracticeScreen(config, services);
    navigator.resize(1280, 800);
    navigator.setRoot(new QWidget);
    navigator.push(screen);
    navigator.show();
  }

  bool ready() {
    return bench::runUntil([&] { return screen->controller()->ready() || screen->controller()->openError(); }, 10000) &&
           screen->controller()->ready();
  }
};

// The return as the picture shows it: mpv's own time-pos (the frame on the video output, not
// the position the adapter reports ahead of a seek), noted at every change. Around a return
// the frames are …, B−1 (the last inside the loop), [B and a pause, with the tick's return],
// A, A+1, …; played seamlessly, A+1 would come two frame durations after B−1, so the return's
// delay is t(A+1) − t(B−1) − 2 frames: the time the picture stood still or showed what lies
// past B. Sound is cut and resumed by the same seek (mpv restarts both from A together).
struct FrameLog {
  std::vector<std::pair<double, double>> frames;  // (ms since start, time-pos s)
};

std::vector<double> returnDelays(const FrameLog& log, double aSec, double bSec, double frameSec) {
  std::vector<double> delays;
  const auto& f = log.frames;
  for (size_t i = 1; i < f.size(); ++i) {
    if (!(f[i].second < f[i - 1].second - (bSec - aSec) / 2)) continue;  // not a wrap
    // B−1: the last frame before the wrap that lay inside the loop.
    size_t last = i;
    while (last > 0 && f[last - 1].second >= bSec - frameSec / 2) --last;
    if (last == 0) continue;
    --last;
    // A+1: the first frame after the wrap one frame past A.
    size_t next = i;
    while (next < f.size() && f[next].second < aSec + frameSec / 2) ++next;
    if (next >= f.size() || f[next].second > aSec + 2 * frameSec) continue;
    delays.push_back(f[next].first - f[last].first - 2 * frameSec * 1000);
  }
  return delays;
}

int benchLoop(const QString& file, int returns, bool tickReturn) {
  const LoopRange range{2000, 4000};
  Bench bench(file, range, false, false, tickReturn);
  if (!bench.ready()) {
    std::fprintf(stderr, "open failed\n");
    return 1;
  }
  PracticeScreen* screen = bench.screen;
  MediaPlayerController* primary = screen->controller()->primary();
  auto* mpvPlayer = static_cast<MpvVideoPlayer*>(bench.adapter->component());
  MpvPlayerEngine* engine = mpvPlayer->engine();
  const double frameSec = 1.0 / primary->frameRate().value_or(30.0);
  QElapsedTimer clock;
  clock.start();
  FrameLog log;
  std::optional<double> lastPos;
  int wraps = 0;
  QObject::connect(engine, &MpvPlayerEngine::stateChanged, screen, [&] {
    const std::optional<double> pos = engine->timePos();
    if (!pos || pos == lastPos) return;
    if (lastPos && *pos < *lastPos - 0.5) ++wraps;
    lastPos = pos;
    log.frames.emplace_back(double(clock.nsecsElapsed()) / 1e6, *pos);
  });
  std::vector<double> gaps;
  std::vector<double> overshoot;
  bool returning = false;
  qint64 startedAt = 0;
  // Connected after the screen's own tick, so the return has already begun when this runs.
  QObject::connect(primary, &MediaPlayerController::changed, screen, [&] {
    if (!returning && screen->controller()->loopReturning()) {
      returning = true;
      startedAt = steadyMicros();
      // The session still holds the position of the tick that started the return.
      overshoot.push_back(double(screen->controller()->session().positionMs - range.endMs));
    } else if (returning && !screen->controller()->loopReturning() && primary->isPlaying()) {
      returning = false;
      gaps.push_back(double(steadyMicros() - startedAt) / 1000.0);
    }
  });
  runDetached(screen->controller()->togglePlay(), lcPractice, "bench play");
  // One wrap more than asked, so the last return's A+1 frame is in the log too.
  (void)bench::runUntil([&] { return wraps > returns; }, (returns + 2) * int(range.endMs - range.startMs + 1000));
  runDetached(screen->controller()->pausePlayers(), lcPractice, "bench pause");
  bench::runFor(200);
  std::vector<double> delays = returnDelays(log, range.startMs / 1000.0, range.endMs / 1000.0, frameSec);
  if (int(delays.size()) > returns) delays.resize(size_t(returns));
  // Where the picture landed after each return (the first frame after the wrap).
  std::vector<double> landings;
  for (size_t i = 1; i < log.frames.size(); ++i)
    if (log.frames[i].second < log.frames[i - 1].second - 0.5)
      landings.push_back((log.frames[i].second - range.startMs / 1000.0) * 1000.0);
  std::printf("%s\n", tickReturn
                          ? "the screen's tick makes each return (pause, exact seek, start)"
                          : "the player returns by itself (as the screen hands it the loop when no follower plays)");
  std::printf("%-40s p50 %6.1f ms  p95 %6.1f ms  max %6.1f ms  (n=%zu, t(A+1) − t(B−1) − 2 frames)\n",
              "loop return delay of the picture", percentile(delays, 0.5), percentile(delays, 0.95),
              delays.empty() ? 0.0 : *std::max_element(delays.begin(), delays.end()), delays.size());
  std::printf("%-40s min %6.1f ms  max %6.1f ms  (first frame after the return − A)\n", "landing after A",
              landings.empty() ? 0.0 : *std::min_element(landings.begin(), landings.end()),
              landings.empty() ? 0.0 : *std::max_element(landings.begin(), landings.end()));
  if (!gaps.empty()) {
    std::printf(
        "%-40s p50 %6.1f ms  p95 %6.1f ms  max %6.1f ms  (n=%zu, the screen's return: B reached → playing at A)\n",
        "loop return gap (screen state)", percentile(gaps, 0.5), percentile(gaps, 0.95),
        *std::max_element(gaps.begin(), gaps.end()), gaps.size());
    std::printf("%-40s p50 %6.1f ms  p95 %6.1f ms\n", "position past B when the return starts",
                percentile(overshoot, 0.5), percentile(overshoot, 0.95));
  }
  return delays.empty() ? 1 : 0;
}

// Counts the paint events one widget receives.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* widget) : QObject(widget) {
    if (widget) widget->installEventFilter(this);
  }
  int count = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++count;
    return QObject::eventFilter(watched, event);
  }
};

int benchTick(const QString& file, int seconds, bool beats) {
  Bench bench(file, std::nullopt, beats);
  if (!bench.ready()) {
    std::fprintf(stderr, "open failed\n");
    return 1;
  }
  PracticeScreen* screen = bench.screen;
  MediaPlayerController* primary = screen->controller()->primary();
  int ticks = 0;
  std::vector<double> inSitu;
  bool measuring = false;
  // Runs after the screen's tick: the time since the first slot is the tick's own cost.
  QObject::connect(primary, &MediaPlayerController::changed, screen, [&] {
    ++ticks;
    if (measuring && bench.tickBegan.isValid()) inSitu.push_back(double(bench.tickBegan.nsecsElapsed()) / 1000.0);
  });
  int beatsRepaints = 0;
  PracticeBeats* beatsPart = screen->controller()->beatsPart();
  QObject::connect(beatsPart, &PracticeBeats::beatsTicked, screen, [&] { ++beatsRepaints; });
  if (beats) beatsPart->toggleBeatCues(true);
  runDetached(screen->controller()->togglePlay(), lcPractice, "bench play");
  (void)bench::runUntil([&] { return primary->isPlaying(); }, 5000);
  bench::runFor(300);
  // Paint events of the transport area (the practice bar), of the stage frame and of the
  // player's picture inside it.
  PracticeLayoutView* layout = screen->layoutView();
  auto* barPaints = new PaintCounter(layout->findChild<QWidget*>(QStringLiteral("practice_bar")));
  auto* playPaints = new PaintCounter(layout->playButton());
  auto* stagePaints = new PaintCounter(layout->findChild<QWidget*>(QStringLiteral("practice_stage")));
  auto* picturePaints = new PaintCounter(primary->originalView(screen->controller()->mirrorView()));
  const int ticksBefore = ticks;
  const int beatsBefore = beatsRepaints;
  const bool cuesRan = beatsPart->cueTimerRunning();
  const int uiBefore = screen->controller()->uiTickCount();
  const int refreshBefore = screen->layoutView()->refreshCount();
  measuring = true;
  bench::runFor(seconds * 1000);
  measuring = false;
  const double barRate = double(barPaints->count) / seconds;
  const double playRate = double(playPaints->count) / seconds;
  const double stageRate = double(stagePaints->count) / seconds;
  const double pictureRate = double(picturePaints->count) / seconds;
  const double tickRate = double(ticks - ticksBefore) / seconds;
  const double beatsRate = double(beatsRepaints - beatsBefore) / seconds;
  const double uiRate = double(screen->controller()->uiTickCount() - uiBefore) / seconds;
  const double refreshRate = double(screen->layoutView()->refreshCount() - refreshBefore) / seconds;

  // The tick itself, timed while the player plays (each call does the full work of a tick).
  std::vector<double> costs;
  for (int i = 0; i < 20000; ++i) {
    QElapsedTimer timer;
    timer.start();
    Q_EMIT primary->changed();
    costs.push_back(double(timer.nsecsElapsed()) / 1000.0);
    if (i % 200 == 0) QCoreApplication::processEvents();
  }
  // What a throttled bump costs: the practice bar and stage refresh it triggers.
  std::vector<double> refreshes;
  for (int i = 0; i < 500; ++i) {
    QElapsedTimer timer;
    timer.start();
    screen->layoutView()->refresh(screen->controller()->state());
    refreshes.push_back(double(timer.nsecsElapsed()) / 1000.0);
    QCoreApplication::processEvents();
  }
  runDetached(screen->controller()->pausePlayers(), lcPractice, "bench pause");
  bench::runFor(200);
  std::printf("%-40s p50 %6.1f µs  p99 %6.1f µs  (n=%zu)\n", "repaint work of one _uiTick bump",
              percentile(refreshes, 0.5), percentile(refreshes, 0.99), refreshes.size());
  double mean = 0;
  for (double c : inSitu) mean += c;
  if (!inSitu.empty()) mean /= double(inSitu.size());
  std::printf("%-40s p50 %6.2f µs  p99 %6.2f µs  mean %6.2f µs  (n=%zu, real ticks while playing)\n",
              "primary tick cost", percentile(inSitu, 0.5), percentile(inSitu, 0.99), mean, inSitu.size());
  std::printf("%-40s p50 %6.2f µs  p99 %6.2f µs  (n=%zu, tick called in a loop, no repaint due)\n",
              "primary tick cost without a bump", percentile(costs, 0.5), percentile(costs, 0.99), costs.size());
  std::printf("%-40s %6.1f /s\n", "primary ticks while playing", tickRate);
  std::printf("%-40s %6.1f /s  (beat grid %s, click cues %s; throttle: at most 20/s plus count changes)\n",
              "beats repaints (_beatsTick)", beatsRate, beats ? "usable" : "absent", cuesRan ? "sampling" : "off");
  std::printf("%-40s %6.1f /s  (throttle: at most 4/s plus status changes)\n", "transport repaints (_uiTick)", uiRate);
  std::printf("%-40s %6.1f /s  (stage overlays and controls refresh with _uiTick)\n", "practice bar + stage refreshes",
              refreshRate);
  std::printf("%-40s %6.1f /s  (play button %.1f /s)\n", "paint events: practice bar", barRate, playRate);
  std::printf("%-40s %6.1f /s  (the video picture itself %.1f /s, at the video's frame rate)\n",
              "paint events: stage frame", stageRate, pictureRate);
  return 0;
}

// The count-in before a start at 120 BPM and 0.7×: where the four clicks are placed against
// their beats, and when the player is playing after the beat that follows "8".
int benchCountIn(const QString& file, int starts) {
  Bench bench(file, std::nullopt, true, true);
  if (!bench.ready()) {
    std::fprintf(stderr, "open failed\n");
    return 1;
  }
  PracticeController* controller = bench.screen->controller();
  MediaPlayerController* primary = controller->primary();
  runDetached(controller->setSpeed(0.7), lcPractice, "bench speed");
  (void)QTest::qWaitFor([&] { return std::abs(primary->speed() - 0.7) < 1e-9 && !controller->transportBusy(); }, 5000);
  const double beatMs = 60000.0 / 120.0 / 0.7;
  std::vector<double> spacingErrors, startLatencies;
  for (int run = 0; run < starts; ++run) {
    bench.clickTimesMs.clear();
    runDetached(controller->togglePlay(), lcPractice, "bench play");
    (void)QTest::qWaitFor([&] { return primary->isPlaying(); }, 10000);
    const double playingAtMs = double(steadyMicros()) / 1000.0;
    if (bench.clickTimesMs.size() != 4) {
      std::fprintf(stderr, "run %d: %zu clicks\n", run, bench.clickTimesMs.size());
      return 1;
    }
    for (size_t i = 1; i < 4; ++i)
      spacingErrors.push_back(std::abs(bench.clickTimesMs[i] - bench.clickTimesMs[i - 1] - beatMs));
    startLatencies.push_back(playingAtMs - (bench.clickTimesMs[3] + beatMs));
    QTest::qWait(400);
    runDetached(controller->pausePlayers(), lcPractice, "bench pause");
    (void)QTest::qWaitFor([&] { return !primary->isPlaying() && !controller->transportBusy(); }, 5000);
    QTest::qWait(200);
  }
  std::printf("%-40s p50 %6.3f ms  p99 %6.3f ms  max %6.3f ms  (n=%zu; beat %.1f ms)\n",
              "count-in click placement vs its beat", percentile(spacingErrors, 0.5), percentile(spacingErrors, 0.99),
              percentile(spacingErrors, 1.0), spacingErrors.size(), beatMs);
  std::printf("%-40s p50 %6.1f ms  p95 %6.1f ms  (n=%zu; from the beat after 8 to the player playing)\n",
              "start after the count-in", percentile(startLatencies, 0.5), percentile(startLatencies, 0.95),
              startLatencies.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  const QStringList args = app.arguments();
  if (args.size() < 3) {
    std::fprintf(stderr, "usage: practice_bench loop|loop-tick|tick|tick-beats|count-in FILE [N]\n");
    return 2;
  }
  const int n = args.size() > 3 ? args[3].toInt() : 0;
  if (args[1] == QLatin1String("loop")) return benchLoop(args[2], n > 0 ? n : 30, false);
  if (args[1] == QLatin1String("loop-tick")) return benchLoop(args[2], n > 0 ? n : 30, true);
  if (args[1] == QLatin1String("tick")) return benchTick(args[2], n > 0 ? n : 5, false);
  if (args[1] == QLatin1String("tick-beats")) return benchTick(args[2], n > 0 ? n : 5, true);
  if (args[1] == QLatin1String("count-in")) return benchCountIn(args[2], n > 0 ? n : 10);
  std::fprintf(stderr, "unknown mode\n");
  return 2;
}
