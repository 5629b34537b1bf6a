// The application's adapter over the real mpv component.

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "core/channel/channel_registry.h"
#include "core/ports/media_player_factory.h"
#include "core/ports/video_source_rejected.h"
#include "infrastructure/media/playback/video_player_adapter.h"
#include "infrastructure/media/playback/video_player_backends.h"
#include "infrastructure/media/playback/video_stage_view.h"
#include "mpv_properties.h"
#include "mpv_video_player.h"
#include "mpv_video_player_factory.h"
#include "pitch_preserving_playback.h"
#include "playback_timing_component.h"
#include "register_video_player.h"
#include "support/test_support.h"
#include "test_media.h"

namespace vantelo::test {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

// The null audio output lets the player run at normal speed on machines without a sound device.
MpvVideoPlayerOptions quietOptions() {
  MpvVideoPlayerOptions options;
  options.engine.extra = {{"ao", "null"}};
  return options;
}

class MpvAdapterTest : public ::testing::Test {
 protected:
  // Runs after the adapter was constructed but before any test opens a video, so the timing
  // channel has its handler by the time a player needs it.
  void SetUp() override { registerPlaybackTimingComponent(channels); }

  // Asks mpv itself for the property, so the tests check what was applied and not what the adapter
  // remembers. The adapter must be open: after a release component() is null. The cast holds
  // because the fixture's factory creates the component.
  double mpvDouble(const char* property) {
    auto* player = static_cast<MpvVideoPlayer*>(adapter.component());
    auto outcome = await([](MpvPlayerEngine* engine, const char* name) -> QCoro::Task<MpvPlayerEngine::Outcome> {
      co_return co_await MpvPlayerEngine::wait(engine->getDouble(name));
    }(player->engine(), property));
    return outcome.data.toDouble();
  }

