// The follow recording's screen pieces under the offscreen platform: the stage's geometry and
// collapse, the countdown overlay by status on a hand-moved clock, the camera messages, the
// selfie picture over a fake camera, and the take history's texts and deletes.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "core/errors.h"
#include "features/recording/presentation/widgets/camera_error_text.h"
#include "features/recording/presentation/widgets/follow_recording_stage.h"
#include "features/recording/presentation/widgets/follow_selfie_pip.h"
#include "features/recording/presentation/widgets/recording_countdown_overlay.h"
#include "features/recording/presentation/widgets/take_history_sheet.h"
#include "recording_fakes.h"
#include "support/test_support.h"
#include "ui/widgets/busy_indicator.h"
#include "ui/widgets/modal_route.h"
#include "ui/widgets/navigator.h"

namespace vantelo::test {
namespace {

// One row of the geometry table: the space offered and the collapse state go in, the side column's
// width and the picture's height are expected back.
struct StageCase {
  QSize available;
  bool expanded;
  int sideWidth;
  int pictureHeight;
};

class FollowStageGeometryTest : public ::testing::TestWithParam<StageCase> {};

TEST_P(FollowStageGeometryTest, SideColumnAndPicture) {
  const StageCase& c = GetParam();
  const FollowStageGeometry geometry = followStageGeometry(c.available, c.expanded);
  EXPECT_EQ(geometry.sideWidth, c.sideWidth);
  EXPECT_EQ(geometry.pictureHeight, c.pictureHeight);
}

// The expanded widths fit 27 % of the available width held between 84 and 180: 500 gives 135, 1000
// would give 270 and is cut to 180, 300 would give 81 and is raised to 84. Heights fit five
// quarters of the width, rounded down, so 135 gives 168. In the last row a height of 30 leaves no
// room beside the 48 pixel strip, and the picture gets 0 rather than a negative height.
INSTANTIATE_TEST_SUITE_P(Sizes, FollowStageGeometryTest,
                         ::testing::Values(StageCase{{1000, 600}, true, 180, 225}, StageCase{{300, 250}, true, 84, 105},
                                           StageCase{{500, 400}, true, 135, 168}, StageCase{{1000, 600}, false, 48, 60},
                                           StageCase{{1000, 30}, true, 180, 0}));

TEST(FollowRecordingStage, CollapsingHidesThePictureButKeepsIt) {
  auto* reference = new QWidget;
  auto* pip = new QWidget;
  FollowRecordingStage stage(reference, pip);
  stage.resize(1000, 600);
  stage.show();
  // With 1000 × 600 the column starts at 1000 − 180 = 820. The picture and the 48 pixel toggle
  // strip are centred together, so the top is (600 − 225 − 48) / 2 = 163 in integer division.
  EXPECT_EQ(pip->geometry(), QRect(820, (600 - 225 - 48) / 2, 180, 225));
  EXPECT_EQ(stage.toggleButton()->toolTip(), QStringLiteral("收起自拍画面（继续录制）"));
  stage.toggleButton()->click();
  EXPECT_FALSE(stage.expanded());
  EXPECT_FALSE(pip->isVisible());
  EXPECT_EQ(pip->parent(), &stage) << "kept alive, only not shown";
  // The reference takes over the width the column gives up, all but the 48 pixels that still hold
  // the toggle; without that strip there would be no way to expand again.
  EXPECT_EQ(reference->width(), 1000 - 48);
  EXPECT_EQ(stage.toggleButton()->toolTip(), QStringLiteral("展开自拍画面"));
  stage.toggleButton()->click();
  EXPECT_TRUE(pip->isVisible());
}

TEST(RecordingCountdownOverlay, ShowsEachStatus) {
  ManualRecordingClock clock;
  int cancels = 0;
  // The overlay borrows the clock and calls back into this function's locals, so both are declared
  // before it and outlive it.
  RecordingCountdownOverlay overlay(&clock, [&] { ++cancels; });
  overlay.resize(800, 400);
  overlay.show();

  overlay.setState(RecordingStatus::countdown, 3);
  EXPECT_TRUE(overlay.showsVeil());
  EXPECT_TRUE(overlay.cancelButton()->isVisible());
  EXPECT_TRUE(overlay.secondsLabel()->isVisible());
  EXPECT_EQ(overlay.secondsLabel()->text(), QStringLiteral("3"));
  EXPECT_EQ(overlay.label(), QStringLiteral("准备录制，3"));
  EXPECT_EQ(overlay.line(), QStringLiteral("倒数结束后，音乐与录制一起开始"));
  EXPECT_FALSE(overlay.spinner()->isVisible());
  EXPECT_DOUBLE_EQ(overlay.ringFraction(), 1.0);
  // A quarter of a second into a one second count leaves 0.75 of the ring. No event is processed
  // in between, so the fraction has to come from the clock at the moment it is asked for.
  clock.advance(std::chrono::milliseconds(250));
  EXPECT_NEAR(overlay.ringFraction(), 0.75, 1e-9);
  overlay.setState(RecordingStatus::countdown, 2);
  EXPECT_DOUBLE_EQ(overlay.ringFraction(), 1.0) << "every count restarts the ring";
  EXPECT_EQ(overlay.secondsLabel()->height(), 140) << "0.43 × 400 = 172, at most 140";
  overlay.cancelButton()->click();
  EXPECT_EQ(cancels, 1);

  // A countdown that has reached 0 is still a countdown: the number gives way to the spinner, but
  // the user can still cancel. The cancel button goes away with the starting status below.
  overlay.setState(RecordingStatus::countdown, 0);
  EXPECT_TRUE(overlay.spinner()->isVisible());
  EXPECT_TRUE(overlay.cancelButton()->isVisible());
  EXPECT_EQ(overlay.line(), QStringLiteral("倒数结束后，音乐与录制一起开始"));
  EXPECT_EQ(overlay.label(), QStringLiteral("正在准备录制"));

  overlay.setState(RecordingStatus::starting, 0);
  EXPECT_TRUE(overlay.showsVeil());
  EXPECT_TRUE(overlay.spinner()->isVisible());
  EXPECT_FALSE(overlay.cancelButton()->isVisible());
  EXPECT_EQ(overlay.line(), QStringLiteral("正在启动录制…"));

  overlay.setState(RecordingStatus::recording, 0);
  EXPECT_FALSE(overlay.showsVeil());
  EXPECT_TRUE(overlay.showsBadge());
  // While recording, the overlay still lies over the stage, so it must let mouse events through to
  // the widgets below it.
  EXPECT_TRUE(overlay.testAttribute(Qt::WA_TransparentForMouseEvents));

  for (RecordingStatus other : {RecordingStatus::idle, RecordingStatus::saving, RecordingStatus::saveFailed}) {
    overlay.setState(other, 0);
    EXPECT_FALSE(overlay.showsVeil());
    EXPECT_FALSE(overlay.showsBadge());
  }
}

// The error is held as a function, so each exception is built when its test runs. The name becomes
// part of the test's name, which googletest limits to letters, digits and underscores and wants
// unique.
struct ErrorCase {
  const char* name;
  std::function<std::exception_ptr()> error;
  QString expected;
};

class CameraErrorTextTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(CameraErrorTextTest, Humanized) { EXPECT_EQ(humanizeCameraError(GetParam().error()), GetParam().expected); }

std::exception_ptr platform(const char* code, const char* message) {
  return std::make_exception_ptr(PlatformException(QString::fromUtf8(code), QString::fromUtf8(message)));
}

// The rows cover the ways a cause is recognised: by the code, by the words of the message when the
// code says something else, and by a plain StateError that speaks of a device and null. When
// nothing matches, the fixed prefix is followed by the error's own text, or by the code if the
// message is empty.
INSTANTIATE_TEST_SUITE_P(
    Errors, CameraErrorTextTest,
    ::testing::Values(ErrorCase{"code_denied", [] { return platform("CameraAccessDenied", "x"); },
                                QString::fromUtf8(kCameraPermissionMessage)},
                      ErrorCase{"permission_in_message",
                                [] { return platform("permission_denied", "/dev/video0: Permission denied"); },
                                QString::fromUtf8(kCameraPermissionMessage)},
                      ErrorCase{"no_device", [] { return platform("no_device", "no capture device found"); },
                                QString::fromUtf8(kNoCameraMessage)},
                      ErrorCase{"empty_message_shows_code", [] { return platform("device_busy", ""); },
                                QStringLiteral("摄像头无法启动：device_busy")},
                      ErrorCase{"device_and_null",
                                [] { return std::make_exception_ptr(StateError(QStringLiteral("device is null"))); },
                                QString::fromUtf8(kNoCameraMessage)},
                      ErrorCase{"other", [] { return std::make_exception_ptr(StateError(QStringLiteral("boom"))); },
                                QStringLiteral("摄像头无法启动：Bad state: boom")}),
    [](const auto& info) { return std::string(info.param.name); });

// A camera component that opens at once or fails, and reports what was done to it.
struct CameraLog {
  // The counts live outside the camera in a shared log, so a test can still read them after the
  // picture has deleted its camera.
  int stops = 0;
  int destroys = 0;
};

class ScriptedCamera : public CameraComponent {
 public:
  ScriptedCamera(std::shared_ptr<CameraLog> log, std::optional<PlatformException> openError)
      : _log(std::move(log)), _openError(std::move(openError)) {}
  bool recording = false;
  // The error leaves through the task, so whoever awaits open() receives it. Neither path
  // suspends, which means that opening has finished by the time the call returns.
  QCoro::Task<void> open() override {
    if (_openError) throw *_openError;
    co_return;
  }
  // A non-null picture of fixed size; its pixels are not initialised, so a test may rely on its
  // presence and size but not on its content.
  QImage previewFrame() const override { return QImage(64, 48, QImage::Format_RGB32); }
  bool isRecording() const override { return recording; }
  bool isDestroyed() const override { return _destroyed; }
  QCoro::Task<bool> recordVideo(QString) override {
    recording = true;
    co_return true;
  }
  // Answers no file, which is enough for tests that count stops and never look at a recording.
  QCoro::Task<std::optional<CameraRecordingResult>> stopRecording() override {
    ++_log->stops;
    recording = false;
    co_return std::nullopt;
  }
  QCoro::Task<void> destroy() override {
    ++_log->destroys;
    _destroyed = true;
    co_return;
  }

