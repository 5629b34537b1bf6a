// End to end with the real `vantelo` program on an X server of its own: a library
// with one generated video, the pack opened from the library with the keyboard, Space through
// the host's key monitor, leaving with Escape, and the progress found in the stored index and on
// the reopened screen. Screenshots of the window are kept as test artifacts.

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "features/media_library/data/repositories/local_pack_repository.h"
#include "support/host_library.h"
#include "support/test_support.h"
#include "support/host_program_session.h"

using namespace vantelo;

namespace {

class HostPractice : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const QString why = test::HostProgramSession::missing(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    // An X server of its own, so that other programs' windows never receive this test's input.
    ASSERT_TRUE(session.startServer()) << "the X server did not start";
    ASSERT_TRUE(home.isValid());
    artifacts = test::binDir() + QStringLiteral("/practice_artifacts");
    QDir().mkpath(artifacts);
    const test::HostLibrary library = test::libraryWithOneVideo(home.path(), QStringLiteral("端到端舞段"), preparePack);
    libraryRoot = library.root;
    packId = library.packId;
  }

  void start() { ASSERT_TRUE(session.startProgram(home.path())) << "no window appeared"; }

  // Synthetic input through the XTEST extension (real key and button events).
  void key(const QString& name) {
    session.x.xdotool({QStringLiteral("key"), name});
    QTest::qWait(150);
  }
  void click(int px, int py) { pointer(px, py, {QStringLiteral("click"), QStringLiteral("1")}); }

  void shot(const QString& name) { session.saveScreenshot(artifacts + '/' + name); }

  // Wheel steps over a point (button 4 zooms in).
  void wheelUp(int px, int py, int steps) {
    pointer(px, py,
            {QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(steps), QStringLiteral("--delay"),
             QStringLiteral("60"), QStringLiteral("4")});
  }
  void doubleClick(int px, int py) {
    pointer(px, py,
            {QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"),
             QStringLiteral("80"), QStringLiteral("1")});
  }
  // Replaces the text of the field under (x, y).
  void typeInto(int px, int py, const QString& text) {
    click(px, py);
    key(QStringLiteral("ctrl+a"));
    session.x.xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), text});
    QTest::qWait(150);
  }

  // The pack as the running program last wrote it.
  std::optional<DancePack> packOnDisk() { return test::packInIndex(libraryRoot, packId); }

  // The pack as a new start of the program would load it.
  std::optional<DancePack> storedPack() {
    LocalPackRepository::Options options;
    options.root = libraryRoot;
    LocalPackRepository repository(options);
    test::await(repository.load());
    return repository.byId(packId);
  }

  QTemporaryDir home;
  QString artifacts;
  QString libraryRoot;
  QString packId;
  std::function<DancePack(const DancePack&)> preparePack;
  test::HostProgramSession session;

 private:
  // Moves the pointer to (x, y) and runs the xdotool `then` there, in one call.
  void pointer(int px, int py, const QStringList& then) {
    session.x.xdotool(QStringList{QStringLiteral("mousemove"), QString::number(px), QString::number(py)} + then);
    QTest::qWait(150);
  }
};

}  // namespace

// Positions in the 1280 × 860 window: the library's first card and the middle of the stage.
namespace {
constexpr int kCardX = 230, kCardY = 260;
constexpr int kStageX = 640, kStageY = 200;
}  // namespace

// A pack practised before: slot A–B 1.0–2.5 s, 70 %, mirrored, at 1.5 s.
class HostPracticeResumed : public HostPractice {
 protected:
  void SetUp() override {
    preparePack = [](const DancePack& pack) {
      PracticeSlot slot;
      slot.id = QStringLiteral("slot_1");
      slot.name = QStringLiteral("整段 1");
      slot.aMs = 1000;
      slot.bMs = 2500;
      slot.speed = 0.7;
      return pack.copyWith({.lastLoopMode = QStringLiteral("ab"),
                            .lastPositionMs = 1500,
                            .lastSlotId = QStringLiteral("slot_1"),
                            .lastSpeed = 0.7,
                            .mirrorDefault = true,
                            .slots = QList<PracticeSlot>{slot}});
    };
    HostPractice::SetUp();
  }
};

TEST_F(HostPractice, OpenFromTheLibraryPlayWithSpaceAndLeaveWithEscape) {
  start();
  shot(QStringLiteral("host_library.png"));
  click(kCardX, kCardY);
  QTest::qWait(2500);
  shot(QStringLiteral("host_practice_opened.png"));
  // Space reaches the screen through the host's key monitor: two seconds of playback.
  key(QStringLiteral("space"));
  QTest::qWait(2000);
  key(QStringLiteral("space"));
  QTest::qWait(500);
  // Escape goes back to the library, writing the progress first.
  key(QStringLiteral("Escape"));
  QTest::qWait(1500);
  shot(QStringLiteral("host_library_after.png"));
  ASSERT_TRUE(session.app->terminate());
  const auto stored = storedPack();
  ASSERT_TRUE(stored);
  EXPECT_GE(stored->lastPositionMs, 1000) << "about two seconds were played";
  EXPECT_LE(stored->lastPositionMs, 4000);
  EXPECT_DOUBLE_EQ(stored->lastSpeed, 1.0);
}

