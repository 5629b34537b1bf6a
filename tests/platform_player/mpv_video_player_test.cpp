#include "mpv_video_player.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "core/errors.h"
#include "mpv_frame_source.h"
#include "mpv_software_frame_source.h"
#include "support/test_support.h"
#include "test_media.h"

namespace vantelo::test {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

MpvVideoPlayerOptions silentSoftware() {
  MpvVideoPlayerOptions options;
  options.engine.extra = {{"ao", "null"}};
  options.render = MpvRenderMode::software;
  return options;
}

std::unique_ptr<MpvVideoPlayer> openedPlayer(const QString& path) {
  auto player = std::make_unique<MpvVideoPlayer>(path, VideoViewType::platformView, silentSoftware());
  await(player->initialize());
  return player;
}

// The average colour of a region of an image.
QColor average(const QImage& image, QRect region) {
  double r = 0, g = 0, b = 0;
  int n = 0;
  for (int y = region.top(); y <= region.bottom(); y += 2)
    for (int x = region.left(); x <= region.right(); x += 2) {
      const QColor c = image.pixelColor(x, y);
      r += c.red(), g += c.green(), b += c.blue(), ++n;
    }
  return n ? QColor(int(r / n), int(g / n), int(b / n)) : QColor();
}

bool isRed(QColor c) { return c.red() > 180 && c.blue() < 80 && c.green() < 80; }
bool isBlue(QColor c) { return c.blue() > 180 && c.red() < 80 && c.green() < 80; }

TEST(MpvVideoPlayer, InitialisesPausedAtTheStartWithSizeAndDuration) {
  auto player = openedPlayer(testMedia().splitColours);
  const VideoPlayerValue& v = player->value();
  EXPECT_TRUE(v.isInitialized);
  EXPECT_FALSE(v.errorDescription);
  EXPECT_EQ(v.size, QSize(320, 240));
  EXPECT_NEAR(double(v.duration.count()) / 1e6, 3.0, 0.1);
  EXPECT_EQ(v.position, microseconds{0});
  EXPECT_FALSE(v.isPlaying);
  EXPECT_GT(player->playerId(), 0);
  auto other = openedPlayer(testMedia().tone);
  EXPECT_NE(other->playerId(), player->playerId()) << "every player has its own id";
}

TEST(MpvVideoPlayer, SomethingThatIsNotAVideoIsReportedAsAnError) {
  auto player = openedPlayer(testMedia().notVideo);
  EXPECT_FALSE(player->value().isInitialized);
  ASSERT_TRUE(player->value().errorDescription);
  EXPECT_FALSE(player->value().errorDescription->isEmpty());
}

TEST(MpvVideoPlayer, APlaylistIsNotFollowed) {
  auto player = openedPlayer(testMedia().playlist);
  EXPECT_FALSE(player->value().isInitialized) << "the video the playlist names must not be opened";
  EXPECT_TRUE(player->value().errorDescription);
  QTest::qWait(300);
  EXPECT_TRUE(player->value().size.isEmpty()) << "nothing is played afterwards either";
}

TEST(MpvVideoPlayer, ARelativeNameThatLooksLikeAProtocolIsAFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("lavfi:/")));
  const QString inside = dir.filePath(QStringLiteral("lavfi:/clip.mp4"));
  ASSERT_TRUE(QFile::copy(testMedia().tone, inside));
  const QString previous = QDir::currentPath();
  QDir::setCurrent(dir.path());
  auto player = openedPlayer(QStringLiteral("lavfi://clip.mp4"));
  QDir::setCurrent(previous);
  EXPECT_TRUE(player->value().isInitialized) << player->value().errorDescription.value_or("").toStdString();
  EXPECT_EQ(player->value().size, QSize(160, 120)) << "the file, not a generated source";
}

