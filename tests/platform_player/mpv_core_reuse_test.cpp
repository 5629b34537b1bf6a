// The factory keeps the core of a disposed player and makes the next player on it: the next
// player opens its own file paused at its start, at normal speed and volume, whatever the
// previous one did; a player whose file could not be opened leaves no core behind.

#include <QTest>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <gtest/gtest.h>
#include <mpv/client.h>
#include <thread>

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

// The kept core has a render context ready for the next player (handed on from the last one, or
// made once the core has unloaded its file), and the next player renders through that one: from
// its first frame on its own picture, never the last file's.
TEST(MpvCoreReuse, TheNextPlayerTakesARenderContextMadeAheadAndShowsItsOwnPicture) {
  MpvVideoPlayerFactory factory = silentFactory();
  std::unique_ptr<VideoPlayerComponent> first = factory.create(testMedia().splitColours, VideoViewType::platformView);
  await(first->initialize());
  ASSERT_TRUE(first->value().isInitialized);
  MpvFrameSource* firstFrames = asMpv(first)->frameSource();
  ASSERT_TRUE(QTest::qWaitFor([&] { return firstFrames->frameCount() > 0; }, 3000));
  MpvPlayerEngine* core = asMpv(first)->engine();
  await(first->dispose());
  first.reset();
  EXPECT_TRUE(QTest::qWaitFor([&] { return factory.hasSpareRenderer() && core->idle(); }, 3000))
      << "ready once the core is idle";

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

// Notes the picture the view is about to paint, each time it paints one.
class PaintWatcher : public QObject {
 public:
  PaintWatcher(QWidget* view, const MpvSoftwareFrameSource* frames) : _frames(frames) {
    view->installEventFilter(this);
  }
  std::vector<QImage> painted;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint && !_frames->image().isNull()) painted.push_back(_frames->image());
    return false;
  }

 private:
  const MpvSoftwareFrameSource* _frames;
};

// In software the render context goes on with the kept core (its scaler stays set up for the
// size it rendered at): handed on as the player is disposed, not made anew once the core is
// idle. The next player, shown at the same size, renders and paints its own picture only, from
// its first frame on.
TEST(MpvCoreReuse, TheRenderContextGoesOnWithTheKeptCoreAndTheNextFileShowsOnlyItsOwnPicture) {
  MpvVideoPlayerFactory factory = silentFactory();
  QWidget firstWindow;
  std::unique_ptr<VideoPlayerComponent> first = factory.create(testMedia().splitColours, VideoViewType::platformView);
  QWidget* firstView = first->view();
  firstView->setParent(&firstWindow);
  firstView->resize(320, 240);
  firstWindow.resize(320, 240);
  firstWindow.show();
  await(first->initialize());
  ASSERT_TRUE(first->value().isInitialized);
  auto* firstFrames = static_cast<MpvSoftwareFrameSource*>(asMpv(first)->frameSource());
  ASSERT_TRUE(QTest::qWaitFor([&] { return firstFrames->frameCount() > 0; }, 3000));
  ASSERT_TRUE(isRed(firstFrames->image().pixelColor(80, 180))) << "the first file's bottom left is red";
  MpvPlayerEngine* core = asMpv(first)->engine();
  await(first->dispose());
  EXPECT_TRUE(factory.hasSpareRenderer()) << "handed on as the player is disposed";
  EXPECT_FALSE(firstFrames->isAttached());
  first.reset();
  ASSERT_TRUE(QTest::qWaitFor([&] { return core->idle(); }, 3000));

  std::unique_ptr<VideoPlayerComponent> second = factory.create(testMedia().quadrants, VideoViewType::platformView);
  ASSERT_EQ(asMpv(second)->engine(), core);
  EXPECT_FALSE(factory.hasSpareRenderer()) << "taken by the new player";
  auto* frames = qobject_cast<MpvSoftwareFrameSource*>(asMpv(second)->frameSource());
  ASSERT_NE(frames, nullptr);
  EXPECT_EQ(frames->frameCount(), 0u);
  EXPECT_TRUE(frames->image().isNull()) << "nothing of the last file to paint";
  std::vector<QImage> rendered;
  QObject::connect(frames, &MpvFrameSource::frameRendered, [&] { rendered.push_back(frames->image()); });
  QWidget secondWindow;
  QWidget* view = second->view();
  PaintWatcher watcher(view, frames);
  view->setParent(&secondWindow);
  view->resize(320, 240);
  secondWindow.resize(320, 240);
  secondWindow.show();
  await(second->initialize());
  ASSERT_TRUE(second->value().isInitialized);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !watcher.painted.empty(); }, 3000)) << "its first frame painted";
  QTest::qWait(100);  // the frames mpv gives after the first
  ASSERT_FALSE(rendered.empty());
  for (const QImage& image : rendered)
    EXPECT_TRUE(isGreen(image.pixelColor(80, 180))) << "rendered: bottom left green, not the last picture's red";
  for (const QImage& image : watcher.painted)
    EXPECT_TRUE(isGreen(image.pixelColor(80, 180))) << "painted: bottom left green, not the last picture's red";
  await(second->dispose());
}

