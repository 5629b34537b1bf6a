// The ghost drawn by the real player (mpv) inside the reference's own view, on each render path
// (software and OpenGL; OpenGL needs the X server of the test services): the take's frames,
// fitted inside the reference picture, washed orange and shown at 58 %, mirrored and zoomed with
// it, sampled from the view's pixels. And a player whose video is turned off decodes no frame
// while it keeps time, and shows its position again once turned on.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QOpenGLContext>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "mpv_gl_frame_source.h"
#include "mpv_software_frame_source.h"
#include "mpv_video_player.h"
#include "mpv_video_views.h"
#include "stage_geometry.h"
#include "support/test_support.h"

namespace {
// Before the test main creates the application object: shared GL contexts, as the host sets
// them, and the X server of the test services when there is one.
const bool shareContexts = [] {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  if (!qEnvironmentVariableIsSet("DISPLAY") && QFile::exists(QStringLiteral("/tmp/.X11-unix/X99")))
    qputenv("DISPLAY", ":99");
  if (qEnvironmentVariableIsSet("DISPLAY")) qputenv("QT_QPA_PLATFORM", "xcb");
  return true;
}();
}  // namespace

namespace vantelo::test {
namespace {

bool runFfmpeg(const QStringList& args) {
  QProcess ffmpeg;
  ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{"-hide_banner", "-loglevel", "error", "-y"} + args);
  if (!ffmpeg.waitForFinished(120000)) return false;
  if (ffmpeg.exitCode() != 0) ADD_FAILURE() << ffmpeg.readAllStandardError().toStdString();
  return ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

// A white 16:9 lesson and a 4:3 take whose left half is red and right half black.
struct GhostMedia {
  QTemporaryDir dir;
  QString reference = dir.filePath(QStringLiteral("lesson.mp4"));
  QString take = dir.filePath(QStringLiteral("take.mp4"));
  bool ok = runFfmpeg({"-f", "lavfi", "-i", "color=c=white:s=640x360:r=30:d=3", "-c:v", "libx264", "-preset",
                       "ultrafast", "-g", "15", "-pix_fmt", "yuv420p", reference}) &&
            runFfmpeg({"-f",
                       "lavfi",
                       "-i",
                       "color=c=red:s=160x240:r=30:d=3",
                       "-f",
                       "lavfi",
                       "-i",
                       "color=c=black:s=160x240:r=30:d=3",
                       "-filter_complex",
                       "[0:v][1:v]hstack=inputs=2[v]",
                       "-map",
                       "[v]",
                       "-c:v",
                       "libx264",
                       "-preset",
                       "ultrafast",
                       "-g",
                       "15",
                       "-pix_fmt",
                       "yuv420p",
                       take});
};

const GhostMedia& media() {
  static GhostMedia m;
  return m;
}

MpvVideoPlayerOptions options(MpvRenderMode render) {
  MpvVideoPlayerOptions o;
  o.engine.extra = {{"ao", "null"}};
  o.render = render;
  return o;
}

// What a sample must look like.
enum class Expect { reference, ghostRed, ghostBlack };

bool matches(QColor c, Expect expect) {
  switch (expect) {
    case Expect::reference:
      return c.red() > 225 && c.green() > 225 && c.blue() > 225;
    case Expect::ghostRed:
      // The white reference showing through the ghost's red washed orange: a light salmon.
      return c.red() > 220 && c.green() > 80 && c.green() < 150 && c.blue() > 70 && c.blue() < 140;
    case Expect::ghostBlack:
      // The white reference through the ghost's black washed orange: a mid grey in which the
      // orange still shows as more red than blue.
      return c.red() > 100 && c.red() < 165 && c.blue() > 80 && c.blue() < 140 && c.red() - c.blue() >= 8;
  }
  return false;
}

struct Sample {
  double x;
  Expect expect;
};

struct RenderCase {
  const char* name;
  MpvRenderMode render;
  bool mirrored;
  QRectF crop;  // of the reference picture, as the stage gives it
  std::vector<Sample> samples;
};

void PrintTo(const RenderCase& c, std::ostream* os) { *os << c.name; }

class GhostRenderTest : public ::testing::TestWithParam<RenderCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(shareContexts);
    ASSERT_TRUE(media().ok);
    if (GetParam().render == MpvRenderMode::opengl &&
        (QGuiApplication::platformName() == QLatin1String("offscreen") || !QOpenGLContext::globalShareContext()))
      GTEST_SKIP() << "needs an X server with OpenGL";
  }
};