TEST(MpvVideoPlayer, PlaysAndPausesWithTicks) {
  auto player = openedPlayer(testMedia().splitColours);
  QSignalSpy ticks(player.get(), &VideoPlayerComponent::valueChanged);
  await(player->play());
  EXPECT_TRUE(player->value().isPlaying);
  EXPECT_TRUE(QTest::qWaitFor([&] { return player->value().position >= milliseconds(400); }, 5000));
  await(player->pause());
  EXPECT_FALSE(player->value().isPlaying);
  EXPECT_GT(ticks.count(), 5) << "a tick per frame while playing";
  const microseconds paused = player->value().position;
  QTest::qWait(200);
  EXPECT_LE(player->value().position - paused, milliseconds(40)) << "a paused player stands still";
}

class MpvSeekTest : public ::testing::TestWithParam<int> {};

TEST_P(MpvSeekTest, SeekIsExactAndTheLivePositionAgrees) {
  auto player = openedPlayer(testMedia().splitColours);
  const microseconds target = milliseconds(GetParam());
  await(player->seekTo(target));
  // The seek reports its target; the core's own position report of the frame it reached (its
  // start time, 1 233 333 µs for 1 234 ms) can arrive before the test looks, as it did once in a
  // slow sanitizer build. Either is the frame that contains the target.
  EXPECT_LE(std::chrono::abs(player->value().position - target), milliseconds(34)) << player->value().position.count();
  const auto live = await(player->livePosition());
  ASSERT_TRUE(live);
  // An exact seek lands on the frame containing the target (30 fps frames are 33.3 ms).
  EXPECT_LE(std::chrono::abs(*live - target), milliseconds(34)) << live->count();
  (void)QTest::qWaitFor([&] { return std::chrono::abs(player->value().position - target) < milliseconds(34); }, 1000);
  EXPECT_LE(std::chrono::abs(player->value().position - target), milliseconds(34));
}

// A just-opened player already shows the start: a seek there completes without decoding the
// frame again; once it was played, a seek to the start is a real one again.
TEST(MpvVideoPlayer, ASeekToTheStartOfAJustOpenedPlayerDecodesNothingAgain) {
  auto player = openedPlayer(testMedia().splitColours);
  ASSERT_TRUE(QTest::qWaitFor([&] { return player->frameSource()->frameCount() > 0; }, 3000));
  QTest::qWait(100);
  const quint64 frames = player->frameSource()->frameCount();
  await(player->seekTo(microseconds{0}));
  QTest::qWait(200);
  EXPECT_EQ(player->frameSource()->frameCount(), frames) << "no new frame";
  EXPECT_EQ(player->value().position, microseconds{0});
  await(player->play());
  ASSERT_TRUE(QTest::qWaitFor([&] { return player->value().position >= milliseconds(300); }, 5000));
  await(player->pause());
  await(player->seekTo(microseconds{0}));
  const auto live = await(player->livePosition());
  ASSERT_TRUE(live);
  EXPECT_LE(*live, milliseconds(34)) << "back at the start";
}

// Targets between key frames (every 0.5 s), on one and at the start.
INSTANTIATE_TEST_SUITE_P(Targets, MpvSeekTest, ::testing::Values(0, 500, 1234, 2020, 2900));

