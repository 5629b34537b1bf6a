// Practice screen benchmarks: an angle switch to playing at the same place beside a plain open
// of the same file in the same player, and the annotation sheet's opening and the member
// statistics with many annotations.

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/async/blocking_wait.h"
#include "core/channel/channel_registry.h"
#include "core/ports/media_player_controller.h"
#include "features/practice/presentation/controller/practice_angles.h"
#include "features/practice/presentation/controller/practice_controller.h"
#include "features/practice/presentation/screens/practice_screen.h"
#include "features/practice_annotations/annotation_statistics.h"
#include "features/practice_annotations/presentation/annotation_sheet.h"
#include "infrastructure/media/playback/video_player_adapter.h"
#include "mpv_video_player_factory.h"
#include "playback_timing_component.h"
#include "ui/widgets/navigator.h"

using namespace vantelo;

namespace {

// Runs one of two benchmarks picked on the command line and prints the median, 95th percentile and
// maximum of the collected samples. The switch run builds a practice screen over an in-memory pack
// with two video paths, then in its rounds times the controller's own angle switch and three
// manual open, seek and play sequences on the same player. The notes run times building an
// annotation sheet, member statistics and CSV text from generated annotations. Waiting is done on
// the Qt event loop, so playback goes on while a sample is taken.
double percentile(std::vector<double> values, double p) {
  // Needed before the index is computed, because size() - 1 wraps around for an empty vector.
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  // Rounds to the nearest rank instead of interpolating, so the result is a measured sample. With
  // 10 values p 0.95 gives 0.95 * 9 + 0.5 = 9.05, index 9, which is the maximum; with 20 values it
  // gives 18.55, index 18, the second largest.
  const size_t index = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
  return values[index];
}

// percentile sorts its own copy, so the samples keep their round order here. An empty list prints
// zeros with n=0, and the maximum is guarded because max_element would return end().
void report(const char* what, const std::vector<double>& values, const char* unit) {
  std::printf("%-46s p50 %7.1f %s  p95 %7.1f %s  max %7.1f %s  (n=%zu)\n", what, percentile(values, 0.5), unit,
              percentile(values, 0.95), unit, values.empty() ? 0.0 : *std::max_element(values.begin(), values.end()),
              unit, values.size());
}

// Completes without suspending. The pack is taken by value so the coroutine holds its own copy,
// while the hash is a plain pointer and must outlive the call.
QCoro::Task<void> storeWrite(QHash<QString, DancePack>* packs, DancePack pack) {
  packs->insert(pack.id, pack);
  co_return;
}

qint64 ms(std::chrono::microseconds us) { return std::chrono::duration_cast<std::chrono::milliseconds>(us).count(); }

int benchSwitch(const QString& front, const QString& side, int rounds) {
  ChannelRegistry channels;
  registerPlaybackTimingComponent(channels);
  MpvVideoPlayerFactory factory([] {
    MpvVideoPlayerOptions options;
    // The null audio output keeps playback timed without needing a sound device.
    options.engine.extra = {{"ao", "null"}};
    return options;
  }());
  // The service lambdas hold this hash by reference, and the player factory lambda does the same
  // with the channels and the factory, so all three are declared before the screen that uses them.
  QHash<QString, DancePack> packs;
  DancePack pack;
  pack.id = QStringLiteral("pack_bench");
  pack.videoPath = front;
  pack.angles = {PackAngle{QStringLiteral("angle_1"), QStringLiteral("侧"), side}};
  packs.insert(pack.id, pack);
  PracticeServices services;
  services.packById = [&packs](const QString& id) -> std::optional<DancePack> {
    if (!packs.contains(id)) return std::nullopt;
    return packs.value(id);
  };
  services.upsertPack = [&packs](DancePack p) { return storeWrite(&packs, std::move(p)); };
  services.channels = &channels;
  PracticeScreenConfig config;
  config.packId = pack.id;
  config.primaryPlayerFactory = [&]() -> std::unique_ptr<MediaPlayerController> {
    return std::make_unique<VideoPlayerAdapter>(std::nullopt, &factory, &channels);
  };
  Navigator navigator;
  auto* screen = new PracticeScreen(config, services);
  navigator.resize(1280, 800);
  navigator.setRoot(new QWidget);
  navigator.push(screen);
  navigator.show();
  PracticeController* c = screen->controller();
  // Waiting for an error as well as for readiness lets a failed open end at once instead of after
  // 15 seconds; the second check then tells the two outcomes apart.
  if (!QTest::qWaitFor([&] { return c->ready() || c->openError(); }, 15000) || !c->ready()) {
    std::fprintf(stderr, "open failed\n");
    return 1;
  }
  MediaPlayerController* primary = c->primary();
  blockingWait(primary->setSpeed(0.75));
  blockingWait(primary->play());
  // Gives playback time to get going, so the first round starts from a running video.
  QTest::qWait(1500);

  std::vector<double> switches, plainOpens, plainOther, placeErrors, plainPlaceErrors;
  for (int i = 0; i < rounds; ++i) {
    // Each round plays about 3 s of the video: back near its start before it runs out.
    if (primary->position() > std::chrono::seconds(12)) {
      blockingWait(primary->seek(std::chrono::seconds(2)));
      QTest::qWait(500);
    }
    // Through the workspace: the angle switch as the strip's button runs it.
    {
      // Read before the timer starts; the place error below is measured against this position.
      const auto held = primary->position();
      if (!primary->isPlaying()) std::fprintf(stderr, "round %d: not playing before the switch\n", i);
      QElapsedTimer timer;
      timer.start();
      // Even rounds ask for angle_1 and odd rounds for no angle, so consecutive switches have
      // different targets.
      blockingWait(
          c->anglesPart()->switchAngle(i % 2 == 0 ? std::optional<QString>(QStringLiteral("angle_1")) : std::nullopt));
      if (!QTest::qWaitFor([&] { return primary->isPlaying(); }, 5000))
        std::fprintf(stderr, "round %d: not playing after the switch (%s)\n", i, qPrintable(c->referencePath()));
      // The sample covers the switch and the wait until the player reports playing. A timeout is
      // logged and its waiting time stays in the sample.
      switches.push_back(double(timer.nsecsElapsed()) / 1e6);
      // Sampled after the elapsed time was taken, so this query does not count as switching time.
      // The error is signed: 5000 before and 5040 now gives +40, and playback that has already
      // resumed adds to it.
      const auto live = blockingWait(primary->samplePosition());
      placeErrors.push_back(double(ms(live) - ms(held)));
      QTest::qWait(700);
    }
    // The reference: the same file opened in the same player, sought to the same place and
    // started, by hand.
    {
      const QString path = c->referencePath();
      const auto held = primary->position();
      QElapsedTimer timer;
      timer.start();
      blockingWait(primary->open(path));
      blockingWait(primary->seek(held));
      blockingWait(primary->play());
      (void)QTest::qWaitFor([&] { return primary->isPlaying(); }, 5000);
      plainOpens.push_back(double(timer.nsecsElapsed()) / 1e6);
      const auto live = blockingWait(primary->samplePosition());
      plainPlaceErrors.push_back(double(ms(live) - ms(held)));
      QTest::qWait(700);
    }
    // The reference for a change of file: the other video and back, by hand.
    for (const QString& path : {c->referencePath() == front ? side : front, c->referencePath()}) {
      const auto held = primary->position();
      QElapsedTimer timer;
      timer.start();
      blockingWait(primary->open(path));
      blockingWait(primary->seek(held));
      blockingWait(primary->play());
      (void)QTest::qWaitFor([&] { return primary->isPlaying(); }, 5000);
      plainOther.push_back(double(timer.nsecsElapsed()) / 1e6);
      QTest::qWait(700);
    }
  }
  blockingWait(primary->pause());
  report("angle switch → playing at the same place", switches, "ms");
  report("plain open + seek + play of the same file", plainOpens, "ms");
  report("plain open + seek + play of the other file", plainOther, "ms");
  report("switch: playing position − position before", placeErrors, "ms");
  report("plain: playing position − position before", plainPlaceErrors, "ms");
  // Deleted while the channels, factory and packs it refers to still exist; the event pass after
  // it delivers what the teardown posted.
  delete screen;
  QCoreApplication::processEvents();
  return 0;
}

QList<PracticeAnnotation> manyAnnotations(int count) {
  const QStringList names{"A", "B", "C", "D", "E", "F", "G", "H"};
  QList<PracticeAnnotation> out;
  for (int i = 0; i < count; ++i) {
    // Kinds and members depend on the index alone, so runs with the same count use the same data.
    const AnnotationKind kind = kAllAnnotationKinds[i % 7];
    QStringList members;
    // Center gets two members, the solo and rap kinds one, the group three, and the remaining
    // kinds none. The offsets differ modulo 8, so no name repeats within an annotation: index 6 as
    // center gives G and B.
    if (kind == AnnotationKind::center) members = {names[i % 8], names[(i + 3) % 8]};
    else if (kind == AnnotationKind::vocalSolo || kind == AnnotationKind::vocalRap) members = {names[i % 8]};
    else if (kind == AnnotationKind::vocalGroup) members = {names[i % 8], names[(i + 1) % 8], names[(i + 5) % 8]};
    // Starts are 700 apart and lengths run from 1500 to 2700, so neighbours overlap: index 3
    // covers 2100 to 4500 and index 4 covers 2800 to 5500.
    const qint64 start = qint64(i) * 700;
    out.append(PracticeAnnotation(QStringLiteral("mark_%1").arg(i), kind, start, start + 1500 + (i % 5) * 300,
                                  QStringLiteral("标注 %1").arg(i), QStringLiteral("primary"), members));
  }
  return out;
}

int benchNotes(int count, int rounds) {
  const QList<PracticeAnnotation> notes = manyAnnotations(count);
  std::vector<double> opens, statistics, csv;
  QWidget host;
  host.resize(1280, 800);
  // The host window is shown once, outside the timed part, so its own creation does not count
  // towards the sheet.
  host.show();
  for (int i = 0; i < rounds; ++i) {
    QElapsedTimer timer;
    timer.start();
    auto* sheet = new AnnotationSheet(AnnotationSheetInput{notes, 600'000, 0, QStringLiteral("primary"), {}, {}, {}},
                                      &host);
    sheet->resize(720, 680);
    sheet->show();
    // Laid out and painted once: what the dancer sees when the panel appears.
    sheet->repaint();
    QCoreApplication::processEvents();
    opens.push_back(double(timer.nsecsElapsed()) / 1e6);
    // Removed after its sample was taken, so sheets do not pile up in the host and slow later
    // rounds.
    delete sheet;
    QCoreApplication::processEvents();

    timer.restart();
    const auto figures = memberStatistics(notes);
    statistics.push_back(double(timer.nsecsElapsed()) / 1e6);
    // Checked after the sample is stored; an empty result means nothing was measured and ends the
    // run with 1.
    if (figures.isEmpty()) return 1;
    timer.restart();
    const QString text = annotationsCsv(notes);
    csv.push_back(double(timer.nsecsElapsed()) / 1e6);
    if (text.isEmpty()) return 1;
  }
  std::printf("%d annotations, 8 members:\n", count);
  report("annotation sheet built, laid out and painted", opens, "ms");
  report("member statistics", statistics, "ms");
  report("CSV text", csv, "ms");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Qt requires this attribute, and the platform choice below, to be set before the application
  // object is created. A platform already set in the environment is kept.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Must come after QApplication, which on Unix adopts the environment's locale; libmpv needs the
  // C numeric locale to parse decimals.
  std::setlocale(LC_NUMERIC, "C");
  const QStringList args = app.arguments();
  // The program name is args[0], so the two video paths make four entries. Rounds default to 10,
  // and text that is not a number becomes 0 rounds.
  if (args.size() >= 4 && args[1] == QLatin1String("switch")) {
    return benchSwitch(args[2], args[3], args.size() > 4 ? args[4].toInt() : 10);
  }
  if (args.size() >= 2 && args[1] == QLatin1String("notes")) {
    return benchNotes(args.size() > 2 ? args[2].toInt() : 500, args.size() > 3 ? args[3].toInt() : 20);
  }
  std::fprintf(stderr, "usage: angles_bench switch FRONT SIDE [ROUNDS] | notes [COUNT] [ROUNDS]\n");
  // Exit code 2 marks wrong usage, 1 a failed run.
  return 2;
}
