// Videos with a rotation tag (as phones record them) through the application's adapter, on both
// render paths: they open, report their upright size, and are drawn upright, fitted into the
// stage; zoomed, the upright picture spreads over the whole stage around its focus. Runs on the
// X server of the test services (the OpenGL path needs one; without it only the software cases
// run).

#include <QFile>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "core/channel/channel_registry.h"
#include "infrastructure/media/playback/video_player_adapter.h"
#include "infrastructure/media/playback/video_stage_view.h"
#include "mpv_frame_source.h"
#include "mpv_video_player.h"
#include "mpv_video_player_factory.h"
#include "playback_timing_component.h"
#include "stage_geometry.h"
#include "support/test_support.h"
#include "test_media.h"

namespace {
// Before the test main creates the application object: shared GL contexts, as the host sets
// them, and the X server of the test services instead of the offscreen platform.
const bool onXServer = [] {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  if (!qEnvironmentVariableIsSet("DISPLAY") && QFile::exists(QStringLiteral("/tmp/.X11-unix/X99")))
    qputenv("DISPLAY", ":99");
  if (qEnvironmentVariableIsSet("DISPLAY")) qputenv("QT_QPA_PLATFORM", "xcb");
  return true;
}();
}  // namespace

namespace vantelo::test {
namespace {

struct RotationCase {
  int rotation;
  MpvRenderMode render;
  QSize upright;  // the size the player reports
  QRect placed;   // where a 400×300 stage puts the picture
};

void PrintTo(const RotationCase& c, std::ostream* out) {
  *out << c.rotation << "° " << (c.render == MpvRenderMode::opengl ? "opengl" : "software");
}

std::string caseName(const ::testing::TestParamInfo<RotationCase>& info) {
  return (info.param.render == MpvRenderMode::opengl ? "opengl_" : "software_") + std::to_string(info.param.rotation);
}

QColor average(const QImage& image, QRectF fraction) {
  const QRect region(int(fraction.x() * image.width()), int(fraction.y() * image.height()),
                     std::max(1, int(fraction.width() * image.width())),
                     std::max(1, int(fraction.height() * image.height())));
  double r = 0, g = 0, b = 0;
  int n = 0;
  for (int y = region.top(); y <= region.bottom(); ++y)
    for (int x = region.left(); x <= region.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      r += c.red(), g += c.green(), b += c.blue(), ++n;
    }
  return QColor(int(r / n), int(g / n), int(b / n));
}

bool near(QColor c, QColor expected) {
  return std::abs(c.red() - expected.red()) < 60 && std::abs(c.green() - expected.green()) < 60 &&
         std::abs(c.blue() - expected.blue()) < 60;
}

// What the player's own view shows, in device pixels.
QImage shown(QWidget* view) {
  if (auto* gl = qobject_cast<QOpenGLWidget*>(view)) return gl->grabFramebuffer();
  return view->grab().toImage();
}

class MpvRotation : public ::testing::TestWithParam<RotationCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(onXServer);
    if (GetParam().render == MpvRenderMode::opengl &&
        (QGuiApplication::platformName() == QLatin1String("offscreen") || !QOpenGLContext::globalShareContext()))
      GTEST_SKIP() << "needs an X server with OpenGL";
    registerPlaybackTimingComponent(channels);
  }

  ChannelRegistry channels;
};

