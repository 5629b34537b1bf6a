// The practice screen in a real window with the mpv player, the real pack repository and a
// generated video: play at 70 %, A–B loop returns, mirror, zoom, fullscreen, Space, leave and
// reopen with everything restored. Screenshots of the layout are kept as test artifacts.
// Runs under the X server of the test services (DISPLAY), labelled e2e.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "core/channel/channel_registry.h"
#include "core/ports/media_player_controller.h"
#include "features/comparison/zoomable_video.h"
#include "features/media_library/data/repositories/local_pack_repository.h"
#include "features/practice/presentation/screens/practice_layout_view.h"
#include "core/async/run_detached.h"
#include "core/logging.h"
#include "features/practice/presentation/screens/practice_screen.h"
#include "features/practice/presentation/screens/practice_services.h"
#include "features/practice/presentation/screens/practice_stage.h"
#include "infrastructure/media/playback/video_player_adapter.h"
#include "mpv_video_player_factory.h"
#include "playback_timing_component.h"
#include "support/test_support.h"
#include "ui/widgets/navigator.h"

using namespace vantelo;
using std::chrono::milliseconds;

namespace {

// Before the test main creates the application object: shared GL contexts, as the host sets
// them, and the X server of the test services instead of the offscreen platform.
const bool useXServer = [] {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  if (!qEnvironmentVariableIsSet("DISPLAY") && QFile::exists(QStringLiteral("/tmp/.X11-unix/X99")))
    qputenv("DISPLAY", ":99");
  if (qEnvironmentVariableIsSet("DISPLAY")) qputenv("QT_QPA_PLATFORM", "xcb");
  return true;
}();

QString makeVideo(const QString& dir, int fps = 30, int seconds = 12) {
  const QString path = dir + QStringLiteral("/source_%1fps.mp4").arg(fps);
  const QString video = QStringLiteral("testsrc2=s=640x360:r=%1:d=%2").arg(fps).arg(seconds);
  const QString audio = QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(seconds);
  QProcess ffmpeg;
  ffmpeg.start(
      QStringLiteral("ffmpeg"),
      {"-hide_banner", "-loglevel", "error", "-y",   "-f",        "lavfi",   "-i",        video, "-f",
       "lavfi",        "-i",        audio,   "-c:v", "libx264",   "-preset", "ultrafast", "-g",  QString::number(fps),
       "-pix_fmt",     "yuv420p",   "-c:a",  "aac",  "-shortest", path});
  if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) return {};
  return path;
}

