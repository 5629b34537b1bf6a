// The media module as the program opens it: the loader (one load shared by every thread, a
// failed load tried again, files that are not the module refused), the channel handlers that
// forward to the module or fail with their channel's code, and the player factory.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QVariantMap>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

#include "core/errors.h"
#include "media_fixtures.h"
#include "media_module/lazy_media_components.h"
#include "media_module/media_module_loader.h"
#include "support/test_support.h"

namespace vantelo {
namespace {

// Runs the built media module through a loader, and through the channel handlers and factories
// that open it on demand. Each test makes its own loader, so whether loaded() is null tells if
// that test has opened the module yet. Failure cases use loaders whose path cannot be opened and
// check the error that reaches the caller. LazyMediaComponents registers player and camera
// factories that are reached through global functions, so tests using them keep the object in
// scope as long as they need the factory. Delayed preloads and recording need the Qt event loop,
// which the tests pump by hand.
const QString kModule = QStringLiteral(VANTELO_TEST_MEDIA_MODULE);

// Returns a new loader per call. Handlers and factories that must share one load have to be given
// the same pointer.
std::shared_ptr<MediaModuleLoader> realModule() { return std::make_shared<MediaModuleLoader>(kModule); }

// The exception a channel call ends with (its code and message), or empty codes when it returned.
struct CallFailure {
  QString code;
  QString message;
  bool missingMethod = false;
};

// Turns the outcome of a channel call into a value. A PlatformException fills in code and message,
// an unknown method leaves the code empty and sets missingMethod, and a normal return gives all
// defaults. Other exceptions pass through and fail the test.
CallFailure failureOf(const ChannelHandler& handler, const QString& method, const QVariant& arguments) {
  try {
    test::await(handler(method, arguments));
  } catch (const PlatformException& error) {
    return {error.code(), error.message()};
  } catch (const MissingPluginException& error) {
    return {{}, error.message(), true};
  }
  return {};
}

TEST(MediaModuleLoader, OneLoadServesEveryThread) {
  MediaModuleLoader loader(kModule);
  EXPECT_EQ(loader.loaded(), nullptr);
  // Sized before the threads start, so each thread writes its own element and the vector never
  // reallocates under them.
  std::vector<const MediaModuleApi*> seen(8, nullptr);
  std::vector<std::thread> threads;
  // `i` is captured by value because the loop changes it while the threads run; the rest is shared
  // by reference.
  for (std::size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&, i] { seen[i] = loader.load(); });
  // All threads are joined before `seen` is read, which makes their writes visible here and avoids
  // a race.
  for (std::thread& thread : threads) thread.join();
  ASSERT_NE(seen[0], nullptr) << loader.error().toStdString();
  for (const MediaModuleApi* api : seen) EXPECT_EQ(api, seen[0]);
  EXPECT_EQ(loader.loaded(), seen[0]);
  EXPECT_EQ(seen[0]->version, kMediaModuleApiVersion);
  EXPECT_NE(seen[0]->playerFactory(), nullptr);
  // Asking twice must give the same factory, not a new one per call.
  EXPECT_EQ(seen[0]->playerFactory(), seen[0]->playerFactory());
  EXPECT_TRUE(loader.error().isEmpty());
}

TEST(MediaModuleLoader, AFailedLoadIsTriedAgainByTheNextCall) {
  QTemporaryDir dir;
  // Nothing exists at this path yet, so the first load fails. The module is then copied there and
  // the same loader object is asked again, which shows that a failure is not remembered.
  const QString path = dir.filePath(QStringLiteral("libvantelo_media.so"));
  MediaModuleLoader loader(path);
  EXPECT_EQ(loader.load(), nullptr);
  EXPECT_FALSE(loader.error().isEmpty());
  ASSERT_TRUE(QFile::copy(kModule, path));
  const MediaModuleApi* api = loader.load();
  ASSERT_NE(api, nullptr) << loader.error().toStdString();
  EXPECT_EQ(loader.loaded(), api);
  // The successful load must also clear the text left by the failed one.
  EXPECT_TRUE(loader.error().isEmpty());
}

// Files the loader must refuse, with a fragment of the reason it gives.
struct RefusedFile {
  const char* name;
  QByteArray content;      // written to a temporary file; empty: see `path`
  QString path;            // an existing or missing file used as it is
  QString reasonFragment;  // expected inside error()
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RefusedFile. Without it, a failing case would be printed as raw bytes.
void PrintTo(const RefusedFile& refused, std::ostream* out) { *out << refused.name; }

class MediaModuleLoaderRefuses : public ::testing::TestWithParam<RefusedFile> {};

TEST_P(MediaModuleLoaderRefuses, WithItsReasonAndWithoutKeepingAnything) {
  const RefusedFile& refused = GetParam();
  QTemporaryDir dir;
  QString path = refused.path;
  // An empty `path` selects the written file, so a case sets either `path` or `content`. The file
  // name used here is also the reason expected by NotAnElfFile, so the two must change together.
  if (path.isEmpty()) path = test::writeFile(dir.filePath(QStringLiteral("module.so")), refused.content);
  MediaModuleLoader loader(path);
  EXPECT_EQ(loader.load(), nullptr);
  EXPECT_EQ(loader.loaded(), nullptr);
  EXPECT_TRUE(loader.error().contains(refused.reasonFragment)) << loader.error().toStdString();
}

// The text case is 20 bytes repeated 40 times, 800 bytes in all, which is longer than an ELF
// header, so it is refused for its content and not for being too short. The last case opens as a
// shared object but lacks the entry symbol, so the symbol's name is expected in the error.
INSTANTIATE_TEST_SUITE_P(
    Files, MediaModuleLoaderRefuses,
    ::testing::Values(
        RefusedFile{"Missing", {}, QStringLiteral("/nonexistent/libvantelo_media.so"), QStringLiteral("No such file")},
        RefusedFile{"NotAnElfFile", QByteArray("not a shared object\n").repeated(40), {}, QStringLiteral("module.so")},
        // A real shared object that is not the module: the application library itself.
        RefusedFile{"SharedObjectWithoutTheEntry",
                    {},
                    QStringLiteral(VANTELO_TEST_APP_LIBRARY),
                    QString::fromLatin1(kMediaModuleEntry)}),
    [](const ::testing::TestParamInfo<RefusedFile>& info) { return std::string(info.param.name); });

TEST(LazyMediaChannels, ForwardArgumentErrorsAndUnknownMethodsFromTheModule) {
  const std::shared_ptr<MediaModuleLoader> loader = realModule();
  // An empty map gets past opening the module and fails on its argument check. The code bad_args
  // therefore shows that the call reached the module, since a module that cannot be opened gives a
  // different code.
  const CallFailure beats = failureOf(lazyBeatsHandler(loader), QStringLiteral("extractWav"), QVariantMap{});
  EXPECT_EQ(beats.code, QStringLiteral("bad_args"));
  EXPECT_EQ(beats.message, QStringLiteral("videoPath required"));
  const CallFailure thumbnails = failureOf(lazyThumbnailsHandler(loader), QStringLiteral("generateThumbnail"),
                                           QVariantMap{});
  EXPECT_EQ(thumbnails.code, QStringLiteral("bad_args"));
  EXPECT_EQ(thumbnails.message, QStringLiteral("缺少视频或输出路径"));
  EXPECT_TRUE(failureOf(lazyBeatsHandler(loader), QStringLiteral("nope"), QVariantMap{}).missingMethod);
  EXPECT_TRUE(failureOf(lazyThumbnailsHandler(loader), QStringLiteral("nope"), QVariantMap{}).missingMethod);
  // The first call opened the module on a worker; later calls use it as it is.
  EXPECT_NE(loader->loaded(), nullptr);
}

TEST(LazyMediaChannels, DoTheModulesWorkOnARealVideo) {
  const test::MediaFixtures& media = test::mediaFixtures();
  QTemporaryDir dir;
  // The covers directory is not created by the test, so the thumbnail call has to make it for the
  // picture to load below.
  const QString cover = dir.filePath(QStringLiteral("covers/cover.jpg"));
  const std::shared_ptr<MediaModuleLoader> loader = realModule();
  const QVariant written = test::await(lazyThumbnailsHandler(loader)(
      QStringLiteral("generateThumbnail"),
      QVariantMap{{QStringLiteral("videoPath"), media.landscape}, {QStringLiteral("outputPath"), cover}}));
  EXPECT_EQ(written.toString(), cover);
  const QImage picture(cover);
  ASSERT_FALSE(picture.isNull());
  // The limit applies to the longer side, so it holds for landscape and portrait pictures alike.
  EXPECT_LE(std::max(picture.width(), picture.height()), 512);

  // Points temporary files at `dir`, which is deleted with its contents when the test ends. It has
  // to be set before the call that creates the WAV file.
  qputenv("TMPDIR", dir.path().toUtf8());
  const QString wav = test::await(
                          lazyBeatsHandler(loader)(QStringLiteral("extractWav"),
                                                   QVariantMap{{QStringLiteral("videoPath"), media.videoWithAac},
                                                               {QStringLiteral("maxSec"), 2.0}}))
                          .toString();
  qunsetenv("TMPDIR");
  EXPECT_TRUE(QFileInfo(wav).fileName().startsWith(QStringLiteral("vantelo_beats_"))) << wav.toStdString();
  // Two seconds of 16-bit mono at 22 050 Hz (the 3 s track is cut at maxSec).
  EXPECT_GT(QFileInfo(wav).size(), 44 + 2 * 22050 * 19 / 10);
  // The bounds are 83 834 and 88 244 bytes: a 44-byte header plus 1.9 to 2 seconds at 44 100 bytes
  // a second. In the lower bound the multiplication by 19 comes before the division by 10; written
  // as (19 / 10), integer division would give 1 and allow a file of one second.
  EXPECT_LE(QFileInfo(wav).size(), 44 + 2 * 22050 * 2);
}

TEST(LazyMediaChannels, FailWithTheirChannelsCodeWhenTheModuleCannotBeOpened) {
  const auto missing = std::make_shared<MediaModuleLoader>(QStringLiteral("/nonexistent/libvantelo_media.so"));
  // The arguments are complete here, so the failure can only come from opening the module and not
  // from the argument check.
  const CallFailure beats = failureOf(lazyBeatsHandler(missing), QStringLiteral("extractWav"),
                                      QVariantMap{{QStringLiteral("videoPath"), QStringLiteral("/tmp/a.mp4")}});
  EXPECT_EQ(beats.code, QStringLiteral("extract_failed"));
  EXPECT_EQ(beats.message, QStringLiteral("无法载入音频处理组件"));
  const CallFailure thumbnails = failureOf(lazyThumbnailsHandler(missing), QStringLiteral("generateThumbnail"),
                                           QVariantMap{{QStringLiteral("videoPath"), QStringLiteral("/tmp/a.mp4")},
                                                       {QStringLiteral("outputPath"), QStringLiteral("/tmp/a.jpg")}});
  EXPECT_EQ(thumbnails.code, QStringLiteral("thumbnail_failed"));
  EXPECT_EQ(thumbnails.message, QStringLiteral("无法载入封面生成组件"));
}

TEST(LazyVideoPlayerFactory, OpensTheModuleForTheFirstPlayerAndPlaysTheFile) {
  const test::MediaFixtures& media = test::mediaFixtures();
  const std::shared_ptr<MediaModuleLoader> loader = realModule();
  LazyVideoPlayerFactory factory(loader);
  // prepare() is not called first: create() has to open the module itself. The player is declared
  // after the loader and the factory, so it is destroyed before them.
  std::unique_ptr<VideoPlayerComponent> player = factory.create(media.landscape, VideoViewType::textureView);
  ASSERT_NE(player, nullptr);
  EXPECT_NE(loader->loaded(), nullptr);
  // The values below are filled in by initialization, so they are read after it has finished.
  test::await(player->initialize());
  EXPECT_TRUE(player->value().isInitialized);
  EXPECT_FALSE(player->value().errorDescription.has_value());
  EXPECT_GT(player->value().duration.count(), 0);
  test::await(player->dispose());
}

TEST(LazyVideoPlayerFactory, PreparingOpensTheModuleOnAWorker) {
  const std::shared_ptr<MediaModuleLoader> loader = realModule();
  LazyVideoPlayerFactory factory(loader);
  // No player is created here; preparing alone must leave the module loaded.
  test::await(factory.prepare());
  EXPECT_NE(loader->loaded(), nullptr);
}

TEST(LazyVideoPlayerFactory, SaysNoPlayerIsAvailableWhenTheModuleCannotBeOpened) {
  LazyVideoPlayerFactory factory(
      std::make_shared<MediaModuleLoader>(QStringLiteral("/nonexistent/libvantelo_media.so")));
  try {
    test::await(factory.prepare());
    ADD_FAILURE() << "prepared without the module";
  } catch (const StateError& error) {
    EXPECT_EQ(error.message(), QStringLiteral("没有可用的视频播放组件"));
  }
  // create() reports the failure by throwing directly, while prepare() reports it through the
  // awaited result. Both must carry the same message.
  try {
    factory.create(QStringLiteral("/tmp/a.mp4"), VideoViewType::textureView);
    ADD_FAILURE() << "a player was made without the module";
  } catch (const StateError& error) {
    EXPECT_EQ(error.message(), QStringLiteral("没有可用的视频播放组件"));
  }
}

TEST(LazyMediaComponents, RegisterTheFactoryWhileTheyLiveAndPreloadOnAWorker) {
  // Kept to show that the constructor registers a factory of its own and does not leave an earlier
  // one in place.
  VideoPlayerComponentFactory* before = videoPlayerComponentFactory();
  {
    LazyMediaComponents components(realModule());
    EXPECT_NE(videoPlayerComponentFactory(), nullptr);
    EXPECT_NE(videoPlayerComponentFactory(), before);
    // Constructing the components registers factories but must not open the module.
    EXPECT_EQ(components.loader()->loaded(), nullptr);
    components.preloadAfter(std::chrono::milliseconds(0));
    QElapsedTimer waited;
    waited.start();
    // Even a delay of zero needs the event loop to run, so events are processed in slices of up to
    // 10 ms until the worker has loaded the module. The 20-second limit turns a preload that never
    // happens into a failure instead of a hang.
    while (!components.loader()->loaded() && waited.elapsed() < 20000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_NE(components.loader()->loaded(), nullptr) << components.loader()->error().toStdString();
  }
  // Destruction leaves no factory registered; it does not put `before` back.
  EXPECT_EQ(videoPlayerComponentFactory(), nullptr);
}

TEST(LazyMediaComponents, APreloadDueAfterTheyAreGoneDoesNothing) {
  const std::shared_ptr<MediaModuleLoader> loader = realModule();
  {
    LazyMediaComponents components(loader);
    components.preloadAfter(std::chrono::milliseconds(30));
  }
  // Events are pumped for 200 ms, well past the 30 ms delay, so a preload that outlived the
  // components would fire and be noticed. The test holds its own pointer to the loader and can
  // still inspect it.
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < 200) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_EQ(loader->loaded(), nullptr);
}

// The camera comes from the module too, opened when it is first prepared, and records on a
// test source.
TEST(LazyCameraFactory, OpensTheModuleForTheFirstCameraAndRecords) {
  // Set before the camera is opened and kept until the end of the test. FFmpeg's lavfi input
  // generates the picture, so no real camera is needed.
  test::ScopedEnv input("VANTELO_CAMERA_INPUT", QByteArray("lavfi:testsrc2=size=320x240:rate=30"));
  const std::shared_ptr<MediaModuleLoader> loader = realModule();
  // Must outlive `factory`, a plain pointer to the camera factory that these components register.
  LazyMediaComponents components(loader);
  CameraComponentFactory* factory = cameraComponentFactory();
  ASSERT_NE(factory, nullptr);
  EXPECT_EQ(loader->loaded(), nullptr) << "nothing is loaded before a camera is wanted";
  // The module is opened by this step, so it comes before create().
  test::await(factory->prepare());
  EXPECT_NE(loader->loaded(), nullptr);
  std::unique_ptr<CameraComponent> camera = factory->create();
  test::await(camera->open());
  EXPECT_FALSE(camera->previewFrame().isNull());
  QTemporaryDir dir;
  EXPECT_TRUE(test::await(camera->recordVideo(dir.filePath(QStringLiteral("take.mp4")))));
  // Recording runs for 300 ms, about nine frames at 30 frames a second, while events are processed
  // so that work depending on the event loop can go on.
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  const std::optional<CameraRecordingResult> result = test::await(camera->stopRecording());
  // An empty result means that nothing was recorded; the test stops here because the next line
  // dereferences it.
  ASSERT_TRUE(result);
  EXPECT_GT(QFileInfo(result->path).size(), 0);
  test::await(camera->destroy());
  EXPECT_EQ(factory->devices().size(), 1);
}

TEST(LazyCameraFactory, SaysNoCameraIsAvailableWhenTheModuleCannotBeOpened) {
  LazyMediaComponents components(std::make_shared<MediaModuleLoader>(QStringLiteral("/nonexistent/module.so")));
  // The factory is registered even though the module cannot be opened; the error appears when a
  // camera is prepared.
  ASSERT_NE(cameraComponentFactory(), nullptr);
  EXPECT_THROW(test::await(cameraComponentFactory()->prepare()), StateError);
}

TEST(LazyMediaComponents, RegisterTheCameraFactoryWhileTheyLive) {
  {
    LazyMediaComponents components(realModule());
    EXPECT_NE(cameraComponentFactory(), nullptr);
  }
  // Read after the inner scope has closed, so it checks that the destructor removes the camera
  // factory as well as the player factory.
  EXPECT_EQ(cameraComponentFactory(), nullptr);
}

}  // namespace
}  // namespace vantelo