TEST_P(MpvRotation, OpensUprightAndFitsTheStage) {
  MpvVideoPlayerOptions options;
  options.engine.extra = {{"ao", "null"}};
  options.render = GetParam().render;
  MpvVideoPlayerFactory factory(options);
  VideoPlayerAdapter adapter(std::nullopt, &factory, &channels);
  auto* stage = qobject_cast<VideoStageView*>(adapter.originalView(false));
  ASSERT_NE(stage, nullptr);
  stage->resize(400, 300);
  stage->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(stage));

  await(adapter.open(rotatedQuadrants(GetParam().rotation)));
  ASSERT_FALSE(adapter.lastError()) << adapter.lastError()->toStdString();
  auto* player = static_cast<MpvVideoPlayer*>(adapter.component());
  EXPECT_EQ(player->rendersInSoftware(), GetParam().render == MpvRenderMode::software);
  EXPECT_EQ(player->value().size, GetParam().upright);
  ASSERT_EQ(stage->state(), VideoStageView::State::video);
  EXPECT_EQ(stage->videoRect(), GetParam().placed);
  QWidget* view = stage->video();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->geometry(), GetParam().placed);
  ASSERT_TRUE(QTest::qWaitFor([&] { return player->frameSource()->frameCount() > 0; }, 3000));

  const QImage picture = shown(view);
  ASSERT_FALSE(picture.isNull());
  const QColor topLeft = average(picture, {0.1, 0.1, 0.3, 0.3});
  const QColor topRight = average(picture, {0.6, 0.1, 0.3, 0.3});
  const QColor bottomLeft = average(picture, {0.1, 0.6, 0.3, 0.3});
  const QColor bottomRight = average(picture, {0.6, 0.6, 0.3, 0.3});
  EXPECT_TRUE(near(topLeft, Qt::red)) << topLeft.name().toStdString();
  EXPECT_TRUE(near(topRight, Qt::blue)) << topRight.name().toStdString();
  EXPECT_TRUE(near(bottomLeft, Qt::green)) << bottomLeft.name().toStdString();
  EXPECT_TRUE(near(bottomRight, Qt::white)) << bottomRight.name().toStdString();
  // The whole view is picture: no band of black beside a turned frame.
  const QColor leftEdge = average(picture, {0.0, 0.3, 0.03, 0.1});
  const QColor bottomEdge = average(picture, {0.6, 0.97, 0.3, 0.03});
  EXPECT_TRUE(near(leftEdge, Qt::red)) << leftEdge.name().toStdString();
  EXPECT_TRUE(near(bottomEdge, Qt::white)) << bottomEdge.name().toStdString();

  // Zoomed far onto one upright quadrant, the picture spreads over the whole stage (the bars of
  // its unzoomed box included) and shows only that quadrant's colour; mirrored, the focus is of
  // the picture as shown, so the quadrant beside it. The focus lies off both diagonals, so a
  // crop transposed, flipped or left unturned shows another colour.
  struct ZoomedCase {
    bool mirrored;
    QPointF focus;  // of the upright picture as shown
    QColor colour;
  };
  for (const ZoomedCase& z : {ZoomedCase{false, {0.75, 0.25}, Qt::blue}, ZoomedCase{true, {0.75, 0.25}, Qt::red},
                              ZoomedCase{false, {0.25, 0.75}, Qt::green}, ZoomedCase{true, {0.25, 0.75}, Qt::white}}) {
    VideoStageTransform zoomed;
    zoomed.zoom = 6.0;
    zoomed.focus = z.focus;
    zoomed.mirrored = z.mirrored;
    adapter.setStageTransform(zoomed);
    EXPECT_EQ(view->geometry(), stage->rect()) << "zoomed, the picture covers the whole stage";
    const QImage zoomedPicture = shown(view);  // grabbing draws the view anew
    for (const QRectF part : {QRectF(0.05, 0.05, 0.2, 0.2), QRectF(0.75, 0.05, 0.2, 0.2), QRectF(0.05, 0.75, 0.2, 0.2),
                              QRectF(0.75, 0.75, 0.2, 0.2), QRectF(0.4, 0.4, 0.2, 0.2)}) {
      const QColor c = average(zoomedPicture, part);
      EXPECT_TRUE(near(c, z.colour)) << c.name().toStdString() << " instead of " << z.colour.name().toStdString()
                                     << " at " << part.x() << "," << part.y() << (z.mirrored ? " mirrored" : "")
                                     << " focus " << z.focus.x() << "," << z.focus.y();
    }
  }

  // Mirrored: the upright picture's left and right change places.
  VideoStageTransform mirrored;
  mirrored.mirrored = true;
  adapter.setStageTransform(mirrored);
  const QColor mirroredTopLeft = average(shown(view), {0.1, 0.1, 0.3, 0.3});
  EXPECT_TRUE(near(mirroredTopLeft, Qt::blue)) << mirroredTopLeft.name().toStdString();

  // In a stage smaller than the picture, frames are rendered as stored, at a size that fills the
  // view once turned.
  stage->resize(100, 75);
  const QSize device = view->size() * view->devicePixelRatioF();
  ASSERT_LT(device.width(), GetParam().upright.width());
  const QSize turned = displayedSize(player->frameSource()->renderSize(), GetParam().rotation);
  EXPECT_LE(turned.width(), device.width());
  EXPECT_LE(turned.height(), device.height());
  EXPECT_TRUE(device.width() - turned.width() <= 2 || device.height() - turned.height() <= 2)
      << turned.width() << "x" << turned.height() << " in " << device.width() << "x" << device.height();
  await(adapter.release());
}

constexpr QSize kLandscape(320, 180);
constexpr QSize kPortrait(180, 320);
// A 400×300 stage: a landscape picture fills its width, a portrait one its height.
constexpr QRect kLandscapePlace(0, 38, 400, 225);
constexpr QRect kPortraitPlace(116, 0, 169, 300);

INSTANTIATE_TEST_SUITE_P(Rotations, MpvRotation,
                         ::testing::Values(RotationCase{0, MpvRenderMode::software, kLandscape, kLandscapePlace},
                                           RotationCase{90, MpvRenderMode::software, kPortrait, kPortraitPlace},
                                           RotationCase{180, MpvRenderMode::software, kLandscape, kLandscapePlace},
                                           RotationCase{270, MpvRenderMode::software, kPortrait, kPortraitPlace},
                                           RotationCase{0, MpvRenderMode::opengl, kLandscape, kLandscapePlace},
                                           RotationCase{90, MpvRenderMode::opengl, kPortrait, kPortraitPlace},
                                           RotationCase{180, MpvRenderMode::opengl, kLandscape, kLandscapePlace},
                                           RotationCase{270, MpvRenderMode::opengl, kPortrait, kPortraitPlace}),
                         caseName);

}  // namespace
}  // namespace vantelo::test
