// The position a playing player reports is that of the frame it shows. Two players kept in step
// by their positions (a take beside the reference, the ghost over it) show pictures in step only
// when each position stands for the picture on screen; a frame handed to the view ahead of its
// time made the position name a frame that was not drawn yet, by as much as a whole frame at
// rates above normal.

#include <QRandomGenerator>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

#include "mpv_properties.h"
#include "mpv_software_frame_source.h"
#include "mpv_video_player.h"
#include "support/test_support.h"
#include "test_media.h"

namespace vantelo::test {
namespace {

using std::chrono::microseconds;

constexpr double kFps = 30.0;

// The frame number modulo 50 a picture of numberedFrames() carries; −1 for none.
int numberedFrame(const QImage& picture) {
  if (picture.isNull()) return -1;
  const QRgb pixel = picture.pixel(picture.width() / 2, picture.height() / 2);
  const int grey = (qRed(pixel) + qGreen(pixel) + qBlue(pixel)) / 3;
  const int number = int(std::lround((grey - 20) / 4.0));
  return number >= 0 && number < 50 ? number : -1;
}

// The frame number a position (seconds) stands for: the frame shown from that time on.
qint64 frameAt(double seconds) { return std::llround(seconds * kFps); }

// A player without sound output, rendering in software (frames read back as pictures).
MpvVideoPlayerOptions silentSoftware() {
  MpvVideoPlayerOptions options;
  options.engine.extra = {{"ao", "null"}};
  options.render = MpvRenderMode::software;
  return options;
}

class MpvFrameTiming : public ::testing::TestWithParam<double> {};

TEST_P(MpvFrameTiming, TheLivePositionNamesTheFrameOnScreen) {
  MpvVideoPlayer player(numberedFrames(), VideoViewType::platformView, silentSoftware());
  await(player.initialize());
  ASSERT_TRUE(player.value().isInitialized);
  auto* source = qobject_cast<MpvSoftwareFrameSource*>(player.frameSource());
  ASSERT_NE(source, nullptr);
  // The frame on screen: the number the last rendered picture carries, completed (it is kept
  // modulo 50) with the position reported beside it.
  qint64 shown = -1;
  QObject::connect(source, &MpvFrameSource::newFrameRendered, &player, [&] {
    const int mark = numberedFrame(source->image());
    if (mark < 0 || !player.engine()->timePos()) return;
    const qint64 near = frameAt(*player.engine()->timePos());
    qint64 number = near + ((mark - near) % 50 + 50) % 50;
    if (number - near > 25) number -= 50;
    shown = number;
  });
  await(player.setPlaybackSpeed(GetParam()));
  await(player.play());
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown >= 3; }, 5000));

  // At moments drawn at random within each frame, the position asked for names the frame on
  // screen when it was asked or when the answer came (a new frame may be drawn between the two).
  QRandomGenerator random(20270101);
  int asked = 0, onScreen = 0;
  QStringList misses;
  while (asked < 40 && player.value().position < microseconds(3'200'000)) {
    QTest::qWait(int(random.bounded(35)));
    const qint64 before = shown;
    const std::optional<microseconds> live = await(player.livePosition());
    ASSERT_TRUE(live);
    const qint64 named = frameAt(double(live->count()) / 1e6);
    ++asked;
    if (named == before || named == shown) {
      ++onScreen;
    } else if (misses.size() < 5) {
      misses << QStringLiteral("named %1 while %2..%3 were shown").arg(named).arg(before).arg(shown);
    }
  }
  ASSERT_GE(asked, 20);
  EXPECT_GE(onScreen, asked * 9 / 10) << onScreen << " of " << asked << ": " << misses.join("; ").toStdString();
}

// Normal speed (a 33 ms frame) and the ghost's 1.43x beside a reference at 1.0x (a 23 ms frame).
INSTANTIATE_TEST_SUITE_P(Rates, MpvFrameTiming, ::testing::Values(1.0, 1.43));

QCoro::Task<MpvPlayerEngine::Outcome> askHeadStart(MpvPlayerEngine* engine) {
  co_return co_await MpvPlayerEngine::wait(engine->getDouble(mpv::kVideoTimingOffset));
}

// How long ahead of its time the core hands a frame over, in seconds, as the core says.
double headStart(MpvVideoPlayer& player) {
  const MpvPlayerEngine::Outcome outcome = await(askHeadStart(player.engine()));
  EXPECT_GE(outcome.error, 0);
  return outcome.data.toDouble();
}

// A player that keeps a loop by itself plays alone, and the return's seek to A needs the head
// start that decoding from A's key frame takes: it hands its frames over ahead of time while
// it keeps the loop, and when due again once the loop is taken away or its core goes to
// another player.
TEST(MpvFrameHeadStart, OnlyWhileThePlayerKeepsALoop) {
  MpvVideoPlayer player(numberedFrames(), VideoViewType::platformView, silentSoftware());
  await(player.initialize());
  ASSERT_TRUE(player.value().isInitialized);
  EXPECT_DOUBLE_EQ(headStart(player), 0.0) << "a player hands each frame over when it is due";
  await(player.setSeamlessLoop(SeamlessLoop{microseconds(500'000), microseconds(1'500'000)}));
  EXPECT_DOUBLE_EQ(headStart(player), 0.05) << "while it keeps a loop, ahead of time";
  await(player.setSeamlessLoop(std::nullopt));
  EXPECT_DOUBLE_EQ(headStart(player), 0.0) << "the loop taken away: when due again";
  await(player.setSeamlessLoop(SeamlessLoop{microseconds(500'000), microseconds(1'500'000)}));
  ASSERT_TRUE(player.engine()->recycle());
  EXPECT_DOUBLE_EQ(headStart(player), 0.0) << "a core handed to another player starts without it";
}

}  // namespace
}  // namespace vantelo::test