class RealPlayerPractice : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(useXServer);
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) GTEST_SKIP() << "needs an X server";
    ASSERT_TRUE(dir.isValid());
    source = makeVideo(dir.path());
    ASSERT_FALSE(source.isEmpty()) << "ffmpeg could not make the test video";
    registerPlaybackTimingComponent(channels);
    LocalPackRepository::Options options;
    options.root = dir.filePath(QStringLiteral("library"));
    repository = std::make_unique<LocalPackRepository>(options);
    test::await(repository->load());
    packId = test::await(repository->importVideo(source, QStringLiteral("测试舞段"))).id;
    artifacts = test::binDir() + QStringLiteral("/practice_artifacts");
    QDir().mkpath(artifacts);
    navigator.resize(1280, 860);
    navigator.setRoot(new QWidget);
    navigator.show();
  }

  // The screens write their last place when they go away, without waiting, and release their
  // players: both must finish before the repository and the player factory go.
  void TearDown() override {
    for (const QPointer<PracticeScreen>& screen : opened) delete screen.data();
    QTest::qWait(300);
    if (repository && !packId.isEmpty()) {
      if (auto pack = repository->byId(packId)) test::await(repository->upsert(*pack));  // queued behind them
    }
  }

  PracticeScreen* openScreen(bool resume) {
    MpvVideoPlayerOptions playerOptions;
    playerOptions.engine.extra = {{"ao", "null"}};
    // One factory for every screen of the test: players it made may still be releasing.
    if (!factory) factory = std::make_unique<MpvVideoPlayerFactory>(playerOptions);
    auto make = [this]() -> std::unique_ptr<MediaPlayerController> {
      return std::make_unique<VideoPlayerAdapter>(std::nullopt, factory.get(), &channels);
    };
    auto* screen = makePracticeScreen(packId, resume, practiceServicesFor(repository.get(), nullptr, &channels), make,
                                      make);
    navigator.push(screen);
    opened.append(screen);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return screen->controller()->ready() || screen->controller()->openError(); }, 15000));
    EXPECT_TRUE(screen->controller()->ready()) << screen->controller()->openError().value_or(QString()).toStdString();
    return screen;
  }

  void shot(const QString& name) { navigator.grab().save(artifacts + '/' + name); }

  // Starts playback on `screen` and waits until the loop has returned to A `count` times: a
  // return of the screen's own (it pauses, seeks and starts again) or of the player, which
  // keeps the loop by itself while it plays alone (its position falls back to A at B).
  ::testing::AssertionResult playUntilReturns(PracticeScreen* screen, int count) {
    MediaPlayerController* primary = screen->controller()->primary();
    int returns = 0;
    bool wasReturning = false;
    std::chrono::microseconds last = primary->position();
    const QMetaObject::Connection counting = QObject::connect(primary, &MediaPlayerController::changed, screen, [&] {
      const bool returning = screen->controller()->loopReturning();
      const auto range = screen->controller()->activeLoopRange();
      if (wasReturning && !returning) {
        ++returns;
      } else if (!wasReturning && !returning && range && primary->position() < last &&
                 last >= milliseconds(range->endMs) - milliseconds(100) &&
                 std::chrono::abs(primary->position() - milliseconds(range->startMs)) < milliseconds(40)) {
        ++returns;  // the player turned back at B by itself, onto A
      }
      wasReturning = returning;
      last = primary->position();
    });
    runDetached(screen->controller()->togglePlay(), lcPractice, "test");
    const bool reached = QTest::qWaitFor([&] { return returns >= count; }, 15000);
    QObject::disconnect(counting);
    if (reached) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "returns: " << returns;
  }

  QTemporaryDir dir;
  QString source;
  QString packId;
  QString artifacts;
  ChannelRegistry channels;
  std::unique_ptr<LocalPackRepository> repository;
  std::unique_ptr<MpvVideoPlayerFactory> factory;
  Navigator navigator;
  QList<QPointer<PracticeScreen>> opened;
};

}  // namespace

