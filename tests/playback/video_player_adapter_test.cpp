/*
 * Runs a VideoPlayerAdapter against a fake player factory and a timing channel answered by the
 * fixture, checking opens, transport calls, release and the stage view. A successful open prepares
 * the factory, creates a player, mutes or unmutes it, initialises it, registers its id with the
 * timing channel, then sets rate and position. The fakes and the channel handler append to one
 * shared call log, so order can be compared across both. Failures are injected through hooks on
 * the factory or the player, which must be set before the open they should affect. Overlap tests
 * start one task, start another before awaiting the first, and then await both.
 */
#include "infrastructure/media/playback/video_player_adapter.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>

#include "core/channel/channel_registry.h"
#include "core/ports/video_source_rejected.h"
#include "core/ports/video_stage_layout.h"
#include "infrastructure/media/playback/video_player_backends.h"
#include "infrastructure/media/playback/video_stage_view.h"
#include "support/fake_media_player.h"
#include "support/test_support.h"

namespace vantelo::test {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

class AdapterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without a valid directory the three files below could not be written, and later failures
    // would look like adapter errors.
    ASSERT_TRUE(dir.isValid());
    video = writeFile(dir.filePath("clip.mp4"), "not empty");
    other = writeFile(dir.filePath("other.mp4"), "also not empty");
    // This file exists but holds no bytes, which lets the tests tell an empty file from a missing
    // one.
    empty = writeFile(dir.filePath("empty.mp4"), "");
    timingReply = QVariantMap{};
    // The handler reads timingReply and timingFails when it is called, so a test can change them
    // at any time before the open that uses them.
    channels.setHandler(QString::fromLatin1(kPlaybackTimingChannel), [this](QString method, QVariant args) {
      return answerTiming(std::move(method), std::move(args));
    });
  }

  // The call is logged and its arguments are kept before the failure check, so a refused
  // registration is recorded too. As this is a coroutine, the exception travels in the task to
  // whoever awaits the reply. The parameters are taken by value so that they live in the
  // coroutine's frame.
  QCoro::Task<QVariant> answerTiming(QString method, QVariant args) {
    factory.log->calls << "timing." + method;
    timingCalls << args.toMap();
    if (timingFails) throw PlatformException(QStringLiteral("timing"), QStringLiteral("timing refused"));
    co_return timingReply;
  }

  // This follows the newest player: after a reopen it returns the second one. A test that needs
  // the earlier player must keep its own pointer to it first.
  FakeVideoPlayerComponent* component() { return factory.last(); }

  QTemporaryDir dir;
  QString video, other, empty;
  FakeVideoPlayerComponentFactory factory;
  ChannelRegistry channels;
  QList<QVariantMap> timingCalls;
  QVariant timingReply;
  bool timingFails = false;
  // The adapter holds pointers to the factory and the registry, so it stays declared after them:
  // members are destroyed in reverse order, and both must outlive it.
  VideoPlayerAdapter adapter{std::nullopt, &factory, &channels};
};

TEST_F(AdapterTest, NewAdapterIsEmptyAndMuted) {
  EXPECT_EQ(adapter.position(), microseconds{0});
  EXPECT_EQ(adapter.duration(), microseconds{0});
  EXPECT_FALSE(adapter.isPlaying());
  EXPECT_FALSE(adapter.isInitialized());
  EXPECT_EQ(adapter.speed(), 1.0);
  EXPECT_TRUE(adapter.isMuted());
  EXPECT_FALSE(adapter.lastError());
  EXPECT_FALSE(adapter.sourceAspectRatio());
  // The view can be had before any open, so a screen can embed it early. Later states, such as
  // error or video, appear in this same widget.
  auto* view = qobject_cast<VideoStageView*>(adapter.originalView(false));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->state(), VideoStageView::State::loading);
  EXPECT_EQ(view->message(), QStringLiteral("加载中…"));
  EXPECT_EQ(adapter.originalView(true), view) << "the view keeps its identity";
}

// `empty` picks the fixture's zero-byte file; otherwise the path is one that no test writes. The
// expected text is the prefix followed directly by that path.
struct BadFileCase {
  const char* name;
  const char* prefix;
  bool empty;
};

