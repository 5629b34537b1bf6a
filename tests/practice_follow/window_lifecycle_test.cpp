// The practice window on a desktop: losing the keyboard focus (the application turns inactive)
// is not the background, so playback and a running take go on; hiding or minimising the window
// is, so the players pause and the running take is finished and stored first.

#include <QFile>
#include <QPushButton>

#include "features/practice/presentation/controller/practice_follow.h"
#include "features/practice/presentation/controller/practice_state.h"
#include "features/practice/presentation/screens/practice_window_lifecycle.h"
#include "features/practice/presentation/widgets/practice_follow_controls.h"
#include "file_camera.h"
#include "practice_screen_fixture.h"
#include "recording_fakes.h"
#include "support/test_support.h"
#include "ui/widgets/navigator.h"

using namespace vantelo;
using namespace vantelo::test;

namespace {

// The ways a window can lose the front, used as the test's parameter: the first must change
// nothing, the other two share one expected outcome.
enum class Away { focusLost, minimised, hidden };

class WindowLifecycleTest : public PracticeScreenTest, public ::testing::WithParamInterface<Away> {
 protected:
  // The take store and the camera factory are put in place here, ahead of the test's own open()
  // call, because the follow tab exists only when the services carry a take store.
  void SetUp() override {
    PracticeScreenTest::SetUp();
    withScreen = true;
    takes = std::make_shared<FakeTakeRepository>(dir.filePath(QStringLiteral("follow_recordings")));
    configureServices = [this](PracticeServices& s) { s.takes = takes; };
    setCameraComponentFactory(&cameras);
  }
  // The base is torn down while the factory pointer is still set; the pointer is then cleared
  // because it refers to a member that dies with this fixture.
  void TearDown() override {
    PracticeScreenTest::TearDown();
    setCameraComponentFactory(nullptr);
  }
  // Null when no visible row exists, so waits can use it as a condition. isVisible() also depends
  // on the parents: with the window hidden this returns null even in follow mode.
  PracticeFollowControls* controls() const {
    for (PracticeFollowControls* row : navigator.findChildren<PracticeFollowControls*>())
      if (row->isVisible()) return row;
    return nullptr;
  }
  // The focus case emits the application's signal and leaves the window untouched, while the other
  // two change the window itself and emit nothing by hand.
  void goAway(Away how) {
    switch (how) {
      case Away::focusLost:
        // What the desktop platform reports when another window takes the keyboard focus.
        Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive);
        break;
      case Away::minimised:
        navigator.showMinimized();
        break;
      case Away::hidden:
        navigator.hide();
        break;
    }
  }

  std::shared_ptr<FakeTakeRepository> takes;
  FileCameraFactory cameras;
};

TEST_P(WindowLifecycleTest, OnlyAHiddenOrMinimisedWindowPausesAndFinishesTheTake) {
  open();
  c->viewModel().markStart(2'000);
  c->viewModel().markEnd(6'000);
  c->viewModel().setLoop(PracticeLoopMode::ab, true);
  navigator.findChild<QPushButton*>(QStringLiteral("practice_mode_follow"))->click();
  waitFor([&] { return c->mode() == PracticeMode::follow && controls() && cameras.made == 1; });
  settle();
  controls()->recordButton()->click();
  waitFor([&] { return c->state().follow.status == RecordingStatus::countdown; });
  // Three steps of one second cover the countdown and the fourth is spare. The status check ends
  // the loop early, so no further second is advanced once recording has begun; the wait below
  // covers a start that needs the event loop to finish.
  for (int i = 0; i < 4 && c->state().follow.status != RecordingStatus::recording; ++i) advance(1'000);
  waitFor([&] { return c->state().follow.status == RecordingStatus::recording; });
  ASSERT_TRUE(primary->playing);
  // Taken while playing, as the baseline for both branches: an equal token later shows that
  // playback was left alone, a larger one that going away interrupted it.
  const int playToken = c->playToken();

  goAway(GetParam());
  settle();
  if (GetParam() == Away::focusLost) {
    EXPECT_TRUE(primary->playing) << "a window without the focus keeps playing";
    EXPECT_EQ(c->state().follow.status, RecordingStatus::recording) << "and keeps recording";
    EXPECT_EQ(c->playToken(), playToken);
    EXPECT_TRUE(takes->stored.isEmpty());
    EXPECT_FALSE(c->inBackground());
  } else {
    // The take is finished and stored first, without the review over a hidden window.
    waitFor([&] { return takes->stored.size() == 1 && c->state().follow.status == RecordingStatus::idle; });
    EXPECT_FALSE(primary->playing);
    EXPECT_GT(c->playToken(), playToken);
    EXPECT_TRUE(c->inBackground());
    EXPECT_EQ(navigator.findChild<QWidget*>(QStringLiteral("followReviewBody")), nullptr);
  }
  // Runs for the focus case too, where the window was never away, so the last check holds for all
  // three parameters.
  navigator.showNormal();
  settle();
  EXPECT_FALSE(c->inBackground()) << "back in front";
}

INSTANTIATE_TEST_SUITE_P(Away, WindowLifecycleTest, ::testing::Values(Away::focusLost, Away::minimised, Away::hidden),
                         [](const auto& info) {
                           // Test names within a suite must differ: a further Away value needs its
                           // own case, or the default would name it Hidden a second time.
                           switch (info.param) {
                             case Away::focusLost:
                               return std::string("FocusLost");
                             case Away::minimised:
                               return std::string("Minimised");
                             default:
                               return std::string("Hidden");
                           }
                         });

// The watcher alone: each change is told once; focus changes are not changes.
TEST(PracticeWindowLifecycle, ReportsTheWindowGoingAwayAndComingBackOnce) {
  QWidget window;
  // The watcher is given this child, yet the test shows, minimises and hides the parent, so the
  // reports must follow the top-level window.
  auto* screen = new QWidget(&window);
  QList<Qt::ApplicationState> reports;
  auto* watcher = new PracticeWindowLifecycle(screen, [&](Qt::ApplicationState s) { reports << s; });
  window.show();
  watcher->attach();
  EXPECT_TRUE(reports.isEmpty()) << "a shown window is in front from the start";
  Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive);
  EXPECT_TRUE(reports.isEmpty());
  window.showMinimized();
  // Already minimised, so the list must still hold a single entry.
  window.showMinimized();
  EXPECT_EQ(reports, QList<Qt::ApplicationState>({Qt::ApplicationHidden}));
  EXPECT_TRUE(watcher->background());
  window.showNormal();
  EXPECT_EQ(reports, QList<Qt::ApplicationState>({Qt::ApplicationHidden, Qt::ApplicationActive}));
  // Hiding counts as going away just as minimising does: the list grows from Hidden, Active to
  // Hidden, Active, Hidden.
  window.hide();
  EXPECT_EQ(reports.size(), 3);
  EXPECT_EQ(reports.last(), Qt::ApplicationHidden);
}

}  // namespace