 private:
  std::shared_ptr<CameraLog> _log;
  std::optional<PlatformException> _openError;
  bool _destroyed = false;
};

class ScriptedCameraFactory : public CameraComponentFactory {
 public:
  std::shared_ptr<CameraLog> log = std::make_shared<CameraLog>();
  // Copied into each camera when it is created, so a test has to set it before it builds the
  // widget that calls create().
  std::optional<PlatformException> openError;
  ScriptedCamera* last = nullptr;
  std::unique_ptr<CameraComponent> create() override {
    auto camera = std::make_unique<ScriptedCamera>(log, openError);
    last = camera.get();
    return camera;
  }
  QList<CameraDeviceInfo> devices() override { return {}; }
};

TEST(FollowSelfiePip, HandsOverAHandleOnceTheCameraIsUpAndRetiresItWhenGone) {
  ScriptedCameraFactory factory;
  std::shared_ptr<FollowCamHandle> handle;
  bool withdrawn = false;
  // The callbacks write to locals of the test by reference and may still run while the widget is
  // torn down, so the locals are declared before it.
  auto pip = std::make_unique<FollowSelfiePip>(
      &factory, FollowSelfiePip::Callbacks{[](QString) { FAIL() << "no error expected"; },
                                           [&](std::shared_ptr<FollowCamHandle> h) { handle = std::move(h); },
                                           [&] { withdrawn = true; }});
  QCoreApplication::processEvents();
  ASSERT_TRUE(handle);
  EXPECT_TRUE(pip->ready());
  EXPECT_TRUE(handle->isReady());
  EXPECT_EQ(pip->badgeText(), QStringLiteral("自拍"));
  pip->setRecording(true);
  EXPECT_EQ(pip->badgeText(), QStringLiteral("● 录制中"));
  // Puts the fake camera into the recording state. Without this the teardown below would have
  // nothing to stop and the count of one stop would not hold.
  await(handle->startRecording(QStringLiteral("/tmp/unused.mp4")));
  // The test keeps its own share of the handle past the widget's end. Part of the teardown may
  // need the event loop, hence the pass through it before the counts are read.
  pip.reset();
  QCoreApplication::processEvents();
  EXPECT_TRUE(withdrawn);
  EXPECT_EQ(factory.log->stops, 1) << "a running recording is stopped";
  EXPECT_EQ(factory.log->destroys, 1);
  EXPECT_FALSE(handle->isReady()) << "the handle does not outlive its camera";
}

TEST(FollowSelfiePip, NoCameraShowsTheMessageAndCallsTheFatalCallbackAfterTheFrame) {
  ScriptedCameraFactory factory;
  factory.openError = PlatformException(QStringLiteral("no_device"), QStringLiteral("no capture device found"));
  QStringList fatal;
  // The failing open completes inside the constructor, so the message is there at once, while the
  // fatal callback waits for the event loop. The two handle callbacks are left null, and the
  // failure path has to get by without them.
  FollowSelfiePip pip(&factory, {[&](QString message) { fatal << message; }, nullptr, nullptr});
  EXPECT_EQ(pip.centredMessage(), QString::fromUtf8(kNoCameraMessage));
  EXPECT_TRUE(fatal.isEmpty()) << "only after the frame that shows it";
  QCoreApplication::processEvents();
  EXPECT_EQ(fatal, QStringList{QString::fromUtf8(kNoCameraMessage)});
  EXPECT_EQ(pip.badgeText(), QString::fromUtf8(kNoCameraMessage));
  EXPECT_FALSE(pip.ready());
}

// Builds a take on a fixed section from 12.3 s to 16 s at speed 0.75, the values the row texts
// below show. Only the id, the creation time, the manual offset and the known flag vary between
// tests.
PracticeTake take(QString id, qint64 createdUs, double offset = 0.0, bool known = true) {
  PracticeTakeFields f;
  f.id = std::move(id);
  f.packId = QStringLiteral("pack_1");
  f.videoPath = QStringLiteral("/library/follow_recordings/x.mp4");
  f.referencePath = QStringLiteral("/videos/t.mp4");
  f.createdAt = DateTime::fromMicros(createdUs);
  f.referenceStartMs = 12'300;
  f.referenceEndMs = 16'000;
  f.referenceSpeed = 0.75;
  f.alignmentKnown = known;
  f.manualOffsetSec = offset;
  return PracticeTake(f);
}

TEST(TakeHistorySheet, Texts) {
  EXPECT_EQ(takeOffsetText(-0.25), QStringLiteral("偏移 -0.25s"));
  EXPECT_EQ(takeOffsetText(0.3), QStringLiteral("偏移 +0.30s"));
  EXPECT_EQ(takeOffsetText(0), QStringLiteral("未微调"));
  // An unknown alignment switches the whole subtitle: speed and start are left out and the row
  // asks for manual calibration instead.
  EXPECT_EQ(takeRowSubtitle(take(QStringLiteral("legacy_p"), 1, 0.0, false)),
            QStringLiteral("旧录像 · 未微调 · 请手动校准"));
  EXPECT_EQ(takeRowSubtitle(take(QStringLiteral("take_1_0"), 1, 0.3)),
            QStringLiteral("0.75× · 12.3s 起 · 估算对齐 · 偏移 +0.30s"));
  // The heights fit 100 plus 70 for each row with a ceiling of 360: one row gives 170, while four
  // would need 380 and are cut.
  EXPECT_EQ(takeHistoryDialogHeight(4), 360);
  EXPECT_EQ(takeHistoryDialogHeight(1), 170);
  EXPECT_EQ(takeHistoryDialogHeight(0), 100);
  const PracticeTake t = take(QStringLiteral("take_1_0"),
                              DateTime::tryParse(QStringLiteral("2026-03-04T05:06:07.890"))->microsSinceEpoch());
  // Rows are listed newest first and numbered from the oldest, so index 0 of 3 is number 3. The
  // time shows whole seconds; the .890 is dropped.
  EXPECT_EQ(takeRowTitle(0, 3, t), QStringLiteral("录像 3 · 2026-03-04 05:06:07"));
}

TEST(TakeHistorySheet, DeletingTheNewestRenumbersTheRest) {
  QList<PracticeTake> takes{take(QStringLiteral("take_3"), 3'000'000), take(QStringLiteral("take_2"), 2'000'000),
                            take(QStringLiteral("take_1"), 1'000'000)};
  QStringList asked;
  // The action stands in for the confirmation and the delete together: true means that the take is
  // gone and its row may go too.
  TakeDeleteAction remove = [&asked](PracticeTake t) -> QCoro::Task<bool> {
    asked << t.id();
    co_return true;
  };
  TakeHistoryBody body(takes, QStringLiteral("1.5 MB"), remove, true);
  EXPECT_EQ(body.summaryLine(), QStringLiteral("本舞段跟拍约占 1.5 MB · 共 3 条"));
  await(body.deleteRow(0));
  EXPECT_EQ(asked, QStringList{QStringLiteral("take_3")});
  ASSERT_EQ(body.takes().size(), 2);
  // Row i of n carries the number n − i. The middle take was 3 − 1 = 2 before the delete and is 2
  // − 0 = 2 after it.
  EXPECT_TRUE(body.rowTitles()[0].startsWith(QStringLiteral("录像 2 · ")));
  EXPECT_TRUE(body.rowTitles()[1].startsWith(QStringLiteral("录像 1 · ")));
  EXPECT_FALSE(body.busy());
}

TEST(TakeHistorySheet, ADeleteThatIsDeclinedOrFailsKeepsTheRow) {
  QList<PracticeTake> takes{take(QStringLiteral("take_1"), 1'000'000)};
  TakeDeleteAction decline = [](PracticeTake) -> QCoro::Task<bool> { co_return false; };
  TakeHistoryBody declined(takes, QStringLiteral("0 B"), decline, true);
  await(declined.deleteRow(0));
  EXPECT_EQ(declined.takes().size(), 1);
  TakeDeleteAction fail = [](PracticeTake) -> QCoro::Task<bool> {
    throw StateError(QStringLiteral("disk"));
    // Never reached, but the co_return makes this lambda a coroutine. Without it the exception
    // would escape from the call itself instead of travelling through the task.
    co_return true;
  };
  TakeHistoryBody failing(takes, QStringLiteral("0 B"), fail, true);
  EXPECT_THROW(await(failing.deleteRow(0)), StateError);
  EXPECT_EQ(failing.takes().size(), 1);
  EXPECT_FALSE(failing.busy()) << "not left busy by a failure";
}

// The summary line's storage figure follows a delete (it used to keep the figure of the
// opening); a declined delete measures nothing.
TEST(TakeHistorySheet, TheStorageFigureIsMeasuredAgainAfterADelete) {
  QList<PracticeTake> takes{take(QStringLiteral("take_2"), 2'000'000), take(QStringLiteral("take_1"), 1'000'000)};
  // Captured by reference, so one and the same action declines the first delete and accepts the
  // second.
  bool accept = false;
  TakeDeleteAction remove = [&accept](PracticeTake) -> QCoro::Task<bool> { co_return accept; };
  int measured = 0;
  TakeHistoryBody body(takes, QStringLiteral("3.0 MB"), remove, true);
  body.setStorageRefresh([&measured]() -> QCoro::Task<QString> {
    ++measured;
    co_return QStringLiteral("1.5 MB");
  });
  await(body.deleteRow(0));
  EXPECT_EQ(measured, 0);
  EXPECT_EQ(body.summaryLine(), QStringLiteral("本舞段跟拍约占 3.0 MB · 共 2 条"));
  accept = true;
  await(body.deleteRow(0));
  EXPECT_EQ(measured, 1);
  EXPECT_EQ(body.summaryLine(), QStringLiteral("本舞段跟拍约占 1.5 MB · 共 1 条"));
  // findChild returns the first label it meets, so this holds as long as the summary is found
  // before the labels of the rows.
  auto* summary = body.findChild<QLabel*>();
  ASSERT_NE(summary, nullptr);
  EXPECT_EQ(summary->text(), body.summaryLine()) << "the shown line too";
}

// Escape while a delete runs is refused, so the sheet cannot answer before the delete is done;
// afterwards it closes; and the sheet goes with the screen that opened it.
TEST(TakeHistorySheet, ADismissalWhileDeletingIsRefusedAndTheSheetGoesWithItsScreen) {
  Navigator nav;
  nav.resize(1000, 700);
  auto* page = new QWidget;
  nav.setRoot(page);
  nav.show();
  // Holds the delete half way. While the gate is closed the body stays busy, and the test decides
  // when the delete may go on.
  Gate gate;
  gate.closed = true;
  TakeDeleteAction remove = [&gate](PracticeTake) -> QCoro::Task<bool> {
    co_await gate.wait();
    co_return true;
  };
  // Two levels of optional: the outer one says whether the sheet has answered at all, the inner
  // one which take was picked. A dismissal is an answer without a take.
  std::optional<std::optional<PracticeTake>> answer;
  const QString storage = QStringLiteral("1 MB");
  const QList<PracticeTake> one{take(QStringLiteral("take_1"), 1)};
  // A lambda coroutine reads its captures from the closure object, and this one also writes
  // through a reference, so both the closure and the target have to live until the task ends.
  auto show = [storage, one](QWidget* context, TakeDeleteAction action,
                             std::optional<std::optional<PracticeTake>>& out) -> QCoro::Task<void> {
    QCoro::Task<std::optional<PracticeTake>> sheet = showTakeHistorySheet(context, action, storage, one);
    out = co_await std::move(sheet);
  };
  // The task runs at once up to its first suspension, which is why the sheet's body can be looked
  // up right after the call without an event loop pass.
  QCoro::Task<void> shown = show(page, remove, answer);
  auto* body = nav.findChild<TakeHistoryBody*>();
  ASSERT_NE(body, nullptr);
  // Not awaited here: it would wait for the closed gate, which only this function opens.
  QCoro::Task<void> deleting = body->deleteRow(0);
  ASSERT_TRUE(body->busy());
  ModalRoute* route = nav.topRoute();
  ASSERT_NE(route, nullptr);
  EXPECT_FALSE(route->maybeDismiss()) << "no dismissal while deleting";
  QTest::keyClick(route, Qt::Key_Escape);
  QCoreApplication::processEvents();
  EXPECT_FALSE(answer.has_value());
  // Resumes the waiting delete from within this call; the await after it lets the rest of the
  // row's removal finish and passes on a failure.
  gate.open();
  await(std::move(deleting));
  EXPECT_FALSE(body->busy());
  EXPECT_TRUE(body->takes().isEmpty());
  EXPECT_TRUE(route->maybeDismiss()) << "dismissed once the delete is done";
  ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 3000));
  EXPECT_FALSE(answer->has_value());