// The player's own loop: played at double speed from before A, it goes past A, turns back at B
// to A itself (a frame at A, never one at or past B) turn after turn, and plays on past B once
// the loop is taken away. A (1.234 s) lies between key frames, so the return is an exact seek.
TEST(MpvVideoPlayer, TheSeamlessLoopReturnsFromBExactlyToAUntilItIsTakenAway) {
  auto player = openedPlayer(testMedia().splitColours);
  const microseconds a = milliseconds(1234), b = milliseconds(1900);
  EXPECT_THROW(await(player->setSeamlessLoop(SeamlessLoop{b, a})), ArgumentError);
  await(player->setSeamlessLoop(SeamlessLoop{a, b}));
  await(player->seekTo(milliseconds(800)));
  await(player->setPlaybackSpeed(2.0));
  std::vector<microseconds> positions;
  const QMetaObject::Connection noting = QObject::connect(player.get(), &VideoPlayerComponent::valueChanged, [&] {
    if (positions.empty() || positions.back() != player->value().position)
      positions.push_back(player->value().position);
  });
  await(player->play());
  int returns = 0;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        returns = 0;
        for (size_t i = 1; i < positions.size(); ++i) returns += positions[i] < positions[i - 1] ? 1 : 0;
        return returns >= 3;
      },
      8000))
      << "returns: " << returns;
  QObject::disconnect(noting);
  bool wasPastA = false;
  for (size_t i = 1; i < positions.size(); ++i) {
    EXPECT_LT(positions[i], b) << "no frame at or past B is shown";
    wasPastA = wasPastA || positions[i - 1] >= a;
    if (positions[i] < positions[i - 1]) {
      // The frame containing A (30 fps: frames start every 33.3 ms).
      EXPECT_LE(std::chrono::abs(positions[i] - a), milliseconds(34)) << positions[i].count();
    }
  }
  EXPECT_TRUE(wasPastA);
  // Without the loop the player plays on through B to the end.
  await(player->setSeamlessLoop(std::nullopt));
  ASSERT_TRUE(QTest::qWaitFor([&] { return player->value().isCompleted; }, 5000));
}

TEST(MpvVideoPlayer, PlaysToTheEndAndStopsThereWithPositionAtDuration) {
  auto player = openedPlayer(testMedia().splitColours);
  await(player->setLooping(false));
  await(player->seekTo(milliseconds(2500)));
  await(player->setPlaybackSpeed(2.0));
  await(player->play());
  ASSERT_TRUE(QTest::qWaitFor([&] { return player->value().isCompleted; }, 5000));
  EXPECT_FALSE(player->value().isPlaying);
  EXPECT_EQ(player->value().position, player->value().duration);
  const auto live = await(player->livePosition());
  ASSERT_TRUE(live);
  EXPECT_EQ(*live, player->value().duration);
  // Seeking back leaves the end again.
  await(player->seekTo(milliseconds(1000)));
  (void)QTest::qWaitFor([&] { return !player->value().isCompleted; }, 1000);
  EXPECT_FALSE(player->value().isCompleted);
}

TEST(MpvVideoPlayer, SoftwareRenderingShowsThePictureAndMirrorsIt) {
  auto player = openedPlayer(testMedia().splitColours);
  auto* source = static_cast<MpvSoftwareFrameSource*>(player->frameSource());
  ASSERT_TRUE(player->rendersInSoftware());
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return !source->image().isNull() && source->image().size() == QSize(320, 240); }, 3000));
  const QImage frame = source->image();
  EXPECT_TRUE(isRed(average(frame, QRect(10, 10, 100, 200))))
      << average(frame, QRect(10, 10, 100, 200)).name().toStdString();
  EXPECT_TRUE(isBlue(average(frame, QRect(210, 10, 100, 200))));

  QWidget* view = player->view();
  view->resize(320, 240);
  QImage shown = view->grab().toImage();
  EXPECT_TRUE(isRed(average(shown, QRect(10, 10, 100, 200))));
  VideoStageTransform mirrored;
  mirrored.mirrored = true;
  player->setStageTransform(mirrored);
  shown = view->grab().toImage();
  EXPECT_TRUE(isBlue(average(shown, QRect(10, 10, 100, 200)))) << "mirrored: blue on the left";
  EXPECT_TRUE(isRed(average(shown, QRect(210, 10, 100, 200))));

  VideoStageTransform zoomed;
  zoomed.zoom = 2.0;
  zoomed.focus = QPointF(0.75, 0.5);  // the right (blue) half fills the view
  player->setStageTransform(zoomed);
  shown = view->grab().toImage();
  EXPECT_TRUE(isBlue(average(shown, QRect(10, 10, 300, 220))));

  VideoStageTransform ghost;
  ghost.opacity = 0.5;
  ghost.tint = QColor(0, 255, 0, 128);
  player->setStageTransform(ghost);
  shown = view->grab().toImage();
  const QColor tinted = average(shown, QRect(10, 10, 100, 200));
  EXPECT_GT(tinted.green(), 40) << "the tint shows";
  EXPECT_LT(tinted.red(), 180) << "the picture is translucent";
}