  ChannelRegistry channels;
  MpvVideoPlayerFactory factory{quietOptions()};
  // Declared last because it points at the factory and the channels; it is therefore destroyed
  // before them.
  VideoPlayerAdapter adapter{std::nullopt, &factory, &channels};
};

TEST_F(MpvAdapterTest, OpenIsReadyAtZeroMutedAndShowsThePicture) {
  auto* view = qobject_cast<VideoStageView*>(adapter.originalView(false));
  // 640x480 has the same 4:3 shape as the 320x240 video, so the picture has to fill the view
  // without bars.
  view->resize(640, 480);
  await(adapter.open(testMedia().splitColours));
  EXPECT_TRUE(adapter.isInitialized());
  EXPECT_EQ(adapter.position(), microseconds{0});
  // Microseconds to seconds, with room for a container length that is not exactly 3 s.
  EXPECT_NEAR(double(adapter.duration().count()) / 1e6, 3.0, 0.1);
  ASSERT_TRUE(adapter.sourceAspectRatio());
  EXPECT_DOUBLE_EQ(*adapter.sourceAspectRatio(), 320.0 / 240.0);
  EXPECT_FALSE(adapter.lastError());
  EXPECT_EQ(mpvDouble(mpv::kVolume), 0.0) << "every adapter starts muted";
  EXPECT_EQ(view->state(), VideoStageView::State::video);
  EXPECT_EQ(view->videoRect(), QRect(0, 0, 640, 480));
}

// The path is a function and not a string because the cases are built while the program starts;
// testMedia() is then first called when the test runs.
struct RealFailure {
  const char* name;
  QString (*path)();
  const char* prefix;
  bool rejected;
  const char* ending;  // the message's end: the path, or what the player said
};

class MpvAdapterFailureTest : public MpvAdapterTest, public ::testing::WithParamInterface<RealFailure> {};

// Both exception types count as a failed open; the flag tells whether the player turned the
// content down or the open failed for another reason. Whatever the reason, the view shows the same
// text that lastError() holds.
TEST_P(MpvAdapterFailureTest, OpenFails) {
  const QString path = GetParam().path();
  bool rejected = false;
  try {
    await(adapter.open(path));
    FAIL() << "open succeeded";
  } catch (const VideoSourceRejected&) {
    // This handler stands first so that a rejection is noted as such and not taken for a general
    // failure.
    rejected = true;
  } catch (const StateError&) {
  }
  EXPECT_EQ(rejected, GetParam().rejected);
  ASSERT_TRUE(adapter.lastError());
  auto* view = qobject_cast<VideoStageView*>(adapter.originalView(false));
  EXPECT_EQ(view->state(), VideoStageView::State::error);
  EXPECT_EQ(view->message(), *adapter.lastError());
  EXPECT_TRUE(adapter.lastError()->startsWith(QString::fromUtf8(GetParam().prefix)))
      << adapter.lastError()->toStdString();
  EXPECT_TRUE(adapter.lastError()->endsWith(QString::fromUtf8(GetParam().ending)))
      << adapter.lastError()->toStdString();
  EXPECT_FALSE(adapter.isInitialized());
}

// A missing or empty file is not a rejection and its message ends with the path. The other two
// have content that the player turned down, and their message ends with the reason.
INSTANTIATE_TEST_SUITE_P(Files, MpvAdapterFailureTest,
                         ::testing::Values(RealFailure{"missing", [] { return testMedia().empty + ".gone"; },
                                                       "视频文件不存在：", false, ".gone"},
                                           RealFailure{"empty", [] { return testMedia().empty; }, "视频文件为空：",
                                                       false, "empty.mp4"},
                                           RealFailure{"not_a_video", [] { return testMedia().notVideo; },
                                                       "无法打开视频：", true, "无法识别的文件格式"},
                                           RealFailure{"sound_without_picture", [] { return testMedia().audioOnly; },
                                                       "无法打开视频：", true, "文件里没有视频画面"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The settings belong to the adapter and not to the opened file. The second open uses another
// video, and both values are read from mpv to show that they were applied again there.
TEST_F(MpvAdapterTest, ReopenKeepsSpeedAndMute) {
  await(adapter.open(testMedia().splitColours));
  await(adapter.setSpeed(0.5));
  await(adapter.setMuted(false));
  await(adapter.open(testMedia().tone));
  EXPECT_EQ(mpvDouble(mpv::kSpeed), 0.5);
  EXPECT_EQ(mpvDouble(mpv::kVolume), 100.0);
  EXPECT_EQ(adapter.position(), microseconds{0});
}

TEST_F(MpvAdapterTest, SetSpeedThenPauseNotifiesOnlyForThePause) {
  await(adapter.open(testMedia().splitColours));
  int ownNotifications = 0;
  // Ticks of the component pass through too; count only what arrives while no tick is due
  // (paused, so the player itself is quiet).
  QSignalSpy spy(&adapter, &MediaPlayerController::changed);
  // Lets notifications still on their way from the open arrive, so that clear() removes them
  // before counting starts.
  QTest::qWait(50);
  spy.clear();
  // Both commands are issued before either is awaited, so the pause comes in while the speed
  // change may still be pending.
  auto speed = adapter.setSpeed(0.5);
  auto pause = adapter.pause();
  await(std::move(speed));
  await(std::move(pause));
  ownNotifications = int(spy.count());
  spy.clear();
  await(adapter.pause());
  const int pauseAlone = int(spy.count());
  EXPECT_EQ(pauseAlone, 1) << "a pause of a paused player notifies once";
  // The pair must notify exactly as often as a pause alone, which is once, so the speed change
  // adds nothing of its own.
  EXPECT_EQ(ownNotifications, pauseAlone);
  EXPECT_EQ(mpvDouble(mpv::kSpeed), 0.5) << "the rate was applied";
}

TEST_F(MpvAdapterTest, ReleaseSilencesTicksOfAPlayingPlayer) {
  await(adapter.open(testMedia().splitColours));
  await(adapter.play());
  QSignalSpy spy(&adapter, &MediaPlayerController::changed);
  // Shows that ticks really arrive while playing; without this, the zero count after the release
  // would prove nothing.
  EXPECT_TRUE(spy.wait(2000)) << "ticks while playing";
  await(adapter.release());
  // Cleared only after the release has finished, so notifications from the release itself are not
  // counted, only those that come after it.
  spy.clear();
  QTest::qWait(300);
  EXPECT_EQ(spy.count(), 0);
  EXPECT_EQ(adapter.position(), microseconds{0});
  EXPECT_FALSE(adapter.isPlaying());
}

TEST_F(MpvAdapterTest, PlaysToTheEndAndStandsThere) {
  await(adapter.open(testMedia().splitColours));
  // Leaves about 0.4 s of the 3 s video to play, which keeps the test short.
  await(adapter.seek(milliseconds(2600)));
  await(adapter.play());
  // The end must be exactly the duration and not the time of the last shown frame; the sampled
  // position below has to agree with it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !adapter.isPlaying() && adapter.position() == adapter.duration(); }, 5000));
  EXPECT_EQ(await(adapter.samplePosition()), adapter.duration());
}

// A screen that closes while its video is still opening: the open ends (quietly or with a
// bad-state error), nothing is left playing or notifying, and the adapter can open again.
TEST_F(MpvAdapterTest, ReleaseWhileOpeningLeavesNothingBehind) {
  // Not awaited, so the cancel and the release reach the adapter while the open is still under
  // way.
  auto opening = adapter.open(testMedia().splitColours);
  adapter.cancelPendingOpen();
  auto releasing = adapter.release();
  try {
    // Either ending is accepted here; what matters is that the open does end and does not hang.
    await(std::move(opening));
  } catch (const StateError&) {
  }
  await(std::move(releasing));
  // Watches only from the moment both tasks are done, since notifications during the teardown are
  // allowed.
  QSignalSpy spy(&adapter, &MediaPlayerController::changed);
  QTest::qWait(300);
  EXPECT_EQ(spy.count(), 0);
  EXPECT_EQ(adapter.component(), nullptr);
  EXPECT_FALSE(adapter.isInitialized());
  // A different video shows that the cancelled open has no influence on the next one.
  await(adapter.open(testMedia().tone));
  EXPECT_TRUE(adapter.isInitialized());
  EXPECT_EQ(adapter.position(), microseconds{0});
}

TEST(MpvRegistration, HostRegistrationProvidesFactoryTimingAndPitch) {
  ChannelRegistry channels;
  registerVideoPlayerComponents(channels);
  EXPECT_TRUE(pitchPreservingPlaybackInstalled());
  ASSERT_NE(videoPlayerComponentFactory(), nullptr);
  EXPECT_TRUE(channels.hasHandler(QString::fromLatin1(kPlaybackTimingChannelName)));
  // No player has been created in this test yet, so the channel must answer with an empty map for
  // an id it does not know, and not with an error.
  const QVariant reply = await(channels.invoke(QString::fromLatin1(kPlaybackTimingChannelName),
                                               QStringLiteral("configureLocalPlayback"),
                                               QVariantMap{{"playerId", 7}, {"presentationHistory", false}}));
  EXPECT_EQ(reply.typeId(), QMetaType::QVariantMap);
  EXPECT_TRUE(reply.toMap().isEmpty());
  // A method the handler does not know looks to the caller just like a missing handler.
  EXPECT_THROW(await(channels.invoke(QString::fromLatin1(kPlaybackTimingChannelName), QStringLiteral("other"), {})),
               MissingPluginException);

  auto player = createCompareVideoPlayerBackend({nullptr, &channels});
  await(player->open(testMedia().tone));
  EXPECT_TRUE(player->isInitialized());
  // The component's id is what the timing channel's playerId refers to, and a real one is greater
  // than zero.
  EXPECT_EQ(static_cast<VideoPlayerAdapter*>(player.get())->component()->playerId() > 0, true);
  await(player->release());
  // The factory is shared by the whole process, so it is taken out again for the tests that
  // follow, and only after the player has been released.
  setVideoPlayerComponentFactory(nullptr);
}

}  // namespace
}  // namespace vantelo::test