TEST_F(HostPracticeResumed, LoopsAtTheRestoredSpeedFullscreenAndBackAndRestoresAgain) {
  start();
  click(kCardX, kCardY);
  QTest::qWait(2500);
  shot(QStringLiteral("host_practice_resumed.png"));
  key(QStringLiteral("space"));
  QTest::qWait(5000);  // more than two turns of the 1.5 s loop at 0.7×
  shot(QStringLiteral("host_practice_loop.png"));

  // Fullscreen by double click on the stage; Escape leaves fullscreen first, then the screen.
  doubleClick(kStageX, kStageY);
  QTest::qWait(650);
  shot(QStringLiteral("host_practice_fullscreen.png"));
  key(QStringLiteral("Escape"));
  QTest::qWait(600);
  shot(QStringLiteral("host_practice_after_fullscreen.png"));
  key(QStringLiteral("space"));
  QTest::qWait(600);
  key(QStringLiteral("Escape"));
  QTest::qWait(1500);
  ASSERT_TRUE(session.app->terminate());

  const auto stored = storedPack();
  ASSERT_TRUE(stored);
  EXPECT_DOUBLE_EQ(stored->lastSpeed, 0.7);
  EXPECT_EQ(stored->lastLoopMode, QStringLiteral("ab"));
  EXPECT_EQ(stored->lastSlotId, QStringLiteral("slot_1"));
  EXPECT_TRUE(stored->mirrorDefault);
  EXPECT_GE(stored->lastPositionMs, 1000) << "the loop kept the position inside A–B";
  EXPECT_LE(stored->lastPositionMs, 2600);

  // Reopened, the pack continues at the stored place.
  start();
  click(kCardX, kCardY);
  QTest::qWait(2500);
  shot(QStringLiteral("host_practice_reopened.png"));
  key(QStringLiteral("Escape"));
  QTest::qWait(1500);
  ASSERT_TRUE(session.app->terminate());
  const auto again = storedPack();
  ASSERT_TRUE(again);
  EXPECT_DOUBLE_EQ(again->lastSpeed, 0.7);
  EXPECT_NEAR(double(again->lastPositionMs), double(stored->lastPositionMs), 60.0);
  EXPECT_TRUE(again->mirrorDefault);
}

// The whole practice flow with real input: open from the library, 70 % with the speed control's
// minus button, A and B typed into the loop range sheet, at least two returns to A, mirror,
// zoom in with the wheel and reset, fullscreen and back, Space to pause, leave with the back
// arrow and reopen from the library with everything restored.
namespace {
// Positions in the 1280 × 860 window once a loop range is active (the loop scrubber row shows).
// The video has sound, so the waveform row under the timeline moves the bar's controls down.
constexpr int kWaveformRow = 32;
constexpr int kSpeedMinusX = 232, kSpeedMinusY = 603 + kWaveformRow;
constexpr int kMirrorX = 150, kMirrorY = 603 + kWaveformRow;
constexpr int kZoomResetX = 1215, kZoomResetY = 78;
constexpr int kExitFullscreenX = 140, kExitFullscreenY = 830;
constexpr int kBackX = 30, kBackY = 27;
// Before a loop exists the controls sit one row higher.
constexpr int kEditRangeX = 1133, kEditRangeY = 641 + kWaveformRow;
// The loop range sheet's start and end fields and its apply button.
constexpr int kSheetStartX = 640, kSheetStartY = 382;
constexpr int kSheetEndX = 640, kSheetEndY = 522;
constexpr int kSheetApplyX = 823, kSheetApplyY = 662;
}  // namespace

