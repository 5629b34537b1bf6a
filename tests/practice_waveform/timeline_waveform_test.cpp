// The waveform under the timeline, drawn offscreen: silence flat, sound tall, a mark at each
// "1", the playhead on top; the picture is made once and only again on a resize or new data.

#include <QApplication>
#include <QDir>
#include <gtest/gtest.h>

#include "features/practice/presentation/widgets/timeline_waveform.h"
#include "support/test_support.h"
#include "ui/theme/vantelo_colors.h"

namespace vantelo {
namespace {

// 10 s in 100 stretches: 5 s of near-silence, then 5 s of loud sound.
std::shared_ptr<const AudioEnvelope> silenceThenSound() {
  auto e = std::make_shared<AudioEnvelope>();
  e->durationMs = 10'000;
  for (int i = 0; i < 100; ++i) {
    const qint16 level = i < 50 ? 10 : 20000;
    e->peaks << qint16(-level) << level;
  }
  return e;
}

int inkedRows(const QImage& image, int x) {
  int rows = 0;
  for (int y = 0; y < image.height(); ++y) rows += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
  return rows;
}

class TimelineWaveformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    widget.resize(400, TimelineWaveform::kHeight);
    widget.setData(silenceThenSound(), {0, 4000, 8000}, 10'000);
  }
  TimelineWaveform widget;
};

TEST_F(TimelineWaveformTest, SilenceIsFlatSoundIsTallAndEachOneIsMarked) {
  widget.setPlayhead(0.25);
  const QImage shown = widget.grab().toImage();
  const QImage& picture = widget.picture();
  ASSERT_EQ(picture.width(), 400);
  EXPECT_LE(inkedRows(picture, 60), 2);
  EXPECT_GE(inkedRows(picture, 300), TimelineWaveform::kHeight - 4);
  EXPECT_EQ(widget.markFractions(), (QList<double>{0.0, 0.4, 0.8}));
  // The mark of 4 s in the accent colour over the whole height, in the quiet half.
  const int markX = int(0.4 * 399);
  EXPECT_EQ(picture.pixelColor(markX, 2).rgb() & 0xFFFFFF, colors::accent & 0xFFFFFF);
  EXPECT_EQ(inkedRows(picture, markX), TimelineWaveform::kHeight);
  // The playhead is drawn over the picture, not into it.
  const int headX = int(std::lround(0.25 * 399));
  EXPECT_EQ(shown.pixelColor(headX, 3).rgb() & 0xFFFFFF, colors::ink & 0xFFFFFF);
  EXPECT_EQ(qAlpha(picture.pixel(headX, 3)), 0);
  const QString artifacts = test::binDir() + QStringLiteral("/practice_waveform_artifacts");
  QDir().mkpath(artifacts);
  shown.save(artifacts + QStringLiteral("/timeline_waveform_widget.png"));
}

TEST_F(TimelineWaveformTest, ThePlayheadMovesWithoutMakingThePictureAgain) {
  widget.grab();
  ASSERT_EQ(widget.pictureBuilds(), 1);
  for (int i = 0; i <= 100; ++i) {
    widget.setPlayhead(i / 100.0);
    widget.grab();
  }
  EXPECT_EQ(widget.pictureBuilds(), 1);
  // The same data again changes nothing; new marks or a new size make it again.
  widget.setData(widget.hasEnvelope() ? silenceThenSound() : nullptr, {0, 4000, 8000}, 10'000);
  widget.grab();
  EXPECT_EQ(widget.pictureBuilds(), 2);  // another envelope object: drawn again
  widget.grab();
  EXPECT_EQ(widget.pictureBuilds(), 2);
  widget.resize(300, TimelineWaveform::kHeight);
  widget.grab();
  EXPECT_EQ(widget.pictureBuilds(), 3);
  EXPECT_EQ(widget.picture().width(), 300);
}

TEST_F(TimelineWaveformTest, ASoundShorterThanTheVideoEndsWhereItEnds) {
  // The slider spans 20 s; the 10 s of sound fill its first half.
  widget.setData(silenceThenSound(), {}, 20'000);
  widget.grab();
  EXPECT_GE(inkedRows(widget.picture(), 150), TimelineWaveform::kHeight - 4);
  EXPECT_EQ(inkedRows(widget.picture(), 300), 0);
  EXPECT_EQ(widget.markFractions(), QList<double>{});
}

}  // namespace
}  // namespace vantelo