// mpv may have drawn the last file's picture again (after a change of the picture's placement,
// or as the file is stopped) and still hold that frame when the next file is loaded: a source
// that took the context over drops it unseen and shows the next file's own first frame.
TEST(MpvCoreReuse, AHandedOnRenderContextDropsTheLastFilesPictureDrawnAgain) {
  MpvEngineOptions options;
  options.extra = {{"ao", "null"}};
  MpvPlayerEngine engine(options);
  ASSERT_TRUE(engine.isAlive());
  auto first = std::make_unique<MpvSoftwareFrameSource>();
  ASSERT_TRUE(first->attach(engine.handle()));
  first->setFrameSize(QSize(320, 240));
  const QByteArray firstPath = testMedia().splitColours.toUtf8();
  const char* loadFirst[] = {"loadfile", firstPath.constData(), nullptr};
  ASSERT_GE(mpv_command(engine.handle(), loadFirst), 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return first->frameCount() > 0; }, 3000));
  ASSERT_TRUE(isRed(first->image().pixelColor(80, 180)));

  // The picture drawn again, and nothing rendering it while the file is stopped, handed on and
  // the next one loaded: the event loop does not run from here on until the next file's frame.
  ASSERT_GE(mpv_set_property_string(engine.handle(), "video-zoom", "0.001"), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const char* stop[] = {"stop", nullptr};
  ASSERT_GE(mpv_command(engine.handle(), stop), 0);
  std::unique_ptr<MpvFrameSource> next = first->handOver();
  ASSERT_NE(next, nullptr);
  EXPECT_FALSE(first->isAttached()) << "the old source no longer renders";
  auto* frames = static_cast<MpvSoftwareFrameSource*>(next.get());
  frames->setFrameSize(QSize(320, 240));
  std::vector<QImage> rendered;
  QObject::connect(frames, &MpvFrameSource::frameRendered, [&] { rendered.push_back(frames->image()); });
  const QByteArray nextPath = testMedia().quadrants.toUtf8();
  const char* loadNext[] = {"loadfile", nextPath.constData(), nullptr};
  ASSERT_GE(mpv_command(engine.handle(), loadNext), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));

  ASSERT_TRUE(QTest::qWaitFor([&] { return !rendered.empty(); }, 3000)) << "the next file's frame comes";
  QTest::qWait(100);
  for (const QImage& image : rendered) {
    ASSERT_EQ(image.size(), QSize(320, 240));
    EXPECT_TRUE(isGreen(image.pixelColor(80, 180))) << "bottom left green, not the last picture's red";
  }
  next->detach();
  first->detach();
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
