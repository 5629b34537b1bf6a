// Follow mode reached from the practice screen's mode tabs: the tab is there only with a take
// store, a machine without a camera tells the dancer and goes back to solo, and a section
// recorded from A ends by itself at B with its take stored.

#include <QFile>
#include <QPushButton>

#include "core/async/run_detached.h"
#include "core/logging.h"
#include "features/practice/presentation/controller/practice_follow.h"
#include "features/practice/presentation/controller/practice_state.h"
#include "features/practice/presentation/widgets/practice_follow_controls.h"
#include "features/recording/presentation/widgets/camera_error_text.h"
#include "features/practice/presentation/controller/practice_compare.h"
#include "file_camera.h"
#include "practice_screen_fixture.h"
#include "recording_fakes.h"
#include "support/test_support.h"
#include "ui/widgets/navigator.h"

using namespace vantelo;
using namespace vantelo::test;

namespace {

class FollowModeTest : public PracticeScreenTest {
 protected:
  void SetUp() override {
    PracticeScreenTest::SetUp();
    withScreen = true;
    takes = std::make_shared<FakeTakeRepository>(dir.filePath(QStringLiteral("follow_recordings")));
    configureServices = [this](PracticeServices& s) {
      if (withTakes) s.takes = takes;
    };
    setCameraComponentFactory(&cameras);
  }
  void TearDown() override {
    PracticeScreenTest::TearDown();
    setCameraComponentFactory(nullptr);
  }

  QPushButton* tab(const char* key) const {
    return navigator.findChild<QPushButton*>(QStringLiteral("practice_mode_") + QString::fromUtf8(key));
  }
  // The shown controls: the ones of an earlier build wait for their deletion, hidden.
  PracticeFollowControls* controls() const {
    for (PracticeFollowControls* row : navigator.findChildren<PracticeFollowControls*>())
      if (row->isVisible()) return row;
    return nullptr;
  }

  void startSection();
  void recordSection();

