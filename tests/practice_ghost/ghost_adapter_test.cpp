// The ghost's way through the application's player (fake platform components): the reference's
// adapter hands the ghost's current component to its own component to draw, again whenever
// either player is made anew by an open; and a player told to show no video tells each component
// it opens, so a ghost that is not drawn decodes nothing from its first frame on.

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/channel/channel_registry.h"
#include "infrastructure/media/playback/video_player_adapter.h"
#include "support/fake_media_player.h"
#include "support/test_support.h"

using namespace vantelo;
using namespace vantelo::test;

namespace {

class GhostAdapterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    lesson = writeFile(dir.filePath(QStringLiteral("lesson.mp4")), "not empty");
    take = writeFile(dir.filePath(QStringLiteral("take.mp4")), "not empty either");
    // The playback-timing channel answers nothing, as on a platform without it.
    channels.setHandler(QString::fromLatin1(kPlaybackTimingChannel),
                        [](QString, QVariant) -> QCoro::Task<QVariant> { co_return QVariant(); });
  }
  FakeVideoPlayerComponent* componentFor(const QString& path) const {
    for (auto it = factory.created.rbegin(); it != factory.created.rend(); ++it)
      if (*it && (*it)->path == path) return it->data();
    return nullptr;
  }

  QTemporaryDir dir;
  QString lesson, take;
  FakeVideoPlayerComponentFactory factory;
  ChannelRegistry channels;
  VideoPlayerAdapter reference{std::nullopt, &factory, &channels};
  VideoPlayerAdapter ghost{true, &factory, &channels};
  const VideoOverlayStyle style{.opacity = 0.58, .tint = QColor::fromRgba(0x22FF6B00)};
};

TEST_F(GhostAdapterTest, TheReferenceDrawsTheGhostsComponentThroughEveryReopening) {
  await(reference.open(lesson));
  await(ghost.open(take));
  reference.setOverlay(&ghost, style);
  FakeVideoPlayerComponent* lessonPlayer = componentFor(lesson);
  ASSERT_NE(lessonPlayer, nullptr);
  EXPECT_EQ(lessonPlayer->overlay.data(), componentFor(take));
  EXPECT_EQ(lessonPlayer->overlayStyle, style);

  // The ghost opens again: its new component is drawn.
  await(ghost.open(take));
  EXPECT_EQ(lessonPlayer->overlay.data(), componentFor(take));
  // The reference opens another video (an angle): its new component (it may sit where the old
  // one did) draws the ghost too.
  const QPointer<FakeVideoPlayerComponent> old = lessonPlayer;
  await(reference.open(lesson));
  ASSERT_TRUE(old.isNull());
  ASSERT_EQ(factory.created.size(), 4u);
  EXPECT_EQ(componentFor(lesson)->overlay.data(), componentFor(take));

  reference.setOverlay(nullptr, style);
  EXPECT_EQ(componentFor(lesson)->overlay.data(), nullptr);
}

TEST_F(GhostAdapterTest, AnOverlayGivenBeforeEitherOpenIsDrawnOnceBothAre) {
  reference.setOverlay(&ghost, style);
  await(reference.open(lesson));
  EXPECT_EQ(componentFor(lesson)->overlay.data(), nullptr);
  await(ghost.open(take));
  EXPECT_EQ(componentFor(lesson)->overlay.data(), componentFor(take));
}

TEST_F(GhostAdapterTest, VideoTurnedOffIsTurnedOffInEveryComponentItOpens) {
  ghost.setVideoEnabled(false);
  EXPECT_FALSE(ghost.videoEnabled());
  await(ghost.open(take));
  EXPECT_FALSE(componentFor(take)->videoOn);
  ghost.setVideoEnabled(true);
  QCoreApplication::processEvents();
  EXPECT_TRUE(componentFor(take)->videoOn);
  ghost.setVideoEnabled(false);
  QCoreApplication::processEvents();
  EXPECT_FALSE(componentFor(take)->videoOn);
  // A second open keeps it off from the start.
  await(ghost.open(take));
  EXPECT_FALSE(componentFor(take)->videoOn);
}

}  // namespace
