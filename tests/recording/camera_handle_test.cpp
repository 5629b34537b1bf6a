/*
 * Exercises the camera handle over a fake component whose public fields script its answers. A
 * handle borrows the component through a raw pointer, so the test owns it and may delete it first.
 * Readiness follows the component's destroyed flag and its lifetime, a refused start surfaces as
 * an exception from the awaited task, and a stop yields a recording when the reported path names a
 * file with bytes in it.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "core/errors.h"
#include "infrastructure/media/recording/camera_recorder.h"
#include "support/test_support.h"

namespace vantelo::test {
namespace {

class FakeCameraComponent : public CameraComponent {
 public:
  bool destroyed = false;
  bool recording = false;
  bool accept = true;
  std::optional<CameraRecordingResult> result;
  QCoro::Task<void> open() override { co_return; }
  QImage previewFrame() const override { return {}; }
  bool isRecording() const override { return recording; }
  bool isDestroyed() const override { return destroyed; }
  QCoro::Task<bool> recordVideo(QString) override {
    recording = accept;
    co_return accept;
  }
  QCoro::Task<std::optional<CameraRecordingResult>> stopRecording() override {
    recording = false;
    co_return result;
  }
  QCoro::Task<void> destroy() override {
    destroyed = true;
    co_return;
  }
};

TEST(CameraFollowCamHandle, ReadyWhileTheComponentIsNotDestroyed) {
  auto camera = std::make_unique<FakeCameraComponent>();
  CameraFollowCamHandle handle(camera.get());
  EXPECT_TRUE(handle.isReady());
  camera->destroyed = true;
  EXPECT_FALSE(handle.isReady());
  // Deleting the component leaves the handle alive, so isReady() has to notice the deletion
  // instead of reading through the old pointer.
  camera.reset();
  EXPECT_FALSE(handle.isReady()) << "a deleted component is not ready either";
}

TEST(CameraFollowCamHandle, RefusedRecordingFails) {
  FakeCameraComponent camera;
  camera.accept = false;
  CameraFollowCamHandle handle(&camera);
  EXPECT_THROW(
      {
        try {
          await(handle.startRecording(QStringLiteral("/tmp/x.mp4")));
        } catch (const StateError& error) {
          // EXPECT_THROW checks the type alone; the message is compared here and the exception
          // rethrown so that the outer check still sees it.
          EXPECT_EQ(error.message(), QStringLiteral("recordVideo 返回 false"));
          throw;
        }
      },
      StateError);
}

TEST(CameraFollowCamHandle, StopAnswersOnlyAFileWithContent) {
  QTemporaryDir dir;
  FakeCameraComponent camera;
  CameraFollowCamHandle handle(&camera);
  const QString empty = writeFile(dir.filePath("empty.mp4"), QByteArray());
  const QString full = writeFile(dir.filePath("full.mp4"), QByteArray("data"));
  // An empty file and a missing one both count as no recording, although the component reported a
  // path each time.
  for (const auto& [path, expected] :
       {std::pair{empty, false}, std::pair{full, true}, std::pair{dir.filePath("missing.mp4"), false}}) {
    CameraRecordingResult result;
    result.path = path;
    result.firstFrameCaptureUs = 1234;
    camera.result = result;
    const std::optional<FollowCamRecording> recording = await(handle.stopRecording());
    EXPECT_EQ(recording.has_value(), expected) << path.toStdString();
    if (recording) {
      EXPECT_EQ(recording->firstFrameCaptureUs, 1234);
    }
  }
  camera.result.reset();
  EXPECT_FALSE(await(handle.stopRecording()));
}

}  // namespace
}  // namespace vantelo::test
