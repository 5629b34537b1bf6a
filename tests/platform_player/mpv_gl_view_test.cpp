// The OpenGL path in a real window (X server): frames rendered by the player's own context into a
// shared texture and drawn by the view, upright, mirrored on request, and still drawn after the
// view moves to another window (which replaces the view's GL context).

#include <QApplication>
#include <QFile>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "mpv_frame_source.h"
#include "mpv_gl_frame_source.h"
#include "mpv_video_player.h"
#include "mpv_video_views.h"
#include "support/test_support.h"
#include "test_media.h"

namespace {
// Runs before the test main creates the application object: shared GL contexts, as the host
// sets them, the X server of the test services instead of the offscreen platform, and a
// HiDPI screen (two device pixels per logical pixel).
const bool shareContexts = [] {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  if (!qEnvironmentVariableIsSet("QT_SCALE_FACTOR")) qputenv("QT_SCALE_FACTOR", "2");
  if (!qEnvironmentVariableIsSet("DISPLAY") && QFile::exists(QStringLiteral("/tmp/.X11-unix/X99")))
    qputenv("DISPLAY", ":99");
  if (qEnvironmentVariableIsSet("DISPLAY")) qputenv("QT_QPA_PLATFORM", "xcb");
  return true;
}();
}  // namespace

namespace vantelo::test {
namespace {

QColor at(const QImage& image, double fx, double fy) {
  return image.pixelColor(int(fx * (image.width() - 1)), int(fy * (image.height() - 1)));
}

bool near(QColor c, QColor expected) {
  return std::abs(c.red() - expected.red()) < 60 && std::abs(c.green() - expected.green()) < 60 &&
         std::abs(c.blue() - expected.blue()) < 60;
}

class MpvGlViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(shareContexts);
    if (QGuiApplication::platformName() == QLatin1String("offscreen") || !QOpenGLContext::globalShareContext())
      GTEST_SKIP() << "needs an X server with OpenGL";
  }
};

TEST_F(MpvGlViewTest, DrawsUprightMirroredAndAfterReparenting) {
  MpvVideoPlayerOptions options;
  options.engine.extra = {{"ao", "null"}};
  options.render = MpvRenderMode::opengl;
  MpvVideoPlayer player(testMedia().quadrants, VideoViewType::platformView, options);
  await(player.initialize());
  ASSERT_TRUE(player.value().isInitialized);
  ASSERT_FALSE(player.rendersInSoftware());

  QWidget window;
  window.resize(320, 240);
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* view = qobject_cast<MpvGlVideoView*>(player.view());
  ASSERT_NE(view, nullptr);
  layout->addWidget(view);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  ASSERT_TRUE(QTest::qWaitFor([&] { return player.frameSource()->frameCount() > 0; }, 3000));

  QImage shown = view->grabFramebuffer();
  EXPECT_TRUE(near(at(shown, 0.25, 0.25), Qt::red)) << at(shown, 0.25, 0.25).name().toStdString();
  EXPECT_TRUE(near(at(shown, 0.75, 0.25), Qt::blue)) << at(shown, 0.75, 0.25).name().toStdString();
  EXPECT_TRUE(near(at(shown, 0.25, 0.75), Qt::green)) << at(shown, 0.25, 0.75).name().toStdString();
  EXPECT_TRUE(near(at(shown, 0.75, 0.75), Qt::white)) << at(shown, 0.75, 0.75).name().toStdString();

  VideoStageTransform mirrored;
  mirrored.mirrored = true;
  player.setStageTransform(mirrored);
  shown = view->grabFramebuffer();
  EXPECT_TRUE(near(at(shown, 0.25, 0.25), Qt::blue)) << at(shown, 0.25, 0.25).name().toStdString();
  EXPECT_TRUE(near(at(shown, 0.75, 0.75), Qt::green)) << at(shown, 0.75, 0.75).name().toStdString();

  QWidget other;
  other.resize(320, 240);
  auto* otherLayout = new QVBoxLayout(&other);
  otherLayout->setContentsMargins(0, 0, 0, 0);
  otherLayout->addWidget(view);  // moves the view into another top-level window
  other.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
  window.close();
  QTest::qWait(50);
  shown = view->grabFramebuffer();
  EXPECT_TRUE(near(at(shown, 0.25, 0.25), Qt::blue))
      << "still drawn after moving: " << at(shown, 0.25, 0.25).name().toStdString();

  await(player.play());
  const quint64 before = player.frameSource()->frameCount();
  EXPECT_TRUE(QTest::qWaitFor([&] { return player.frameSource()->frameCount() > before + 5; }, 3000))
      << "frames keep coming while playing";
  await(player.dispose());
}