TEST_P(GhostRenderTest, TheTakeIsDrawnFittedWashedAndBlendedInTheReferenceView) {
  const RenderCase& p = GetParam();
  MpvVideoPlayer reference(media().reference, VideoViewType::platformView, options(p.render));
  MpvVideoPlayer ghost(media().take, VideoViewType::platformView, options(p.render));
  await(reference.initialize());
  await(ghost.initialize());
  ASSERT_TRUE(reference.value().isInitialized && ghost.value().isInitialized);
  ASSERT_EQ(reference.rendersInSoftware(), p.render == MpvRenderMode::software);

  QWidget window;
  window.resize(640, 360);
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  QWidget* view = reference.view();
  layout->addWidget(view);
  VideoStageTransform transform;
  transform.mirrored = p.mirrored;
  transform.crop = p.crop;
  reference.setStageTransform(transform);
  reference.setOverlay(&ghost, VideoOverlayStyle{.opacity = 0.58, .tint = QColor::fromRgba(0x22FF6B00)});
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return reference.frameSource()->frameCount() > 0 && ghost.frameSource()->frameCount() > 0; }, 3000));
  // The ghost's frames are rendered for the view it is drawn in.
  ASSERT_TRUE(QTest::qWaitFor([&] { return ghost.frameSource()->renderSize().width() >= 320; }, 3000));
  QTest::qWait(100);

  const auto grab = [&] {
    if (auto* gl = qobject_cast<MpvGlVideoView*>(view)) return gl->grabFramebuffer();
    // Over an opaque black, as the stage's dark panel lies under the picture.
    QImage image(view->size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    view->render(&image);
    return image;
  };
  const QImage shown = grab();
  ASSERT_FALSE(shown.isNull());
  for (const Sample& s : p.samples) {
    const QColor c = shown.pixelColor(int(s.x * (shown.width() - 1)), shown.height() / 2);
    EXPECT_TRUE(matches(c, s.expect)) << "at x = " << s.x << ": " << c.name(QColor::HexArgb).toStdString();
  }
  if (HasFailure()) {
    const QString path = QDir::temp().filePath(QStringLiteral("ghost_render_%1.png").arg(QString::fromLatin1(p.name)));
    shown.save(path);
    if (auto* sw = qobject_cast<MpvSoftwareFrameSource*>(ghost.frameSource()))
      sw->image().save(QDir::temp().filePath(QStringLiteral("ghost_frame_%1.png").arg(QString::fromLatin1(p.name))));
    ADD_FAILURE() << "saved as " << path.toStdString() << " format " << int(shown.format());
  }
}

const std::vector<Sample> kPlain{{0.05, Expect::reference},
                                 {0.3, Expect::ghostRed},
                                 {0.7, Expect::ghostBlack},
                                 {0.95, Expect::reference}};
const std::vector<Sample> kMirrored{{0.05, Expect::reference},
                                    {0.3, Expect::ghostBlack},
                                    {0.7, Expect::ghostRed},
                                    {0.95, Expect::reference}};
// The left half of the lesson shown (2× zoom): the bar beside the take, then its red half.
const std::vector<Sample> kZoomedLeft{{0.1, Expect::reference}, {0.4, Expect::ghostRed}, {0.9, Expect::ghostRed}};

INSTANTIATE_TEST_SUITE_P(
    Paths, GhostRenderTest,
    ::testing::Values(RenderCase{"software", MpvRenderMode::software, false, QRectF(0, 0, 1, 1), kPlain},
                      RenderCase{"softwareMirrored", MpvRenderMode::software, true, QRectF(0, 0, 1, 1), kMirrored},
                      RenderCase{"softwareZoomed", MpvRenderMode::software, false, QRectF(0, 0, 0.5, 1), kZoomedLeft},
                      RenderCase{"opengl", MpvRenderMode::opengl, false, QRectF(0, 0, 1, 1), kPlain},
                      RenderCase{"openglMirrored", MpvRenderMode::opengl, true, QRectF(0, 0, 1, 1), kMirrored},
                      RenderCase{"openglZoomed", MpvRenderMode::opengl, false, QRectF(0, 0, 0.5, 1), kZoomedLeft}),
    [](const auto& info) { return std::string(info.param.name); });

using std::chrono::microseconds;
using std::chrono::milliseconds;

TEST(GhostVideoOff, DecodesNoFrameWhileItKeepsTimeAndShowsItsPositionWhenTurnedOn) {
  ASSERT_TRUE(media().ok);
  MpvVideoPlayer player(media().take, VideoViewType::platformView, options(MpvRenderMode::software));
  await(player.initialize());
  ASSERT_TRUE(player.value().isInitialized);
  await(player.play());
  ASSERT_TRUE(QTest::qWaitFor([&] { return player.frameSource()->frameCount() > 3; }, 3000));

  await(player.setVideoEnabled(false));
  EXPECT_FALSE(player.videoEnabled());
  QTest::qWait(60);  // a frame already on its way
  const quint64 frames = player.frameSource()->frameCount();
  const microseconds before = player.value().position;
  QTest::qWait(600);
  EXPECT_EQ(player.frameSource()->frameCount(), frames);
  EXPECT_TRUE(player.value().isPlaying);
  // Its own clock runs on (0.6 s, with the timers' slack).
  EXPECT_GT(player.value().position - before, milliseconds(400));
  EXPECT_LT(player.value().position - before, milliseconds(1200));

  await(player.pause());
  EXPECT_FALSE(player.value().isPlaying);
  await(player.seekTo(milliseconds(2000)));
  EXPECT_EQ(player.value().position, milliseconds(2000));
  EXPECT_EQ(await(player.livePosition()).value_or(microseconds{0}), milliseconds(2000));
  await(player.setPlaybackSpeed(2.0));
  await(player.play());
  QTest::qWait(200);
  await(player.pause());
  // At twice the rate, 0.2 s moves it about 0.4 s.
  EXPECT_GT(player.value().position, milliseconds(2250));
  const microseconds parked = player.value().position;
  EXPECT_EQ(player.frameSource()->frameCount(), frames);

  await(player.setVideoEnabled(true));
  EXPECT_TRUE(player.videoEnabled());
  ASSERT_TRUE(QTest::qWaitFor([&] { return player.frameSource()->frameCount() > frames; }, 3000));
  EXPECT_FALSE(player.value().isPlaying);
  EXPECT_LT(std::abs((player.value().position - parked).count()), 50'000);
}

}  // namespace
}  // namespace vantelo::test
