// Where the stage draws a zoomed picture: across the whole view (the bars of the unzoomed box
// included), with the video view covering only the part the picture reaches and the player
// drawing the matching crop.

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/channel/channel_registry.h"
#include "core/ports/video_stage_layout.h"
#include "infrastructure/media/playback/video_player_adapter.h"
#include "infrastructure/media/playback/video_player_backends.h"
#include "infrastructure/media/playback/video_stage_view.h"
#include "support/fake_media_player.h"
#include "support/test_support.h"

namespace vantelo::test {
namespace {

void expectRect(const QRectF& actual, const QRectF& expected, const char* what) {
  EXPECT_NEAR(actual.x(), expected.x(), 1e-9) << what;
  EXPECT_NEAR(actual.y(), expected.y(), 1e-9) << what;
  EXPECT_NEAR(actual.width(), expected.width(), 1e-9) << what;
  EXPECT_NEAR(actual.height(), expected.height(), 1e-9) << what;
}

struct LayoutCase {
  const char* name;
  QSizeF view;
  double zoom;
  QPointF focus;
  QRectF target;
  QRectF crop;
};

class VideoStageLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(VideoStageLayoutTest, TargetAndCropOfTheZoomedPicture) {
  const LayoutCase& c = GetParam();
  const VideoStageLayout layout = videoStageLayout(c.view, 16.0 / 9.0, c.zoom, c.focus);
  expectRect(layout.target, c.target, "target");
  expectRect(layout.crop, c.crop, "crop");
  // The crop and the target keep the picture's proportions: nothing is stretched.
  if (!layout.target.isEmpty()) {
    EXPECT_NEAR(layout.target.width() / layout.target.height(),
                (layout.crop.width() * 16.0) / (layout.crop.height() * 9.0), 1e-9);
  }
}

// A 16:9 picture on a wide stage of 1600 × 600 fits as 1066.7 × 600 with bars of 266.7 beside it.
INSTANTIATE_TEST_SUITE_P(
    Cases, VideoStageLayoutTest,
    ::testing::Values(
        LayoutCase{"UnzoomedIsFittedWithBars", {1000, 1000}, 1.0, {0.5, 0.5}, {0, 218.75, 1000, 562.5}, {0, 0, 1, 1}},
        LayoutCase{"UnzoomedIgnoresTheFocus", {1000, 1000}, 1.0, {0.1, 0.9}, {0, 218.75, 1000, 562.5}, {0, 0, 1, 1}},
        // 2×: the picture is 2133.3 × 1200 around the centre and fills the whole wide stage.
        LayoutCase{"ZoomedFillsTheBars", {1600, 600}, 2.0, {0.5, 0.5}, {0, 0, 1600, 600}, {0.125, 0.25, 0.75, 0.5}},
        // 1.2×: 1280 × 720, wider than the unzoomed box but not yet the whole stage.
        LayoutCase{"SlightZoomGrowsIntoTheBars",
                   {1600, 600},
                   1.2,
                   {0.5, 0.5},
                   {160, 0, 1280, 600},
                   {0, 1.0 / 12.0, 1, 600.0 / 720.0}},
        // The picture's left edge at the centre: its left part fills the right half of the view.
        LayoutCase{"EdgeAtTheCentre", {1600, 600}, 2.0, {0.0, 0.5}, {800, 0, 800, 600}, {0, 0.25, 0.375, 0.5}},
        LayoutCase{"EmptyView", {0, 600}, 2.0, {0.5, 0.5}, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VideoStageLayout, NoAspectRatioNoPicture) {
  EXPECT_TRUE(videoStageLayout({1600, 600}, 0.0, 2.0, {0.5, 0.5}).target.isEmpty());
  EXPECT_TRUE(videoStageLayout({1600, 600}, std::nan(""), 2.0, {0.5, 0.5}).target.isEmpty());
}

TEST(VideoStageLayout, AMirroredCropIsFlippedLeftToRight) {
  expectRect(mirroredCrop(QRectF(0.1, 0.2, 0.3, 0.4)), QRectF(0.6, 0.2, 0.3, 0.4), "flipped");
  expectRect(mirroredCrop(QRectF(0, 0, 1, 1)), QRectF(0, 0, 1, 1), "whole");
}

// The adapter's view places the player's video view and hands the player its crop.
class StageViewZoomTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    video = writeFile(dir.filePath("clip.mp4"), "not empty");
    channels.setHandler(QString::fromLatin1(kPlaybackTimingChannel),
                        [](QString, QVariant) -> QCoro::Task<QVariant> { co_return QVariantMap{}; });
    view = qobject_cast<VideoStageView*>(adapter.originalView(false));
    ASSERT_NE(view, nullptr);
    view->resize(1600, 600);
    view->show();
    await(adapter.open(video));
    ASSERT_EQ(view->state(), VideoStageView::State::video);
  }
  QRect surface() const { return view->video()->geometry(); }
  QRectF playerCrop() { return factory.last()->stageTransform.crop; }

  QTemporaryDir dir;
  QString video;
  FakeVideoPlayerComponentFactory factory;
  ChannelRegistry channels;
  VideoPlayerAdapter adapter{std::nullopt, &factory, &channels};
  VideoStageView* view = nullptr;
};

TEST_F(StageViewZoomTest, AZoomedPictureCoversTheWholeViewAndThePlayerDrawsItsCrop) {
  EXPECT_EQ(surface(), QRect(267, 0, 1067, 600)) << "unzoomed: the 16:9 box between its bars";
  expectRect(playerCrop(), QRectF(0, 0, 1, 1), "unzoomed crop");

  VideoStageTransform zoomed;
  zoomed.zoom = 2.0;
  adapter.setStageTransform(zoomed);
  EXPECT_EQ(surface(), view->rect()) << "zoomed, the picture uses the bars too";
  expectRect(playerCrop(), QRectF(0.125, 0.25, 0.75, 0.5), "zoomed crop");
  EXPECT_EQ(factory.last()->stageTransform.zoom, 2.0);

  // Mirrored, the player crops the other side of its unmirrored picture.
  zoomed.mirrored = true;
  zoomed.focus = QPointF(0.25, 0.5);
  adapter.setStageTransform(zoomed);
  const QRectF shown = view->crop();
  EXPECT_LT(shown.center().x(), 0.5) << "the left part of the picture as shown";
  expectRect(playerCrop(), mirroredCrop(shown), "mirrored crop");

  // A resize of the stage gives the player the crop of the new size.
  // At 1000 × 1000 the picture is 2000 × 1125 with its left quarter point at the centre.
  view->resize(1000, 1000);
  EXPECT_EQ(surface(), view->rect());
  expectRect(view->crop(), QRectF(0, 62.5 / 1125, 0.5, 1000.0 / 1125), "crop after the resize");
  expectRect(playerCrop(), mirroredCrop(view->crop()), "the player's crop after the resize");
}

}  // namespace
}  // namespace vantelo::test