TEST_F(RealPlayerPractice, LoopAtSeventyPercentMirrorZoomFullscreenAndRestore) {
  QPointer<PracticeScreen> screen = openScreen(false);
  ASSERT_TRUE(screen && screen->controller()->ready());
  MediaPlayerController* primary = screen->controller()->primary();

  test::await(screen->controller()->setSpeed(0.7));
  EXPECT_DOUBLE_EQ(primary->speed(), 0.7);

  // A at 1 s, B at 2.5 s.
  test::await(primary->seek(milliseconds(1000)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return std::abs(screen->controller()->primaryPositionMs() - 1000) < 40; }, 3000));
  test::await(screen->controller()->markA());
  test::await(primary->seek(milliseconds(2500)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return std::abs(screen->controller()->primaryPositionMs() - 2500) < 40; }, 3000));
  test::await(screen->controller()->markB());
  ASSERT_TRUE(screen->controller()->activeLoopRange());

  // Play and count returns to A.
  ASSERT_TRUE(playUntilReturns(screen, 2));
  EXPECT_TRUE(primary->isPlaying());
  EXPECT_GE(screen->controller()->primaryPositionMs(), 900);
  shot(QStringLiteral("practice_real_normal.png"));

  // Mirror, zoom in and reset.
  screen->controller()->toggleMirror();
  EXPECT_TRUE(screen->controller()->session().mirrored);
  ZoomableVideo* zoom = screen->layoutView()->stage()->zoomable();
  zoom->zoomAround(QPointF(zoom->width() / 2.0, zoom->height() / 2.0), 2.0);
  zoom->endGesture();
  EXPECT_TRUE(zoom->isZoomed());
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return repository->byId(packId)->videoFocus.contains(QStringLiteral("primary")); }, 3000));
  shot(QStringLiteral("practice_real_zoomed.png"));
  zoom->reset();
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return !repository->byId(packId)->videoFocus.contains(QStringLiteral("primary")); }, 3000));

  // Fullscreen and back.
  screen->controller()->toggleFullscreen();
  QTest::qWait(300);
  shot(QStringLiteral("practice_real_fullscreen.png"));
  screen->controller()->toggleFullscreen();
  EXPECT_FALSE(screen->controller()->chromeHidden());

  // Space pauses.
  screen->setFocus();
  QTest::keyClick(screen, Qt::Key_Space);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !primary->isPlaying() && !screen->controller()->transportBusy(); }, 3000));

  // Leave and reopen: position, speed, loop and mirror come back.
  test::await(screen->controller()->leavePractice());
  QTest::qWait(100);
  const DancePack stored = *repository->byId(packId);
  EXPECT_DOUBLE_EQ(stored.lastSpeed, 0.7);
  EXPECT_EQ(stored.lastLoopMode, QStringLiteral("ab"));
  EXPECT_TRUE(stored.mirrorDefault);

  QPointer<PracticeScreen> again = openScreen(true);
  ASSERT_TRUE(again && again->controller()->ready());
  EXPECT_DOUBLE_EQ(again->controller()->primary()->speed(), 0.7);
  EXPECT_TRUE(again->controller()->session().mirrored);
  EXPECT_EQ(again->controller()->activeLoopRange(),
            screen ? screen->controller()->activeLoopRange() : again->controller()->activeLoopRange());
  EXPECT_NEAR(double(again->controller()->primaryPositionMs()), double(stored.lastPositionMs), 60.0);
}

// Zoomed 3×, the real picture spreads over the whole stage (the bars beside its unzoomed box
// included) with the controls collapsed and in fullscreen, and "重置缩放" stays inside the
// window; a screenshot of the fullscreen zoom is kept.
TEST_F(RealPlayerPractice, ZoomUsesTheWholeStage) {
  navigator.resize(1280, 800);
  QPointer<PracticeScreen> screen = openScreen(false);
  ASSERT_TRUE(screen && screen->controller()->ready());
  screen->controller()->toggleChrome();
  QTest::qWait(200);
  ZoomableVideo* zoom = screen->layoutView()->stage()->zoomable();
  QWidget* surface = zoom->findChild<QWidget*>(QStringLiteral("vantelo_video_surface"));
  ASSERT_NE(surface, nullptr);
  const auto surfaceInZoom = [&] { return QRect(surface->mapTo(zoom, QPoint(0, 0)), surface->size()); };
  EXPECT_NE(surfaceInZoom(), zoom->rect()) << "unzoomed, the 16:9 picture leaves bars beside or above it";
  const auto zoomThreeTimes = [&] {
    zoom->zoomAround(QPointF(zoom->width() * 0.35, zoom->height() * 0.5), 3.0);
    zoom->endGesture();
    QTest::qWait(300);
  };
  const auto expectResetInside = [&] {
    auto* reset = zoom->findChild<QPushButton*>(QStringLiteral("zoom_reset"));
    ASSERT_NE(reset, nullptr);
    ASSERT_TRUE(reset->isVisible());
    EXPECT_TRUE(navigator.rect().contains(QRect(reset->mapTo(&navigator, QPoint(0, 0)), reset->size())));
    EXPECT_TRUE(zoom->rect().contains(reset->geometry()));
  };
  zoomThreeTimes();
  EXPECT_EQ(surfaceInZoom(), zoom->rect()) << "the zoom and pan area is the whole view";
  expectResetInside();
  zoom->reset();
  QTest::qWait(100);
  EXPECT_NE(surfaceInZoom(), zoom->rect()) << "back in its box";

  screen->controller()->toggleFullscreen();
  QTest::qWait(200);
  zoom = screen->layoutView()->stage()->zoomable();
  zoomThreeTimes();
  EXPECT_EQ(surfaceInZoom(), zoom->rect());
  expectResetInside();
  const QString e2e = test::binDir() + QStringLiteral("/e2e-artifacts");
  QDir().mkpath(e2e);
  navigator.grab().save(e2e + QStringLiteral("/practice_zoom_3x_fullscreen.png"));
}