TEST_F(HostPractice, SeventyPercentLoopMirrorZoomFullscreenSpaceLeaveAndReopenRestored) {
  start();
  click(kCardX, kCardY);
  QTest::qWait(2500);
  shot(QStringLiteral("host_flow_opened.png"));

  // A 1.000 s, B 2.500 s through the loop range sheet.
  click(kEditRangeX, kEditRangeY);
  QTest::qWait(600);
  shot(QStringLiteral("host_flow_sheet.png"));
  typeInto(kSheetStartX, kSheetStartY, QStringLiteral("1"));
  typeInto(kSheetEndX, kSheetEndY, QStringLiteral("2.5"));
  click(kSheetApplyX, kSheetApplyY);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        auto p = packOnDisk();
        return p && p->lastLoopMode == QStringLiteral("ab");
      },
      5000))
      << "the loop range sheet applied A and B";
  QTest::qWait(300);

  // 100 % → 70 %: six presses of the minus button (each change is stored at once).
  for (int i = 0; i < 6; ++i) {
    click(kSpeedMinusX, kSpeedMinusY);
    QTest::qWait(250);
  }
  shot(QStringLiteral("host_flow_speed.png"));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        auto p = packOnDisk();
        return p && std::abs(p->lastSpeed - 0.7) < 1e-6;
      },
      5000))
      << "speed " << (packOnDisk() ? packOnDisk()->lastSpeed : -1);

  // Space plays (through the host's key monitor). The position is written about once a second;
  // over eight seconds (more than two turns of the 1.5 s loop at 0.7× after the first second)
  // it stays inside A–B once there and falls back at least twice.
  key(QStringLiteral("space"));
  std::vector<qint64> positions;
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 8000) {
    if (auto p = packOnDisk(); p && (positions.empty() || positions.back() != p->lastPositionMs))
      positions.push_back(p->lastPositionMs);
    QTest::qWait(200);
  }
  shot(QStringLiteral("host_flow_loop.png"));
  // Playback starts at 0 and runs into the range; from A on it never leaves it again.
  QStringList seen;
  for (qint64 p : positions) seen << QString::number(p);
  const auto entered = std::find_if(positions.begin(), positions.end(), [](qint64 p) { return p >= 1000; });
  ASSERT_NE(entered, positions.end()) << seen.join(' ').toStdString();
  int returns = 0;
  for (auto it = entered; it != positions.end(); ++it) {
    EXPECT_GE(*it, 1000) << seen.join(' ').toStdString();
    EXPECT_LE(*it, 2700) << seen.join(' ').toStdString();
    if (it != entered && *it < *(it - 1)) ++returns;
  }
  EXPECT_GE(returns, 2) << "positions written: " << seen.join(' ').toStdString();

  // Mirror.
  click(kMirrorX, kMirrorY);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        auto p = packOnDisk();
        return p && p->mirrorDefault;
      },
      4000));

  // Zoom in on the stage with the wheel; the focus is stored. "重置缩放" removes it again.
  wheelUp(kStageX, kStageY, 4);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        auto p = packOnDisk();
        return p && p->videoFocus.contains(QStringLiteral("primary"));
      },
      4000))
      << "the zoom focus was saved";
  EXPECT_GT(packOnDisk()->videoFocus.value(QStringLiteral("primary"))->scale(), 1.5);
  shot(QStringLiteral("host_flow_zoomed.png"));
  click(kZoomResetX, kZoomResetY);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        auto p = packOnDisk();
        return p && !p->videoFocus.contains(QStringLiteral("primary"));
      },
      4000))
      << "the reset removed the saved focus";

  // Fullscreen by double click on the stage, back with the chrome's "退出全屏".
  doubleClick(kStageX, kStageY);
  QTest::qWait(800);
  shot(QStringLiteral("host_flow_fullscreen.png"));
  click(kExitFullscreenX, kExitFullscreenY);
  QTest::qWait(800);
  shot(QStringLiteral("host_flow_normal.png"));

  // Space pauses: the stored position stands still.
  key(QStringLiteral("space"));
  QTest::qWait(1500);
  const qint64 pausedAt = packOnDisk()->lastPositionMs;
  QTest::qWait(1500);
  EXPECT_EQ(packOnDisk()->lastPositionMs, pausedAt) << "paused";

  // Leave with the back arrow (the forced write), then reopen from the library.
  click(kBackX, kBackY);
  QTest::qWait(1500);
  shot(QStringLiteral("host_flow_library.png"));
  const auto left = packOnDisk();
  ASSERT_TRUE(left);
  EXPECT_DOUBLE_EQ(left->lastSpeed, 0.7);
  EXPECT_EQ(left->lastLoopMode, QStringLiteral("ab"));
  EXPECT_TRUE(left->mirrorDefault);
  EXPECT_GE(left->lastPositionMs, 950);
  EXPECT_LE(left->lastPositionMs, 2700);

  click(kCardX, kCardY);
  QTest::qWait(2500);
  shot(QStringLiteral("host_flow_reopened.png"));
  // Leaving again writes what the reopened screen holds: the same place, speed, loop and mirror.
  click(kBackX, kBackY);
  QTest::qWait(1500);
  const auto again = packOnDisk();
  ASSERT_TRUE(again);
  EXPECT_DOUBLE_EQ(again->lastSpeed, 0.7);
  EXPECT_EQ(again->lastLoopMode, QStringLiteral("ab"));
  EXPECT_TRUE(again->mirrorDefault);
  EXPECT_NEAR(double(again->lastPositionMs), double(left->lastPositionMs), 60.0);
}