  std::shared_ptr<FakeTakeRepository> takes;
  bool withTakes = true;
  FileCameraFactory cameras;
};

TEST_F(FollowModeTest, TheFollowTabIsShownOnlyWithATakeStore) {
  open();
  ASSERT_NE(tab("follow"), nullptr);
  EXPECT_EQ(tab("follow")->text(), QStringLiteral("跟拍"));
  EXPECT_TRUE(c->state().compare.modes.contains(PracticeMode::follow));
  EXPECT_TRUE(c->state().follow.available);
  auto* history = navigator.findChild<QPushButton*>(QStringLiteral("practice_take_history"));
  ASSERT_NE(history, nullptr) << "the app bar offers the take history";
  EXPECT_EQ(history->text(), QStringLiteral("录像历史"));
}

TEST_F(FollowModeTest, WithoutATakeStoreThereIsNoFollowTab) {
  withTakes = false;
  open();
  EXPECT_NE(tab("compare"), nullptr);
  EXPECT_EQ(tab("follow"), nullptr);
  EXPECT_EQ(navigator.findChild<QPushButton*>(QStringLiteral("practice_take_history")), nullptr);
  EXPECT_FALSE(c->state().compare.modes.contains(PracticeMode::follow));
  EXPECT_EQ(c->followPart(), nullptr);
}

TEST_F(FollowModeTest, NoCameraShowsTheNoticeAndReturnsToSolo) {
  cameras.openError = PlatformException(QString::fromUtf8(kCameraNoDevice), QStringLiteral("no capture device"));
  open();
  tab("follow")->click();
  waitFor([&] { return cameras.made == 1; });
  waitFor([&] { return c->mode() == PracticeMode::solo; });
  EXPECT_EQ(cameras.made, 1) << "one camera for one entry into follow mode";
  ASSERT_TRUE(navigator.snackBar());
  EXPECT_EQ(navigator.snackBar()->text(), QString::fromUtf8(kNoCameraMessage));
  settle();
  EXPECT_EQ(c->mode(), PracticeMode::solo);
  EXPECT_EQ(controls(), nullptr) << "the follow controls go with follow mode";
}

// Starts recording the 2-6 s section (after its countdown).
void FollowModeTest::startSection() {
  c->viewModel().markStart(2'000);
  c->viewModel().markEnd(6'000);
  c->viewModel().setLoop(PracticeLoopMode::ab, true);
  tab("follow")->click();
  waitFor([&] { return c->mode() == PracticeMode::follow && controls(); });
  waitFor([&] { return cameras.made == 1; });
  settle();
  controls()->recordButton()->click();
  waitFor([&] { return c->state().follow.status == RecordingStatus::countdown; });
  for (int i = 0; i < 4 && c->state().follow.status != RecordingStatus::recording; ++i) advance(1'000);
  waitFor([&] { return c->state().follow.status == RecordingStatus::recording; });
}

// Records the 2-6 s section until the reference reaches B (the take's save then runs).
void FollowModeTest::recordSection() {
  startSection();
  primary->positionValue = std::chrono::milliseconds(6'000);
  Q_EMIT primary->changed();
}

TEST_F(FollowModeTest, ATakeWhoseSaveFailedKeepsTheModeAndTheScreenUntilItIsSaved) {
  open();
  takes->failing = true;
  recordSection();
  waitFor([&] { return c->state().follow.status == RecordingStatus::saveFailed; });
  bool left = false;
  QObject::connect(c, &PracticeController::leftPractice, [&] { left = true; });
  tab("solo")->click();
  settle();
  EXPECT_EQ(c->mode(), PracticeMode::follow) << "no mode change while the take waits for its save";
  EXPECT_EQ(c->state().notice, QStringLiteral("请先重试保存录像"));
  c->handleBackRequest();
  settle();
  EXPECT_FALSE(left);
  EXPECT_EQ(c->state().notice, QStringLiteral("请先重试保存录像，再离开练习"));
  // The retry stores it; then the dancer may go.
  takes->failing = false;
  ASSERT_EQ(controls()->recordButton()->text(), QStringLiteral("重试保存"));
  controls()->recordButton()->click();
  waitFor([&] { return takes->stored.size() == 1 && c->state().follow.status == RecordingStatus::idle; });
  tab("solo")->click();
  waitFor([&] { return c->mode() == PracticeMode::solo; });
}

// The camera fails during a recording whose save then fails: the snack bar carries "重试保存"
// and stays (it used to be a dialog over the stage); its action stores the take.
TEST_F(FollowModeTest, ACameraFailureWithAFailedSaveOffersTheRetryInASnackBarThatStays) {
  open();
  takes->failing = true;
  startSection();
  const QString message = QStringLiteral("摄像头已断开");
  test::await(c->followPart()->onFollowCameraFatal(message));
  settle();
  EXPECT_EQ(c->state().follow.status, RecordingStatus::saveFailed);
  EXPECT_EQ(navigator.findChild<QWidget*>(QStringLiteral("follow_action_dialog")), nullptr) << "no dialog";
  SnackBar* bar = navigator.snackBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->text(), message);
  EXPECT_EQ(bar->actionText(), QStringLiteral("重试保存"));
  EXPECT_TRUE(bar->persistent()) << "it stays until dismissed";
  advance(10'000);
  EXPECT_EQ(bar->actionText(), QStringLiteral("重试保存"));
  takes->failing = false;
  auto* action = bar->findChild<QPushButton*>(QStringLiteral("snackBarAction"));
  ASSERT_NE(action, nullptr);
  action->click();
  waitFor([&] { return takes->stored.size() == 1 && c->state().follow.status == RecordingStatus::idle; });
  EXPECT_TRUE(bar->text().isEmpty());
}

// A back request while the take history is shown (or opening) leaves nothing half done: the
// screen stays until the history has answered, then the dancer may go.
TEST_F(FollowModeTest, LeavingWaitsForTheTakeHistory) {
  open();
  Gate gate;
  gate.closed = true;
  PracticeFollow::Sheets sheets;
  sheets.history = [&gate](QWidget*, TakeDeleteAction, qint64, std::function<QCoro::Task<qint64>()>,
                           QList<PracticeTake>) -> QCoro::Task<std::optional<PracticeTake>> {
    co_await gate.wait();
    co_return std::nullopt;
  };
  c->followPart()->setSheets(sheets);
  bool left = false;
  QObject::connect(c, &PracticeController::leftPractice, [&] { left = true; });
  runDetached(c->followPart()->showTakeHistory(), lcPractice, "test");
  waitFor([&] { return gate.waiting() == 1; });
  EXPECT_TRUE(c->followPart()->historyBusy());
  c->handleBackRequest();
  settle();
  EXPECT_FALSE(left) << "the screen stays while its history is shown";
  gate.open();
  settle();
  EXPECT_FALSE(c->followPart()->historyBusy());
  c->handleBackRequest();
  waitFor([&] { return left; });
}

TEST_F(FollowModeTest, ASectionRecordedFromAEndsAtBAndItsTakeIsStored) {
  open();
  c->viewModel().markStart(2'000);
  c->viewModel().markEnd(6'000);
  c->viewModel().setLoop(PracticeLoopMode::ab, true);
  ASSERT_TRUE(c->activeLoopRange());
  tab("follow")->click();
  waitFor([&] { return c->mode() == PracticeMode::follow && controls(); });
  // The camera comes up and hands over its handle.
  waitFor([&] { return cameras.made == 1; });
  settle();
  ASSERT_EQ(controls()->recordButton()->text(), QStringLiteral("开始录制"));
  controls()->recordButton()->click();
  waitFor([&] { return c->state().follow.status == RecordingStatus::countdown; });
  EXPECT_FALSE(c->activeLoopRange()) << "the loop is suspended while recording";
  // Three seconds count down on the workspace's clock, then camera and reference start together.
  for (int i = 0; i < 4 && c->state().follow.status != RecordingStatus::recording; ++i) advance(1'000);
  waitFor([&] { return c->state().follow.status == RecordingStatus::recording; });
  EXPECT_EQ(controls()->recordButton()->text(), QStringLiteral("停止录制"));
  EXPECT_EQ(primary->positionValue, std::chrono::milliseconds(2'000)) << "the reference starts at A";
  // The reference reaches B: the recording ends by itself and the take is stored.
  primary->positionValue = std::chrono::milliseconds(6'000);
  Q_EMIT primary->changed();
  waitFor([&] { return takes->stored.size() == 1; });
  waitFor([&] { return c->state().follow.status == RecordingStatus::idle && c->state().follow.takeCount == 1; });
  const PracticeTake take = takes->stored.first();
  EXPECT_EQ(take.packId(), pack.id);
  EXPECT_EQ(take.referenceStartMs(), 2'000);
  EXPECT_EQ(take.referenceEndMs(), 6'000);
  EXPECT_TRUE(QFileInfo(take.videoPath()).isFile());
  EXPECT_EQ(c->session().loopMode, PracticeLoopMode::ab) << "the loop comes back after the take";
  waitFor([&] { return controls() != nullptr; });
  EXPECT_EQ(controls()->historyButton()->text(), QStringLiteral("录像历史（1）"));
}

TEST_F(FollowModeTest, ATakeOpenedForComparisonLeavesFollowModeAndShowsOnTheRight) {
  open();
  recordSection();
  waitFor([&] { return takes->stored.size() == 1 && c->state().follow.status == RecordingStatus::idle; });
  const PracticeTake take = takes->stored.first();
  test::await(c->compareTake(take.id()));
  waitFor([&] { return c->comparePart()->compareTake().has_value(); });
  EXPECT_EQ(c->mode(), PracticeMode::compare) << "out of follow mode, into the comparison";
  EXPECT_EQ(c->comparePart()->compareTake()->id(), take.id());
}


}  // namespace