class AdapterBadFileTest : public AdapterTest, public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(AdapterBadFileTest, FailsWithMessageShownByView) {
  const QString path = GetParam().empty ? empty : dir.filePath("missing.mp4");
  const QString expected = QString::fromUtf8(GetParam().prefix) + path;
  QSignalSpy spy(&adapter, &MediaPlayerController::changed);
  try {
    await(adapter.open(path));
    FAIL() << "open succeeded";
  } catch (const VideoSourceRejected&) {
    FAIL() << "a bad file is not a rejected source";
  } catch (const StateError& e) {
    EXPECT_EQ(e.message(), expected);
  }
  EXPECT_EQ(adapter.lastError(), expected);
  EXPECT_GE(spy.count(), 1);
  // The file check comes before any work with the factory's players, so there is nothing to
  // dispose on this path.
  EXPECT_TRUE(factory.created.empty()) << "no player is created for a bad file";
  auto* view = qobject_cast<VideoStageView*>(adapter.originalView(false));
  EXPECT_EQ(view->state(), VideoStageView::State::error);
  EXPECT_EQ(view->message(), expected);
}

INSTANTIATE_TEST_SUITE_P(Files, AdapterBadFileTest,
                         ::testing::Values(BadFileCase{"missing", "视频文件不存在：", false},
                                           BadFileCase{"empty", "视频文件为空：", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdapterTest, OpenConfiguresPlayerInOrderAndRegistersWithTimingOnce) {
  QSignalSpy spy(&adapter, &MediaPlayerController::changed);
  await(adapter.open(video));
  ASSERT_NE(component(), nullptr);
  // The factory is prepared before the player is made; the volume is told before the file is
  // loaded (it does not depend on it), the rest once it is: only a player that opened is
  // registered with the timing channel.
  const QStringList expected{"prepare",
                             "create:" + video,
                             "component1.setVolume:0",
                             "component1.initialize",
                             "component1.setLooping:false",
                             "timing.configureLocalPlayback",
                             "component1.setPlaybackSpeed:1",
                             "component1.seekTo:0"};
  EXPECT_EQ(factory.log->calls, expected);
  // An assertion rather than an expectation, because first() below needs a non-empty list.
  ASSERT_EQ(timingCalls.size(), 1);
  const QVariantMap args = timingCalls.first();
  EXPECT_EQ(args.value("playerId").toLongLong(), component()->playerId());
  EXPECT_EQ(args.value("presentationHistory"), QVariant(false));
  EXPECT_EQ(args.value("keepSeekConsumer"), QVariant(false));
  EXPECT_EQ(args.value("lowLatency"), QVariant(false));
  // Fixes the whole message: an additional key would fail here even though the four values above
  // still matched.
  EXPECT_EQ(args.size(), 4);
  EXPECT_EQ(component()->viewType, VideoViewType::platformView);
  EXPECT_TRUE(adapter.isInitialized());
  EXPECT_EQ(adapter.position(), microseconds{0});
  EXPECT_EQ(adapter.duration(), std::chrono::seconds(10));
  EXPECT_FALSE(adapter.lastError());
  EXPECT_GE(spy.count(), 1);
  ASSERT_TRUE(adapter.sourceAspectRatio());
  EXPECT_DOUBLE_EQ(*adapter.sourceAspectRatio(), 1280.0 / 720.0);
}

// Speed and mute belong to the adapter, not to the player. They are applied to the first player by
// the setters and to the second one by the open itself, with muted sent as volume 0 and unmuted as
// volume 1.
TEST_F(AdapterTest, ReopenKeepsSpeedAndMuteAndDisposesThePreviousPlayer) {
  await(adapter.open(video));
  await(adapter.setSpeed(0.5));
  await(adapter.setMuted(false));
  // A QPointer clears itself when its object is destroyed, so isNull() after the reopen proves
  // deletion and not merely a dispose call.
  QPointer<FakeVideoPlayerComponent> first = component();
  EXPECT_EQ(first->rate, 0.5);
  EXPECT_EQ(first->volume, 1.0);
  await(adapter.open(other));
  EXPECT_TRUE(first.isNull()) << "the previous player is disposed and deleted";
  EXPECT_TRUE(factory.log->calls.contains("component1.dispose"));
  EXPECT_EQ(component()->path, other);
  EXPECT_EQ(component()->rate, 0.5);
  EXPECT_EQ(component()->volume, 1.0);
  EXPECT_EQ(adapter.speed(), 0.5);
  EXPECT_FALSE(adapter.isMuted());
  await(adapter.setMuted(true));
  EXPECT_EQ(component()->volume, 0.0);
}

// The loop the player keeps by itself: remembered before any player exists, handed to each
// player the adapter opens once it is ready, and taken away again.
TEST_F(AdapterTest, TheSeamlessLoopIsHandedToEveryOpenedPlayer) {
  const SeamlessLoop loop{milliseconds(2000), milliseconds(4000)};
  await(adapter.setSeamlessLoop(loop));  // no player yet
  await(adapter.open(video));
  ASSERT_FALSE(component()->seamlessLoops.empty());
  EXPECT_EQ(component()->seamlessLoops.back(), loop);
  await(adapter.open(other));
  // The whole list is compared, not just its last entry: the second player must receive the loop
  // exactly once and nothing before it.
  EXPECT_EQ(component()->seamlessLoops, (std::vector<std::optional<SeamlessLoop>>{loop})) << "the new player has it";
  await(adapter.setSeamlessLoop(std::nullopt));
  EXPECT_EQ(component()->seamlessLoops.back(), std::nullopt);
  await(adapter.open(video));
  // The player is not even told "no loop": with nothing remembered, the open skips the call.
  EXPECT_TRUE(component()->seamlessLoops.empty()) << "a player opened after it was taken away never has one";
}

// Here the player itself reports that it can't take the source. The exception carries the bare
// text, while lastError() wraps it in the adapter's prefix and "Bad state: ". The rejection comes
// before registration, so the timing channel hears nothing.
TEST_F(AdapterTest, RejectedSourceIsReportedAsSuchAndThePlayerDisposed) {
  factory.configure = [](FakeVideoPlayerComponent& c) { c.initializeError = QStringLiteral("unsupported codec"); };
  try {
    await(adapter.open(video));
    FAIL() << "open succeeded";
  } catch (const VideoSourceRejected& e) {
    EXPECT_EQ(e.message(), QStringLiteral("unsupported codec"));
  }
  EXPECT_EQ(adapter.lastError(), QStringLiteral("无法打开视频：Bad state: unsupported codec"));
  EXPECT_EQ(adapter.component(), nullptr);
  EXPECT_FALSE(adapter.isInitialized());
  EXPECT_TRUE(timingCalls.isEmpty());
}

TEST_F(AdapterTest, PlayerThatNeverInitialisesIsRejectedWithDefaultText) {
  // A default value is neither initialised nor carries an error text, so the adapter has to supply
  // its own message.
  factory.configure = [](FakeVideoPlayerComponent& c) { c.afterInitialize = VideoPlayerValue{}; };
  EXPECT_THROW(await(adapter.open(video)), VideoSourceRejected);
  EXPECT_EQ(adapter.lastError(), QStringLiteral("无法打开视频：Bad state: 播放器未能打开视频"));
}

// In contrast to a rejected source, an initialise call that throws passes its PlatformException on
// unchanged and the player is kept, not disposed. The next open replaces it and brings the same
// view from the error state to the picture.
TEST_F(AdapterTest, FailedInitialisationCallLeavesPlayerInPlaceUntilNextOpen) {
  factory.configure = [](FakeVideoPlayerComponent& c) { c.initializeThrows = true; };
  EXPECT_THROW(await(adapter.open(video)), PlatformException);
  ASSERT_NE(adapter.component(), nullptr);
  EXPECT_FALSE(component()->disposed);
  EXPECT_TRUE(adapter.lastError()->startsWith(QStringLiteral("无法打开视频：")));
  auto* view = qobject_cast<VideoStageView*>(adapter.originalView(false));
  EXPECT_EQ(view->state(), VideoStageView::State::error);
  factory.configure = nullptr;
  await(adapter.open(other));
  EXPECT_FALSE(adapter.lastError()) << "a new open clears the open error";
  EXPECT_EQ(view->state(), VideoStageView::State::video);
}

// Failures after the initialisation returned: the open error is set and the player disposed.
struct LateFailure {
  const char* name;
  // Runs from the factory's configure hook, before the player is initialised. It gets the fixture
  // as well as the player, because some failures are arranged on the timing channel.
  std::function<void(AdapterTest&, FakeVideoPlayerComponent&)> arrange;
  const char* errorContains;
};

// The helpers are public because the case lambdas stand outside the class and can't reach the
// fixture's protected members. Their downcast from AdapterTest is valid because arrange() passes
// *this, which is an object of this class.
class AdapterLateFailureTest : public AdapterTest, public ::testing::WithParamInterface<LateFailure> {
 public:
  void arrange(FakeVideoPlayerComponent& c) { GetParam().arrange(*this, c); }
  void refuseTiming() { timingFails = true; }
  void replyWith(QVariant reply) { timingReply = std::move(reply); }
  void dropTimingHandler() { channels.setHandler(QString::fromLatin1(kPlaybackTimingChannel), {}); }
};

// Whichever step fails, the outcome must be the same: the prefixed error, no component, a disposed
// player and at least one notification. This holds for setVolume too, although that call is made
// before initialize.
TEST_P(AdapterLateFailureTest, SetsOpenErrorDisposesPlayerAndRaises) {
  factory.configure = [this](FakeVideoPlayerComponent& c) { arrange(c); };
  QSignalSpy spy(&adapter, &MediaPlayerController::changed);
  // The exception type differs from step to step, so only the fact that something is thrown is
  // checked here; the text in lastError() identifies the step.
  EXPECT_ANY_THROW(await(adapter.open(video)));
  ASSERT_TRUE(adapter.lastError());
  EXPECT_TRUE(adapter.lastError()->startsWith(QStringLiteral("无法打开视频："))) << adapter.lastError()->toStdString();
  EXPECT_TRUE(adapter.lastError()->contains(QString::fromUtf8(GetParam().errorContains)))
      << adapter.lastError()->toStdString();
  EXPECT_EQ(adapter.component(), nullptr);
  EXPECT_TRUE(factory.log->calls.contains("component1.dispose"));
  EXPECT_FALSE(adapter.isInitialized());
  EXPECT_GE(spy.count(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, AdapterLateFailureTest,
    ::testing::Values(
        LateFailure{
            "timing_error",
            [](AdapterTest& t, FakeVideoPlayerComponent&) { static_cast<AdapterLateFailureTest&>(t).refuseTiming(); },
            "timing refused"},
        LateFailure{"timing_missing",
                    [](AdapterTest& t, FakeVideoPlayerComponent&) {
                      static_cast<AdapterLateFailureTest&>(t).dropTimingHandler();
                    },
                    "MissingPluginException"},
        LateFailure{"timing_reply_not_bool",
                    [](AdapterTest& t, FakeVideoPlayerComponent&) {
                      // The key is known but its value is a string where a bool is expected. The
                      // error has to name the key.
                      static_cast<AdapterLateFailureTest&>(t).replyWith(
                          QVariantMap{{"supportsPresentationHistory", QStringLiteral("yes")}});
                    },
                    "supportsPresentationHistory"},
        LateFailure{"volume_fails",
                    [](AdapterTest&, FakeVideoPlayerComponent& c) { c.failing << QStringLiteral("setVolume"); },
                    "setVolume failed"},
        LateFailure{"looping_fails",
                    [](AdapterTest&, FakeVideoPlayerComponent& c) { c.failing << QStringLiteral("setLooping"); },
                    "setLooping failed"},
        LateFailure{"seek_fails",
                    [](AdapterTest&, FakeVideoPlayerComponent& c) { c.failing << QStringLiteral("seekTo"); },
                    "seekTo failed"},
        LateFailure{"late_error_description",
                    [](AdapterTest&, FakeVideoPlayerComponent& c) {
                      // The seek itself succeeds, but the player's value carries an error
                      // afterwards. As seekTo is the last call of an open, this shows that the
                      // adapter looks at the value once more before it reports success.
                      c.onCall = [&c](const QString& op) {
                        if (op == QStringLiteral("seekTo")) c.current.errorDescription = QStringLiteral("decoder died");
                      };
                    },
                    "decoder died"}),
    [](const auto& info) { return std::string(info.param.name); });

class AdapterTimingReplyTest : public AdapterTest, public ::testing::WithParamInterface<QVariant> {};

// A null reply, an empty map, an unrelated key and either bool all let the open succeed. The flag
// is therefore optional, and false is an answer, not a failure.
TEST_P(AdapterTimingReplyTest, AcceptedReplies) {
  timingReply = GetParam();
  await(adapter.open(video));
  EXPECT_TRUE(adapter.isInitialized());
  EXPECT_FALSE(adapter.lastError());
}

INSTANTIATE_TEST_SUITE_P(Replies, AdapterTimingReplyTest,
                         ::testing::Values(QVariant(), QVariant(QVariantMap{}), QVariant(QVariantMap{{"other", 3}}),
                                           QVariant(QVariantMap{{"supportsPresentationHistory", true}}),
                                           QVariant(QVariantMap{{"supportsPresentationHistory", false}})));

TEST_F(AdapterTest, SetSpeedOvertakenByPauseAnnouncesOnlyThePause) {
  await(adapter.open(video));
  QSignalSpy spy(&adapter, &MediaPlayerController::changed);
  component()->delayMs = 20;
  await(adapter.pause());
  // The pause is counted alone first, with the same delay, so that the overlapping run is compared
  // with a measured number and not a fixed one.
  const int pauseAlone = spy.count();
  spy.clear();
  await(adapter.setSpeed(0.75));
  EXPECT_EQ(spy.count(), 1) << "an undisturbed rate change notifies once";
  spy.clear();

  // A QCoro task starts running when it is called, so the rate change is already waiting in the 20
  // ms delay when pause() begins on the next line.
  auto speed = adapter.setSpeed(0.5);  // suspended in the player's rate change
  auto pause = adapter.pause();
  await(std::move(speed));
  await(std::move(pause));
  // Being overtaken suppresses only the notification; the rate still reaches both the player and
  // the adapter.
  EXPECT_EQ(component()->rate, 0.5) << "the rate is still applied";
  EXPECT_EQ(adapter.speed(), 0.5);
  EXPECT_EQ(spy.count(), pauseAlone) << "only the pause notified";
}

// A rate change still in flight announces itself only if no pause, open, newer rate change or
// release happened meanwhile.
struct OvertakeCase {
  const char* name;
  // Calling this starts the overtaking action at once, while the rate change is still waiting; the
  // returned task is awaited later.
  std::function<QCoro::Task<void>(VideoPlayerAdapter&, const QString& other)> overtake;
  int speedNotifications;
  double speedAfter;
};

class AdapterOvertakeTest : public AdapterTest, public ::testing::WithParamInterface<OvertakeCase> {};

TEST_P(AdapterOvertakeTest, SlowSetSpeedNotifiesOnlyWhenUndisturbed) {
  await(adapter.open(video));
  QPointer<FakeVideoPlayerComponent> first = component();
  // Only rate changes are slow (20 ms).
  first->onCall = [c = first.data()](const QString& op) { c->delayMs = op == "setPlaybackSpeed" ? 20 : 0; };
  // The slow change's own notification is the one that arrives while its rate is the newest one
  // applied: the fake applies the rate just before the adapter decides whether to notify.
  int speedNotifications = 0;
  // With "newer_rate" the second change notifies when the rate is 0.75, which this filter skips,
  // so the expected 0 really speaks for the first change. With "open" and "release" a null `first`
  // keeps notifications made after the player's deletion out of the count.
  QObject::connect(&adapter, &MediaPlayerController::changed, [&] {
    if (first && first->rate == 0.5) ++speedNotifications;
  });
  auto speed = adapter.setSpeed(0.5);
  auto overtaking = GetParam().overtake(adapter, other);
  // Opening another file or releasing deletes the player under the waiting rate change, which may
  // then end in a StateError. With the other overtakers the player survives, and an error would
  // fail the test.
  try {
    await(std::move(speed));
  } catch (const StateError&) {
    EXPECT_TRUE(first.isNull()) << "only a rate change on a disposed player may fail";
  }
  await(std::move(overtaking));
  EXPECT_EQ(speedNotifications, GetParam().speedNotifications);
  EXPECT_EQ(adapter.speed(), GetParam().speedAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Overtakers, AdapterOvertakeTest,
    ::testing::Values(
        OvertakeCase{"nothing", [](VideoPlayerAdapter&, const QString&) -> QCoro::Task<void> { co_return; }, 1, 0.5},
        OvertakeCase{"pause", [](VideoPlayerAdapter& a, const QString&) { return a.pause(); }, 0, 0.5},
        OvertakeCase{"newer_rate", [](VideoPlayerAdapter& a, const QString&) { return a.setSpeed(0.75); }, 0, 0.75},
        OvertakeCase{"open", [](VideoPlayerAdapter& a, const QString& other) { return a.open(other); }, 0, 0.5},
        OvertakeCase{"release", [](VideoPlayerAdapter& a, const QString&) { return a.release(); }, 0, 0.5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdapterTest, TheFactoryIsPreparedBeforeThePlayerIsMadeAndANewerOpenTakesOverTheWait) {
  bool ready = false;
  // The lambda is kept in factory.onPrepare, so its captures stay valid while the loop sleeps.
  // `ready` is a local, which is why both opens are awaited before the test returns.
  factory.onPrepare = [&]() -> QCoro::Task<void> {
    while (!ready) co_await QCoro::sleepFor(milliseconds(5));
  };
  QCoro::Task<void> first = adapter.open(video);
  // Runs the event loop for several polls of the loop above, giving the first open every chance to
  // create a player too early.
  QTest::qWait(20);
  EXPECT_TRUE(factory.created.empty()) << "no player before the factory is ready";
  QCoro::Task<void> second = adapter.open(other);
  ready = true;
  await(std::move(second));
  // The superseded open must finish without an exception, since being overtaken is not a failure.
  await(std::move(first));
  ASSERT_EQ(factory.created.size(), 1u) << "the superseded open made no player";
  EXPECT_TRUE(factory.log->calls.contains(QStringLiteral("create:") + other));
  EXPECT_FALSE(factory.log->calls.contains(QStringLiteral("create:") + video));
  EXPECT_TRUE(adapter.isInitialized());
  EXPECT_FALSE(adapter.lastError());
}

TEST_F(AdapterTest, AFactoryThatCannotBePreparedFailsTheOpen) {
  factory.onPrepare = []() -> QCoro::Task<void> {
    throw StateError(QStringLiteral("没有可用的视频播放组件"));
    // Never reached, but it makes the lambda a coroutine: the exception is stored in the task and
    // appears when the adapter awaits it, not when it makes the call.
    co_return;
  };
  EXPECT_THROW(await(adapter.open(video)), StateError);
  EXPECT_TRUE(factory.created.empty());
  ASSERT_TRUE(adapter.lastError());
  EXPECT_TRUE(adapter.lastError()->contains(QStringLiteral("没有可用的视频播放组件")))
      << adapter.lastError()->toStdString();
  EXPECT_FALSE(adapter.isInitialized());
}

TEST_F(AdapterTest, BadFileAfterAGoodOneDisposesThePreviousPlayerFirst) {
  await(adapter.open(video));
  QPointer<FakeVideoPlayerComponent> first = component();
  // The old player goes even though the new file can't be opened, so the adapter does not keep
  // showing the previous video next to an error. Its duration falls back to 0.
  EXPECT_THROW(await(adapter.open(dir.filePath("gone.mp4"))), StateError);
  EXPECT_TRUE(first.isNull());
  EXPECT_EQ(adapter.component(), nullptr);
  EXPECT_FALSE(adapter.isInitialized());
  EXPECT_EQ(adapter.duration(), microseconds{0});
  EXPECT_EQ(adapter.lastError(), QStringLiteral("视频文件不存在：") + dir.filePath("gone.mp4"));
}

TEST_F(AdapterTest, ReleaseSilencesTicksAndEmptiesQueries) {
  await(adapter.open(video));
  // The lambda is called on the spot: it copies the current value, changes two fields and hands
  // the copy to the player as a new report.
  component()->emitValue([&] {
    VideoPlayerValue v = component()->current;
    v.position = milliseconds(1500);
    v.isPlaying = true;
    return v;
  }());
  EXPECT_EQ(adapter.position(), milliseconds(1500));
  EXPECT_TRUE(adapter.isPlaying());
  QPointer<FakeVideoPlayerComponent> player = component();
  // Sends one more report from inside the disposal, the latest moment a player can speak. The
  // adapter must already have stopped listening, or the count below would not stay 0. The captured
  // QPointer does not own the player, so it can't keep it alive.
  player->onDispose = [player] { player->emitValue(player->current); };
  QSignalSpy spy(&adapter, &MediaPlayerController::changed);
  await(adapter.release());
  EXPECT_EQ(spy.count(), 0);
  EXPECT_TRUE(player.isNull());
  EXPECT_TRUE(adapter.isReleased());
  EXPECT_EQ(adapter.position(), microseconds{0});
  EXPECT_FALSE(adapter.isPlaying());
  EXPECT_FALSE(adapter.isInitialized());
  // Without a release, play() notifies even when there is no player; after one it must not.
  await(adapter.play());
  EXPECT_EQ(spy.count(), 0) << "a released adapter stays silent";
  await(adapter.open(other));
  EXPECT_FALSE(adapter.isReleased()) << "a later open revives the adapter";
  EXPECT_GE(spy.count(), 1);
}

// A ratio needs both sides to be positive. QSize() is -1 × -1 and, like 0 × 720 and 1280 × 0,
// gives none; 1080 × 1920 gives 0.5625.
struct SizeCase {
  QSize size;
  std::optional<double> ratio;
};

class AdapterAspectTest : public AdapterTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(AdapterAspectTest, SourceAspectRatioNeedsAKnownSize) {
  factory.configure = [](FakeVideoPlayerComponent& c) { c.afterInitialize.size = GetParam().size; };
  await(adapter.open(video));
  EXPECT_EQ(adapter.sourceAspectRatio(), GetParam().ratio);
}

INSTANTIATE_TEST_SUITE_P(Sizes, AdapterAspectTest,
                         ::testing::Values(SizeCase{QSize(), std::nullopt}, SizeCase{QSize(0, 720), std::nullopt},
                                           SizeCase{QSize(1280, 0), std::nullopt},
                                           SizeCase{QSize(1080, 1920), 1080.0 / 1920.0},
                                           SizeCase{QSize(640, 480), 640.0 / 480.0}));

TEST_F(AdapterTest, SamplePositionPrefersTheLiveAnswer) {
  EXPECT_EQ(await(adapter.samplePosition()), microseconds{0});
  await(adapter.open(video));
  // Written straight into the player's value without a report, so 900 ms can only come from
  // reading the player when asked.
  component()->current.position = milliseconds(900);
  EXPECT_EQ(await(adapter.samplePosition()), milliseconds(900)) << "no live answer: last report";
  component()->live = milliseconds(1234);
  EXPECT_EQ(await(adapter.samplePosition()), milliseconds(1234));
  // The live answer of 1234 ms is still set here, but a paused capture uses the player's value of
  // 900 ms.
  EXPECT_EQ(await(adapter.capturePausedPosition()), milliseconds(900));
}

// play() and pause() add one notification each, making 2. The other three calls leave the count
// there, but speed and mute are still remembered for the player a later open creates.
TEST_F(AdapterTest, TransportWithoutPlayerDoesNothingButPlayAndPauseNotify) {
  QSignalSpy spy(&adapter, &MediaPlayerController::changed);
  await(adapter.play());
  await(adapter.pause());
  EXPECT_EQ(spy.count(), 2);
  await(adapter.seek(milliseconds(500)));
  await(adapter.setSpeed(0.8));
  await(adapter.setMuted(false));
  EXPECT_EQ(spy.count(), 2);
  EXPECT_EQ(adapter.speed(), 0.8);
  EXPECT_FALSE(adapter.isMuted());
}

TEST_F(AdapterTest, ComponentErrorsDuringTransportReachTheCaller) {
  await(adapter.open(video));
  // Set only after the open, because an open makes seekTo and setVolume calls itself and would
  // fail on them.
  component()->failing << QStringLiteral("play") << QStringLiteral("seekTo") << QStringLiteral("setVolume");
  EXPECT_THROW(await(adapter.play()), PlatformException);
  EXPECT_THROW(await(adapter.seek(milliseconds(10))), PlatformException);
  EXPECT_THROW(await(adapter.setMuted(false)), PlatformException);
}

// The delay keeps the open waiting in a player call when it is cancelled. Its task then ends
// without an exception and goes no further, so neither looping nor the timing registration is
// reached. After the release the player has been disposed.
TEST_F(AdapterTest, CancelledOpenEndsQuietlyBeforeRegistering) {
  factory.configure = [](FakeVideoPlayerComponent& c) { c.delayMs = 20; };
  auto opening = adapter.open(video);
  adapter.cancelPendingOpen();
  await(std::move(opening));
  EXPECT_TRUE(timingCalls.isEmpty());
  EXPECT_FALSE(factory.log->calls.contains("component1.setLooping:false"));
  await(adapter.release());
  EXPECT_TRUE(factory.log->calls.contains("component1.dispose"));
}

TEST_F(AdapterTest, NewerOpenSupersedesOneInFlight) {
  factory.configure = [](FakeVideoPlayerComponent& c) { c.delayMs = 20; };
  auto first = adapter.open(video);
  auto second = adapter.open(other);
  await(std::move(first));
  await(std::move(second));
  // Both opens got past the preparation here, so two players were made. The first is deleted and
  // never registered: the single timing call belongs to the second.
  ASSERT_EQ(factory.created.size(), 2u);
  EXPECT_TRUE(factory.created[0].isNull());
  ASSERT_NE(adapter.component(), nullptr);
  EXPECT_EQ(component()->path, other);
  EXPECT_EQ(timingCalls.size(), 1);
  EXPECT_TRUE(adapter.isInitialized());
}

// The player learns where its picture will be shown before it loads the file, so its first
// frame is made at that size; a view nobody shows tells it nothing.
TEST_F(AdapterTest, AShownViewTellsThePlayerItsPictureSizeBeforeLoading) {
  auto* view = qobject_cast<VideoStageView*>(adapter.originalView(false));
  view->resize(1000, 1000);
  view->show();
  await(adapter.open(video));
  ASSERT_EQ(component()->expectedViewSizes.size(), 1u);
  // The size is told in device pixels, so the view's logical size is multiplied by its pixel
  // ratio. A 16:9 picture takes the full width of 1000.
  EXPECT_EQ(component()->expectedViewSizes[0].first, (view->videoRect().size() * view->devicePixelRatioF()));
  EXPECT_EQ(component()->expectedViewSizes[0].first.width(), qRound(1000 * view->devicePixelRatioF()));
  EXPECT_FALSE(component()->expectedViewSizes[0].second) << "told before initialize()";
  view->hide();
  await(adapter.open(other));
  EXPECT_TRUE(component()->expectedViewSizes.empty()) << "a hidden view is no size to prepare";
}

TEST_F(AdapterTest, ViewShowsThePictureFittedAndMirrored) {
  auto* view = qobject_cast<VideoStageView*>(adapter.originalView(false));
  view->resize(1000, 1000);
  await(adapter.open(video));
  EXPECT_EQ(view->state(), VideoStageView::State::video);
  EXPECT_EQ(view->video(), component()->view());
  // 1000 × 9 / 16 is 562.5, which leaves 218.75 above the picture; rounding gives 563 and 219.
  EXPECT_EQ(view->videoRect(), QRect(0, 219, 1000, 563)) << "16:9 picture fitted into a square";
  adapter.originalView(true);
  EXPECT_TRUE(component()->stageTransform.mirrored);
  VideoStageTransform zoomed;
  zoomed.mirrored = true;
  zoomed.zoom = 2.0;
  adapter.setStageTransform(zoomed);
  // The player gets the transform with the crop its view shows at that zoom.
  VideoStageTransform drawn = component()->stageTransform;
  // The player crops its picture before mirroring, while the view's crop describes what is seen,
  // so the two are flipped left to right.
  EXPECT_EQ(drawn.crop, mirroredCrop(view->crop()));
  EXPECT_FALSE(drawn.crop.isEmpty());
  // `zoomed` never had a crop, so this one is cleared before the remaining fields are compared.
  drawn.crop = QRectF();
  EXPECT_EQ(drawn, zoomed);
}

// The primary and the ghost player share a view type and differ only in preferPlatformView, so
// both properties are checked. The compare function returns a factory, hence the second pair of
// brackets. The context points to the two locals above, which outlive the players.
TEST(VideoPlayerBackends, FactoriesChooseTheViewType) {
  FakeVideoPlayerComponentFactory factory;
  ChannelRegistry channels;
  const VideoPlayerBackendContext context{&factory, &channels};
  auto primary = createVideoPlayerBackend(context);
  auto compare = compareVideoPlayerBackendFactory(context)();
  auto ghost = createGhostVideoPlayerBackend(context);
  EXPECT_EQ(static_cast<VideoPlayerAdapter*>(primary.get())->viewType(), VideoViewType::platformView);
  EXPECT_FALSE(static_cast<VideoPlayerAdapter*>(primary.get())->preferPlatformView());
  EXPECT_EQ(static_cast<VideoPlayerAdapter*>(compare.get())->viewType(), VideoViewType::textureView);
  EXPECT_EQ(static_cast<VideoPlayerAdapter*>(ghost.get())->viewType(), VideoViewType::platformView);
  EXPECT_EQ(static_cast<VideoPlayerAdapter*>(ghost.get())->preferPlatformView(), true);
}

}  // namespace
}  // namespace vantelo::test