TEST_F(MpvGlViewTest, FramesAreRenderedAtTheViewsDevicePixels) {
  MpvVideoPlayerOptions options;
  options.engine.extra = {{"ao", "null"}};
  options.render = MpvRenderMode::opengl;
  MpvVideoPlayer player(testMedia().quadrants, VideoViewType::platformView, options);  // 320×240
  await(player.initialize());
  ASSERT_TRUE(player.value().isInitialized);
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  QWidget* view = player.view();
  view->setFixedSize(100, 75);
  layout->addWidget(view);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const double ratio = view->devicePixelRatioF();
  const QSize device = QSize(qRound(100 * ratio), qRound(75 * ratio));
  ASSERT_TRUE(QTest::qWaitFor([&] { return player.frameSource()->frameCount() > 0; }, 3000));
  EXPECT_EQ(player.frameSource()->renderSize(), device) << "device pixel ratio " << ratio;
  const auto* gl = qobject_cast<MpvGlVideoView*>(view);
  ASSERT_NE(gl, nullptr);
  (void)QTest::qWaitFor([&] { return player.frameSource()->frameCount() > 1; }, 1000);
  EXPECT_EQ(static_cast<MpvGlFrameSource*>(player.frameSource())->textureSize(), device);

  // Hidden, the frames keep coming at the unseen size; shown again, at the view's size.
  view->hide();
  EXPECT_EQ(player.frameSource()->renderSize(), QSize(320, 240));
  view->show();
  EXPECT_EQ(player.frameSource()->renderSize(), device) << "after showing the view again";
  await(player.dispose());
}

// Without graphics hardware (Mesa's llvmpipe under Xvfb) OpenGL costs about three times the CPU
// of mpv's software renderer: players in automatic mode render in software there, unless
// OpenGL is asked for.
TEST_F(MpvGlViewTest, AutomaticModeAvoidsASoftwareRasterizer) {
  QOpenGLContext probe;
  probe.setShareContext(QOpenGLContext::globalShareContext());
  QOffscreenSurface surface;
  surface.create();
  ASSERT_TRUE(probe.create() && probe.makeCurrent(&surface));
  const QString renderer = QString::fromLatin1(
      reinterpret_cast<const char*>(probe.functions()->glGetString(GL_RENDERER)));
  probe.doneCurrent();
  if (!renderer.contains(QStringLiteral("llvmpipe"), Qt::CaseInsensitive))
    GTEST_SKIP() << "OpenGL runs on " << renderer.toStdString();
  EXPECT_TRUE(openGlRendersInSoftware());
  MpvVideoPlayerOptions options;
  options.engine.extra = {{"ao", "null"}};
  {
    MpvVideoPlayer player(testMedia().quadrants, VideoViewType::platformView, options);
    await(player.initialize());
    EXPECT_TRUE(player.rendersInSoftware());
    EXPECT_NE(qobject_cast<MpvSoftwareVideoView*>(player.view()), nullptr);
  }
  qputenv("VANTELO_PLAYER_RENDER", "opengl");
  MpvVideoPlayer forced(testMedia().quadrants, VideoViewType::platformView, options);
  qunsetenv("VANTELO_PLAYER_RENDER");
  await(forced.initialize());
  EXPECT_FALSE(forced.rendersInSoftware());
  EXPECT_NE(qobject_cast<MpvGlVideoView*>(forced.view()), nullptr);
}

}  // namespace
}  // namespace vantelo::test
