// The first frame of a newly opened player: rendered once, at the size it is shown at, without a
// renderer set up for sizes nobody sees (each new size costs mpv's software scaler a set-up).

#include <QTest>
#include <gtest/gtest.h>
#include <mpv/client.h>

#include "mpv_frame_source.h"
#include "mpv_software_frame_source.h"
#include "mpv_video_player.h"
#include "support/test_support.h"
#include "test_media.h"

namespace vantelo::test {
namespace {

MpvVideoPlayerOptions silentSoftware() {
  MpvVideoPlayerOptions options;
  options.engine.extra = {{"ao", "null"}};
  options.render = MpvRenderMode::software;
  return options;
}

struct FirstFrameCase {
  const char* name;
  int rotation;        // of the rotated test picture; -1: the 320×240 split-colour video
  QSize expectedView;  // empty: no view expected
  QSize renderedAt;    // every frame up to the first shown one
};

class FirstFrameTest : public ::testing::TestWithParam<FirstFrameCase> {};

TEST_P(FirstFrameTest, IsRenderedOnlyAtTheSizeItIsShownAt) {
  const FirstFrameCase& c = GetParam();
  const QString path = c.rotation < 0 ? testMedia().splitColours : rotatedQuadrants(c.rotation);
  MpvVideoPlayer player(path, VideoViewType::platformView, silentSoftware());
  ASSERT_NE(player.frameSource(), nullptr);
  std::vector<QSize> sizes;
  auto* source = static_cast<MpvSoftwareFrameSource*>(player.frameSource());
  QObject::connect(source, &MpvFrameSource::frameRendered, [&] { sizes.push_back(source->image().size()); });
  if (!c.expectedView.isEmpty()) player.setExpectedViewSize(c.expectedView);
  await(player.initialize());
  ASSERT_TRUE(player.value().isInitialized);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !sizes.empty(); }, 3000));
  for (const QSize& size : sizes) EXPECT_EQ(size, c.renderedAt) << "no frame rendered at another size first";

  if (c.expectedView.isEmpty()) return;
  // The view then shown at that size shows the frame there is: nothing is rendered at another
  // size, now or for the frames after it.
  QWidget* view = player.view();
  view->resize(c.expectedView / view->devicePixelRatioF());
  view->show();
  QTest::qWait(50);
  EXPECT_EQ(source->renderSize(), c.renderedAt);
  for (const QSize& size : sizes) EXPECT_EQ(size, c.renderedAt) << "rendered at another size once shown";
  if (c.rotation < 0) {
    // The picture itself: red on the left, blue on the right.
    const QImage& image = source->image();
    const QColor left = image.pixelColor(image.width() / 4, image.height() / 2);
    const QColor right = image.pixelColor(image.width() * 3 / 4, image.height() / 2);
    EXPECT_GT(left.red(), 180);
    EXPECT_LT(left.blue(), 80);
    EXPECT_GT(right.blue(), 180);
    EXPECT_LT(right.red(), 80);
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, FirstFrameTest,
                         ::testing::Values(
                             // No view expected: the picture's own size (it fits the unviewed box), never 64×36 first.
                             FirstFrameCase{"Unviewed", -1, QSize(), QSize(320, 240)},
                             FirstFrameCase{"HalfSizeView", -1, QSize(160, 120), QSize(160, 120)},
                             // A phone's portrait picture stored 320×180, shown upright at 90×160.
                             FirstFrameCase{"TurnedQuarter", 90, QSize(90, 160), QSize(160, 90)},
                             FirstFrameCase{"Upright", 0, QSize(160, 90), QSize(160, 90)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FirstFrame, SoftwareRenderingDecodesWithoutProbingForHardware) {
  MpvVideoPlayer player(testMedia().splitColours, VideoViewType::platformView, silentSoftware());
  await(player.initialize());
  ASSERT_TRUE(player.value().isInitialized);
  char* hwdec = mpv_get_property_string(player.engine()->handle(), "hwdec");
  ASSERT_NE(hwdec, nullptr);
  EXPECT_STREQ(hwdec, "no");
  mpv_free(hwdec);
}

// Opening ends at the first frame: the frame mpv gives after it while paused is rendered only
// once initialize() has returned, and the frames after that come as before.
TEST(FirstFrame, OpeningEndsAtTheFirstFrameAndTheFramesAfterItStillCome) {
  MpvVideoPlayer player(testMedia().splitColours, VideoViewType::platformView, silentSoftware());
  player.setExpectedViewSize(QSize(320, 240));
  MpvFrameSource* source = player.frameSource();
  ASSERT_NE(source, nullptr);
  // Counted as initialize() returns: the test's own wait for it may run the event loop long
  // enough (a slow sanitizer build) for the held frame to be rendered before it looks.
  quint64 atReturn = 0;
  auto opening = [&]() -> QCoro::Task<void> {
    co_await player.initialize();
    atReturn = source->frameCount();
  };
  await(opening());
  ASSERT_TRUE(player.value().isInitialized);
  EXPECT_EQ(atReturn, 1u) << "initialize() returned behind a later render";
  const quint64 afterOpen = source->frameCount();
  await(player.play());
  EXPECT_TRUE(QTest::qWaitFor([&] { return source->frameCount() > afterOpen + 2; }, 3000))
      << "frames after the first still rendered";
}

// The expectation only stands until a view is shown; hidden again, frames go back to the
// unviewed size and nothing is rendered for the hidden view.
TEST(FirstFrame, AnExpectedViewSizeGivesWayToTheShownViewAndIsNotKeptAfterIt) {
  MpvSoftwareFrameSource source;  // not attached: only the size rule
  source.setFrameSize(QSize(1920, 1080));
  source.setExpectedViewSize(QSize(960, 540));
  EXPECT_EQ(source.renderSize(), QSize(960, 540));
  source.setViewSize(QSize(480, 270));
  EXPECT_EQ(source.renderSize(), QSize(480, 270));
  source.setExpectedViewSize(QSize(1280, 720));
  EXPECT_EQ(source.renderSize(), QSize(480, 270)) << "a shown view decides";
  source.setViewSize(QSize());
  EXPECT_EQ(source.renderSize(), MpvFrameSource::kUnviewedBox);
}

}  // namespace
}  // namespace vantelo::test
