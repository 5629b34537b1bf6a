// The factory keeps the core of a disposed player and makes the next player on it: the next
// player opens its own file paused at its start, at normal speed and volume, whatever the
// previous one did; a player whose file could not be opened leaves no core behind.

#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "mpv_frame_source.h"
#include "mpv_software_frame_source.h"
#include "mpv_video_player_factory.h"
#include "support/test_support.h"
#include "test_media.h"

namespace vantelo::test {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

MpvVideoPlayerFactory silentFactory() {
  MpvVideoPlayerOptions options;
  options.engine.extra = {{"ao", "null"}};
  options.render = MpvRenderMode::software;
  return MpvVideoPlayerFactory(options);
}

MpvVideoPlayer* asMpv(const std::unique_ptr<VideoPlayerComponent>& player) {
  return static_cast<MpvVideoPlayer*>(player.get());
}

TEST(MpvCoreReuse, TheNextPlayerOpensItsOwnFileOnTheKeptCoreFromAClearStart) {
  MpvVideoPlayerFactory factory = silentFactory();
  std::unique_ptr<VideoPlayerComponent> first = factory.create(testMedia().splitColours, VideoViewType::platformView);
  await(first->initialize());
  ASSERT_TRUE(first->value().isInitialized);
  MpvPlayerEngine* core = asMpv(first)->engine();
  await(first->setLooping(true));
  await(first->setPlaybackSpeed(2.0));
  await(first->setVolume(0.0));
  await(first->play());
  ASSERT_TRUE(QTest::qWaitFor([&] { return first->value().position >= milliseconds(300); }, 5000));
  await(first->dispose());  // while playing
  first.reset();
  ASSERT_TRUE(factory.hasSpareCore());
  ASSERT_TRUE(QTest::qWaitFor([&] { return core->idle(); }, 3000)) << "the old file is unloaded";

  std::unique_ptr<VideoPlayerComponent> second = factory.create(testMedia().quadrants, VideoViewType::platformView);
  EXPECT_EQ(asMpv(second)->engine(), core) << "made on the kept core";
  EXPECT_FALSE(factory.hasSpareCore());
  await(second->initialize());
  const VideoPlayerValue& v = second->value();
  ASSERT_TRUE(v.isInitialized);
  EXPECT_NEAR(double(v.duration.count()) / 1e6, 2.0, 0.1) << "its own file";
  EXPECT_EQ(v.size, QSize(320, 240));
  EXPECT_EQ(v.position, microseconds{0});
  QTest::qWait(300);
  EXPECT_FALSE(second->value().isPlaying) << "opened paused";
  EXPECT_LE(second->value().position, milliseconds(40));
  EXPECT_GT(asMpv(second)->frameSource()->frameCount(), 0u) << "its picture is rendered";
  // Normal speed: about 300 ms of video in 300 ms.
  await(second->play());
  QTest::qWait(300);
  await(second->pause());
  EXPECT_LT(second->value().position, milliseconds(500)) << second->value().position.count();
  await(second->dispose());
}

bool isGreen(QColor c) { return c.green() > 150 && c.red() < 80 && c.blue() < 80; }
bool isRed(QColor c) { return c.red() > 180 && c.green() < 80 && c.blue() < 80; }

// Once the kept core has unloaded its file a render context is made on it, and the next player
// renders through that one: from its first frame on its own picture, never the last file's.
TEST(MpvCoreReuse, TheNextPlayerTakesARenderContextMadeAheadAndShowsItsOwnPicture) {
  MpvVideoPlayerFactory factory = silentFactory();
  std::unique_ptr<VideoPlayerComponent> first = factory.create(testMedia().splitColours, VideoViewType::platformView);
  await(first->initialize());
  ASSERT_TRUE(first->value().isInitialized);
  MpvFrameSource* firstFrames = asMpv(first)->frameSource();
  ASSERT_TRUE(QTest::qWaitFor([&] { return firstFrames->frameCount() > 0; }, 3000));
  await(first->dispose());
  first.reset();
  EXPECT_TRUE(QTest::qWaitFor([&] { return factory.hasSpareRenderer(); }, 3000)) << "made once the core is idle";

  std::unique_ptr<VideoPlayerComponent> second = factory.create(testMedia().quadrants, VideoViewType::platformView);
  EXPECT_FALSE(factory.hasSpareRenderer()) << "taken by the new player";
  auto* frames = qobject_cast<MpvSoftwareFrameSource*>(asMpv(second)->frameSource());
  ASSERT_NE(frames, nullptr);
  EXPECT_EQ(frames->frameCount(), 0u);
  std::vector<QImage> rendered;
  QObject::connect(frames, &MpvFrameSource::frameRendered, [&] { rendered.push_back(frames->image()); });
  await(second->initialize());
  ASSERT_TRUE(second->value().isInitialized);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !rendered.empty(); }, 3000));
  for (const QImage& image : rendered) {
    ASSERT_EQ(image.size(), QSize(320, 240));
    EXPECT_TRUE(isRed(image.pixelColor(80, 60))) << "top left of its own picture";
    EXPECT_TRUE(isGreen(image.pixelColor(80, 180))) << "bottom left green, not the last picture's red";
  }
  await(second->dispose());
}

// The render context made ahead goes when the application quits (an OpenGL one must go while
// the platform is still there; the factory lives until the process ends).
TEST(MpvCoreReuse, TheRenderContextMadeAheadGoesWhenTheApplicationQuits) {
  MpvVideoPlayerFactory factory = silentFactory();
  std::unique_ptr<VideoPlayerComponent> player = factory.create(testMedia().splitColours, VideoViewType::platformView);
  await(player->initialize());
  ASSERT_TRUE(player->value().isInitialized);
  await(player->dispose());
  player.reset();
  ASSERT_TRUE(QTest::qWaitFor([&] { return factory.hasSpareRenderer(); }, 3000));
  QTimer::singleShot(0, [] { QCoreApplication::quit(); });
  QCoreApplication::exec();
  EXPECT_FALSE(factory.hasSpareRenderer());
  EXPECT_TRUE(factory.hasSpareCore()) << "the core itself stays for a later player";
}

TEST(MpvCoreReuse, APlayerThatCouldNotOpenItsFileLeavesNoCore) {
  MpvVideoPlayerFactory factory = silentFactory();
  std::unique_ptr<VideoPlayerComponent> player = factory.create(testMedia().notVideo, VideoViewType::platformView);
  await(player->initialize());
  ASSERT_FALSE(player->value().isInitialized);
  await(player->dispose());
  EXPECT_FALSE(factory.hasSpareCore());
}

}  // namespace
}  // namespace vantelo::test