  // A second sheet whose screen goes while it is shown closes with no answer.
  auto* screen = new QWidget(page);
  // Clears the outer optional, so the wait below sees the second sheet's answer and not the first
  // one's.
  answer.reset();
  QCoro::Task<void> again = show(screen, remove, answer);
  ASSERT_NE(nav.topRoute(), nullptr);
  // The deleted widget is the context the sheet was opened with, not the parent of its route; the
  // sheet has to watch that widget and close itself.
  delete screen;
  ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 3000));
  EXPECT_FALSE(answer->has_value());
}

}  // namespace
}  // namespace vantelo::test

#include "features/recording/presentation/widgets/follow_review_sheet.h"

namespace vantelo::test {
namespace {

TEST(FollowReviewSheet, AMissingRecordingSaysSoAndOffersNoComparison) {
  FakeVideoPlayerComponentFactory factory;
  FollowReviewBody body(&factory, QStringLiteral("/nowhere/take.mp4"), true);
  QCoreApplication::processEvents();
  EXPECT_EQ(body.errorText(), QStringLiteral("找不到录像文件：/nowhere/take.mp4"));
  ASSERT_NE(body.compareButton(), nullptr);
  EXPECT_FALSE(body.compareButton()->isEnabled());
  // The file is checked before a player is asked for, so a missing recording costs no player and
  // the error names the path.
  EXPECT_TRUE(factory.created.empty()) << "no player for a file that is not there";
}

TEST(FollowReviewSheet, PlaysMutedFromTheStartAndTogglesTheSound) {
  QTemporaryDir dir;
  const QString file = writeFile(dir.filePath("take.mp4"), QByteArray("video"));
  FakeVideoPlayerComponentFactory factory;
  {
    FollowReviewBody body(&factory, file, true);
    // The player appears after some turns of the event loop. The limit of 20 passes turns a player
    // that never comes into a failed assertion instead of a hang.
    for (int i = 0; i < 20 && !body.player(); ++i) QCoreApplication::processEvents();
    ASSERT_NE(body.player(), nullptr);
    // The factory makes fakes of this type, so the cast holds and gives access to the recorded
    // volume.
    auto* player = static_cast<FakeVideoPlayerComponent*>(body.player());
    EXPECT_EQ(player->volume, 0.0);
    EXPECT_TRUE(player->value().isPlaying);
    EXPECT_TRUE(body.compareButton()->isEnabled());
    // The tooltip names what the next click does, not the current state: muted playback offers to
    // turn the sound on.
    EXPECT_EQ(body.soundButton()->toolTip(), QStringLiteral("打开声音"));
    body.soundButton()->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(player->volume, 1.0);
    EXPECT_EQ(body.soundButton()->toolTip(), QStringLiteral("静音"));
  }
  // The block above has ended the body's life; this pass lets a disposal that was left to the
  // event loop run before the log is read.
  QCoreApplication::processEvents();
  ASSERT_EQ(factory.created.size(), 1u);
  EXPECT_EQ(factory.log->calls.filter(QStringLiteral(".dispose")).size(), 1) << "the player goes with the sheet";
  EXPECT_TRUE(factory.created[0].isNull());
}

TEST(FollowReviewSheet, APlayerThatCannotPlayTheFileShowsWhy) {
  QTemporaryDir dir;
  const QString file = writeFile(dir.filePath("take.mp4"), QByteArray("video"));
  FakeVideoPlayerComponentFactory factory;
  // Runs on each new component before the body initialises it, so the failure comes from
  // initialising and not from a missing file.
  factory.configure = [](FakeVideoPlayerComponent& c) { c.initializeError = QStringLiteral("broken file"); };
  FollowReviewBody body(&factory, file, true);
  for (int i = 0; i < 20 && !body.errorText(); ++i) QCoreApplication::processEvents();
  EXPECT_EQ(body.errorText(), QStringLiteral("无法播放录像：Bad state: broken file"));
  EXPECT_FALSE(body.compareButton()->isEnabled());
}

}  // namespace
}  // namespace vantelo::test
