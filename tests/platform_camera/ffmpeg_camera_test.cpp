// The camera component itself on synthetic sources: preview frames, H.264 MP4 recordings timed
// by capture times (also from a source whose rate varies), stop and destroy answering only once
// the file is finished, and the errors of inputs that cannot be opened. The files are read back
// with the ffprobe tool.

#include <gtest/gtest.h>

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <qcoro/qcorotimer.h>

#include "camera_input.h"
#include "core/errors.h"
#include "ffmpeg_camera.h"
#include "support/test_support.h"

namespace vantelo::test {
namespace {

using camera::CameraInput;
using camera::FfmpegCamera;

CameraInput lavfi(const QString& graph) { return CameraInput{QStringLiteral("lavfi"), graph, std::nullopt, true}; }

const QString kSteady = QStringLiteral("testsrc2=size=640x480:rate=30");
// 30 fps in even seconds, 15 fps in odd ones: a webcam dropping its rate in dim light.
const QString kVarying = QStringLiteral("testsrc2=size=320x240:rate=30,select='lt(mod(t\\,2)\\,1)+not(mod(n\\,2))'");

// The defaults describe a file from which nothing could be read: no codec, no frames, zero length.
// Times are in seconds.
struct Probe {
  QString codec, pixelFormat;
  int width = 0, height = 0, frames = 0, keyFrames = 0;
  double duration = 0;
  QList<double> keyTimes;
};

// Has ffprobe print plain name=value lines and sorts them by name. The length comes from the
// container, since duration is requested for the format entry only.
Probe probe(const QString& file) {
  Probe out;
  QProcess tool;
  tool.start(QStringLiteral("ffprobe"),
             {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("v"),
              QStringLiteral("-show_entries"),
              QStringLiteral("stream=codec_name,pix_fmt,width,height:format=duration:frame=key_frame,pts_time"),
              QStringLiteral("-of"), QStringLiteral("default=noprint_wrappers=1"), file});
  tool.waitForFinished(30000);
  // Carries the key_frame flag over to the pts_time line of the same frame, which comes after it.
  // Each pts_time line therefore counts one frame, and the flag decides whether it is also a key
  // frame.
  bool key = false;
  for (const QString& line : QString::fromUtf8(tool.readAllStandardOutput()).split(u'\n')) {
    // Section 1 runs to the end of the line, so a value that itself contains "=" stays whole.
    const QString name = line.section(u'=', 0, 0), value = line.section(u'=', 1);
    if (name == QLatin1String("codec_name")) out.codec = value;
    if (name == QLatin1String("pix_fmt")) out.pixelFormat = value;
    if (name == QLatin1String("width")) out.width = value.toInt();
    if (name == QLatin1String("height")) out.height = value.toInt();
    if (name == QLatin1String("duration")) out.duration = value.toDouble();
    if (name == QLatin1String("key_frame")) key = value == QLatin1String("1");
    if (name == QLatin1String("pts_time")) {
      ++out.frames;
      if (key) {
        ++out.keyFrames;
        out.keyTimes << value.toDouble();
      }
    }
  }
  return out;
}

// Records for the given time and returns the result once the file is finished, so callers can
// probe it at once. A refused start or an empty stop becomes a StateError, which fails the test at
// its cause. The path is taken by value because the coroutine suspends while using it.
QCoro::Task<CameraRecordingResult> recordFor(FfmpegCamera* camera, QString path, std::chrono::milliseconds length) {
  const bool started = co_await camera->recordVideo(path);
  if (!started) throw StateError(QStringLiteral("recordVideo refused"));
  co_await QCoro::sleepFor(length);
  std::optional<CameraRecordingResult> result = co_await camera->stopRecording();
  if (!result) throw StateError(QStringLiteral("nothing recorded"));
  co_return *result;
}

TEST(FfmpegCamera, OpensWithAPreviewFrameAndKeepsDeliveringThem) {
  FfmpegCamera camera(lavfi(kSteady));
  QSignalSpy frames(&camera, &CameraComponent::previewFrameReady);
  await(camera.open());
  // No waiting here: open() may only complete when a first picture is already there.
  EXPECT_EQ(camera.previewFrame().size(), QSize(640, 480));
  // Each wait needs a new signal, so two in a row show that frames keep coming after the first
  // one.
  EXPECT_TRUE(frames.wait(2000));
  EXPECT_TRUE(frames.wait(2000));
  EXPECT_FALSE(camera.isRecording());
  await(camera.destroy());
  EXPECT_TRUE(camera.isDestroyed());
}

// The input's options reach it: a region of the X server's screen, of the size asked, as the
// camera's picture (what the alignment measurement films the reference with).
TEST(FfmpegCamera, AScreenRegionOfTheAskedSizeIsThePicture) {
  // The display name gets "+0,0" appended, which places the grabbed region at the top left corner
  // of the screen.
  const QByteArray display = qgetenv("DISPLAY");
  if (display.isEmpty()) GTEST_SKIP() << "no X server";
  CameraInput input{QStringLiteral("x11grab"), QString::fromLocal8Bit(display) + QStringLiteral("+0,0"), std::nullopt,
                    false, camera::parseInputOptions(QStringLiteral("video_size=96x64,framerate=15,draw_mouse=0"))};
  FfmpegCamera camera(input);
  try {
    // A server that refuses to be grabbed says nothing about the camera, so the test is skipped
    // and not failed.
    await(camera.open());
  } catch (const PlatformException& error) {
    GTEST_SKIP() << "the X server cannot be grabbed: " << error.message().toStdString();
  }
  EXPECT_EQ(camera.previewFrame().size(), QSize(96, 64));
  await(camera.destroy());
}

TEST(FfmpegCamera, RecordsH264InMp4WithAKeyFrameEverySecond) {
  QTemporaryDir dir;
  FfmpegCamera camera(lavfi(kSteady));
  await(camera.open());
  const CameraRecordingResult result = await(
      recordFor(&camera, dir.filePath("take.mp4"), std::chrono::milliseconds(2500)));
  EXPECT_FALSE(camera.isRecording());
  await(camera.destroy());
  ASSERT_GT(result.bytes, 0);
  // 2.5 s at 30 fps is about 75 frames; 60 allows for a loaded machine.
  ASSERT_GE(result.frameCaptureUs.size(), 60u);
  EXPECT_EQ(result.firstFrameCaptureUs, result.frameCaptureUs.front());
  const Probe file = probe(result.path);
  EXPECT_EQ(file.codec, QStringLiteral("h264"));
  EXPECT_EQ(file.pixelFormat, QStringLiteral("yuv420p"));
  EXPECT_EQ(QSize(file.width, file.height), QSize(640, 480));
  // There is one capture time for each frame in the file, so the list can be used to look up when
  // a given frame was filmed.
  EXPECT_EQ(file.frames, int(result.frameCaptureUs.size()));
  // Key frames at 0, 1 and 2 s.
  ASSERT_GE(file.keyTimes.size(), 3);
  for (int i = 1; i < file.keyTimes.size(); ++i) EXPECT_NEAR(file.keyTimes[i] - file.keyTimes[i - 1], 1.0, 0.05);
}

TEST(FfmpegCamera, AVaryingRateKeepsTheFileAsLongAsTheCapture) {
  QTemporaryDir dir;
  FfmpegCamera camera(lavfi(kVarying));
  await(camera.open());
  const CameraRecordingResult result = await(
      recordFor(&camera, dir.filePath("dim.mp4"), std::chrono::milliseconds(4000)));
  await(camera.destroy());
  // Microseconds to seconds, from the first capture to the last. At 30 and 15 fps in turn the
  // source averages 22.5 fps: 4 s give about 90 frames, below the limit of 4 * 30 * 0.85 = 102
  // used further down, while a steady 30 fps would give 120.
  const double captured = double(result.frameCaptureUs.back() - result.frameCaptureUs.front()) / 1e6;
  const Probe file = probe(result.path);
  // Fewer frames than 30 fps would give, yet the file lasts as long as the capture did (plus
  // the last frame's own length): times come from the capture, not from a fixed rate.
  EXPECT_LT(file.frames, int(captured * 30 * 0.85));
  // The tolerance covers the last frame's own length, which is 1/15 s or about 0.067 s at the
  // slower rate.
  EXPECT_NEAR(file.duration, captured, 0.08);
  EXPECT_GE(captured, 3.7);  // 4 s less a 15 fps frame at each end
}

// destroy() ends a running recording and keeps its result, so that a stop arriving later still
// gets a complete file.
TEST(FfmpegCamera, DestroyWhileRecordingFinishesTheFileForTheNextStop) {
  QTemporaryDir dir;
  FfmpegCamera camera(lavfi(kSteady));
  await(camera.open());
  ASSERT_TRUE(await(camera.recordVideo(dir.filePath("cut.mp4"))));
  await(QCoro::sleepFor(std::chrono::milliseconds(800)));
  await(camera.destroy());
  const std::optional<CameraRecordingResult> result = await(camera.stopRecording());
  ASSERT_TRUE(result);
  const Probe file = probe(result->path);
  EXPECT_EQ(file.codec, QStringLiteral("h264"));
  EXPECT_EQ(file.frames, int(result->frameCaptureUs.size()));
  EXPECT_FALSE(await(camera.stopRecording())) << "the result is given once";
}

// Having nothing to stop, a folder that does not exist and a second recording are all answered
// with an empty or false result; none of them throws.
TEST(FfmpegCamera, StopWithoutRecordingAndUnwritablePathsAnswerPlainly) {
  QTemporaryDir dir;
  FfmpegCamera camera(lavfi(kSteady));
  await(camera.open());
  EXPECT_FALSE(await(camera.stopRecording()));
  EXPECT_FALSE(await(camera.recordVideo(dir.filePath("no/such/folder/take.mp4"))));
  EXPECT_FALSE(camera.isRecording());
  ASSERT_TRUE(await(camera.recordVideo(dir.filePath("ok.mp4")))) << "a refused recording leaves the camera usable";
  // The refusal must leave the running recording alone: the stop below still has to deliver it.
  EXPECT_FALSE(await(camera.recordVideo(dir.filePath("second.mp4")))) << "one recording at a time";
  await(QCoro::sleepFor(std::chrono::milliseconds(300)));
  EXPECT_TRUE(await(camera.stopRecording()));
  await(camera.destroy());
}

TEST(FfmpegCamera, ReopeningRightAfterADestroyFindsTheDeviceFree) {
  for (int round = 0; round < 3; ++round) {
    // Held by pointer so that reset() can delete the camera while its release may still be under
    // way, before the next round builds a new one.
    auto camera = std::make_unique<FfmpegCamera>(lavfi(kSteady));
    await(camera->open());
    // Not awaited, as the selfie preview's disposal does: the next camera waits for the release.
    camera->destroy();
    camera.reset();
  }
  FfmpegCamera last(lavfi(kSteady));
  EXPECT_NO_THROW(await(last.open()));
  await(last.destroy());
}

struct OpenFailure {
  const char* name;
  CameraInput input;
  const char* code;
};

// The case is a parameter so that each kind of broken input is reported as a test of its own name.
class FfmpegCameraOpenFailure : public ::testing::TestWithParam<OpenFailure> {};

TEST_P(FfmpegCameraOpenFailure, CarriesACodeAndAMessage) {
  FfmpegCamera camera(GetParam().input);
  try {
    await(camera.open());
    FAIL() << "opened";
  } catch (const PlatformException& error) {
    EXPECT_EQ(error.code(), QString::fromLatin1(GetParam().code));
    EXPECT_FALSE(error.message().isEmpty());
  }
  // destroy() must also complete on a camera that never opened.
  await(camera.destroy());
}

// Only a missing device has its own code; an unknown format and a graph that cannot be built share
// the general one.
INSTANTIATE_TEST_SUITE_P(
    Inputs, FfmpegCameraOpenFailure,
    ::testing::Values(
        OpenFailure{"missing_device",
                    CameraInput{QStringLiteral("v4l2"), QStringLiteral("/dev/video_not_there"), std::nullopt, false},
                    kCameraNoDevice},
        OpenFailure{"unknown_format",
                    CameraInput{QStringLiteral("no_such_format"), QStringLiteral("x"), std::nullopt, true},
                    kCameraFailed},
        OpenFailure{"broken_graph", lavfi(QStringLiteral("no_such_filter=1")), kCameraFailed}),
    [](const auto& info) { return std::string(info.param.name); });

// Only the first colon separates format from source, so the one before "rate" stays in the source.
// A generated source must be paced, as it would otherwise deliver frames as fast as it can compute
// them.
TEST(CameraInput, EnvironmentNamesFormatAndSource) {
  ScopedEnv env("VANTELO_CAMERA_INPUT", "lavfi:testsrc2=size=640x480:rate=30");
  const CameraInput input = camera::defaultCameraInput();
  EXPECT_EQ(input.format, QStringLiteral("lavfi"));
  EXPECT_EQ(input.source, QStringLiteral("testsrc2=size=640x480:rate=30"));
  EXPECT_TRUE(input.paced);
  // Set on the same variable, this replaces the value for the rest of the test; text without a
  // colon names no format and is refused.
  ScopedEnv bad("VANTELO_CAMERA_INPUT", "no-colon");
  EXPECT_THROW(camera::defaultCameraInput(), ArgumentError);
}

// A screen region as the camera: its options come beside the input, the source keeps its own
// colons, and a screen is not paced like a generated source; malformed options are refused.
TEST(CameraInput, OptionsComeBesideTheInput) {
  // The first colon ends the format name and the second already belongs to the source, which is
  // display :99 with the offset 100,200.
  ScopedEnv env("VANTELO_CAMERA_INPUT", "x11grab::99+100,200");
  ScopedEnv options("VANTELO_CAMERA_OPTIONS", "video_size=640x360,framerate=30,draw_mouse=0");
  const CameraInput input = camera::defaultCameraInput();
  EXPECT_EQ(input.format, QStringLiteral("x11grab"));
  EXPECT_EQ(input.source, QStringLiteral(":99+100,200"));
  EXPECT_FALSE(input.paced);
  using Option = QPair<QString, QString>;
  EXPECT_EQ(input.options, (QList<Option>{{QStringLiteral("video_size"), QStringLiteral("640x360")},
                                          {QStringLiteral("framerate"), QStringLiteral("30")},
                                          {QStringLiteral("draw_mouse"), QStringLiteral("0")}}));
  // An empty string means no options and is not an error.
  EXPECT_TRUE(camera::parseInputOptions(QString()).isEmpty());
  // In turn: no equals sign, no name, no value, a name with capitals and a hyphen, and an empty
  // entry between two commas. One bad entry refuses the whole string.
  for (const char* bad : {"video_size", "=640x360", "video_size=", "Video-Size=1", "a=1,,b=2"}) {
    EXPECT_THROW(camera::parseInputOptions(QString::fromLatin1(bad)), ArgumentError) << bad;
  }
}

// An exact match wins. Otherwise the closest size is taken even when it is larger than the wanted
// one: 800x600 is nearer to 640x480 than 160x120 is. An empty list gives no size.
TEST(CameraInput, NearestSizeToTheWantedOne) {
  EXPECT_EQ(camera::nearestSize({QSize(1280, 720), QSize(640, 480), QSize(320, 240)}, QSize(640, 480)),
            QSize(640, 480));
  EXPECT_EQ(camera::nearestSize({QSize(1920, 1080), QSize(800, 600), QSize(160, 120)}, QSize(640, 480)),
            QSize(800, 600));
  EXPECT_FALSE(camera::nearestSize({}, QSize(640, 480)));
}

}  // namespace
}  // namespace vantelo::test