TEST(MpvVideoPlayer, DisposeEndsEverythingAndPendingWorkFails) {
  auto player = std::make_unique<MpvVideoPlayer>(testMedia().splitColours, VideoViewType::textureView,
                                                 silentSoftware());
  auto loading = player->initialize();
  await(player->dispose());
  EXPECT_THROW(await(std::move(loading)), StateError);
  EXPECT_THROW(await(player->play()), StateError);
  EXPECT_FALSE(await(player->livePosition()));
  await(player->dispose());  // a second dispose is harmless
  player.reset();
}

TEST(MpvVideoPlayer, DeletingAPlayerWithWorkInFlightIsSafe) {
  auto player = openedPlayer(testMedia().splitColours);
  auto seeking = player->seekTo(milliseconds(1500));
  player.reset();
  EXPECT_THROW(await(std::move(seeking)), StateError);
}

}  // namespace
}  // namespace vantelo::test

namespace vantelo::test {
namespace {

struct RenderSizeCase {
  QSize frame;
  QSize view;
  QSize expected;
};

class RenderSizeTest : public ::testing::TestWithParam<RenderSizeCase> {};

TEST_P(RenderSizeTest, FramesAreRenderedNoLargerThanShown) {
  MpvSoftwareFrameSource source;  // not attached: only the size rule
  source.setFrameSize(GetParam().frame);
  source.setViewSize(GetParam().view);
  EXPECT_EQ(source.renderSize(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, RenderSizeTest,
    ::testing::Values(RenderSizeCase{QSize(1920, 1080), QSize(), QSize(640, 360)},  // no view
                      RenderSizeCase{QSize(1920, 1080), QSize(960, 540), QSize(960, 540)},
                      RenderSizeCase{QSize(1920, 1080), QSize(4000, 3000), QSize(1920, 1080)},  // never upscaled
                      RenderSizeCase{QSize(1080, 1920), QSize(800, 800), QSize(450, 800)},      // portrait fits
                      RenderSizeCase{QSize(320, 240), QSize(), QSize(320, 240)},
                      RenderSizeCase{QSize(), QSize(800, 600), QSize(64, 36)}));  // unknown yet

// The position of the sound being heard, for what follows the music by ear: while playing it
// moves with the playback and stays within a few frames of the picture's position; a video
// without sound answers the picture's position.
TEST(MpvVideoPlayer, TheHeardPositionFollowsTheSoundWhilePlaying) {
  auto player = openedPlayer(testMedia().splitColours);
  await(player->play());
  ASSERT_TRUE(QTest::qWaitFor([&] { return player->value().position >= milliseconds(500); }, 5000));
  const auto heard = await(player->heardPosition());
  const auto live = await(player->livePosition());
  ASSERT_TRUE(heard && live);
  EXPECT_LE(std::chrono::abs(*heard - *live), milliseconds(150)) << heard->count() << " vs " << live->count();
  QTest::qWait(300);
  const auto later = await(player->heardPosition());
  ASSERT_TRUE(later);
  EXPECT_NEAR(double((*later - *heard).count()) / 1000.0, 300.0, 80.0) << "it moves with the playback";
  await(player->pause());

  auto silent = openedPlayer(testMedia().quadrants);
  await(silent->seekTo(milliseconds(1000)));
  const auto still = await(silent->heardPosition());
  ASSERT_TRUE(still);
  EXPECT_LE(std::chrono::abs(*still - milliseconds(1000)), milliseconds(34));
}

}  // namespace
}  // namespace vantelo::test