// One frame step moves exactly one frame of the video at its own rate: 40 ms at 25 fps (where a
// fixed 33 ms step back from a frame's start showed the same frame again) and 16.7 ms at 60 fps
// (where 33 ms skipped a frame).
TEST_F(RealPlayerPractice, FrameStepsMoveOneFrameAtTheVideosRate) {
  for (const int fps : {25, 60}) {
    SCOPED_TRACE(fps);
    const QString file = makeVideo(dir.path(), fps, 3);
    ASSERT_FALSE(file.isEmpty());
    packId = test::await(repository->importVideo(file, QStringLiteral("帧率 %1").arg(fps))).id;
    QPointer<PracticeScreen> screen = openScreen(false);
    ASSERT_TRUE(screen && screen->controller()->ready());
    MediaPlayerController* primary = screen->controller()->primary();
    ASSERT_TRUE(primary->frameRate().has_value()) << "the player reports the stream's frame rate";
    EXPECT_NEAR(*primary->frameRate(), double(fps), 0.01);

    const double frameMs = 1000.0 / fps;
    auto settlesAt = [&](double expectedMs) {
      return QTest::qWaitFor([&] { return std::abs(double(primary->position().count()) / 1000.0 - expectedMs) < 1.0; },
                             3000);
    };
    test::await(primary->seek(milliseconds(1000)));
    ASSERT_TRUE(settlesAt(1000.0));
    // Three frames forward, then four back: each step lands on the neighbouring frame's start.
    const int steps[] = {+1, +1, +1, -1, -1, -1, -1};
    int frame = 0;
    for (const int direction : steps) {
      test::await(screen->controller()->stepFrame(direction));
      frame += direction;
      EXPECT_TRUE(settlesAt(1000.0 + frame * frameMs))
          << "after step to frame " << frame << " the player is at " << primary->position().count() << " µs";
    }
    EXPECT_FALSE(primary->isPlaying());
    test::await(screen->controller()->leavePractice());
    QTest::qWait(100);
  }
}

// B at the very end of the video: the player stops by itself at the end, the loop stays armed and
// playback goes on from A, turn after turn.
TEST_F(RealPlayerPractice, LoopWithBAtTheVideosEnd) {
  QPointer<PracticeScreen> screen = openScreen(false);
  ASSERT_TRUE(screen && screen->controller()->ready());
  MediaPlayerController* primary = screen->controller()->primary();
  const qint64 end = screen->controller()->primaryDurationMs();
  ASSERT_GT(end, 2000);
  screen->controller()->viewModel().markStart(end - 1200);
  screen->controller()->viewModel().markEnd(end);
  ASSERT_TRUE(screen->controller()->activeLoopRange());
  test::await(primary->seek(milliseconds(end - 1200)));

  ASSERT_TRUE(playUntilReturns(screen, 2));
  ASSERT_TRUE(QTest::qWaitFor([&] { return primary->isPlaying(); }, 3000));
  EXPECT_GE(screen->controller()->primaryPositionMs(), end - 1300);
  test::await(screen->controller()->pausePlayers());
}
