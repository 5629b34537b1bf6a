// End to end with the real `vantelo` program on an X server of its own: a generated second video
// added through the real file dialog from the empty compare stage, "并排" played for 20 s at
// 1.0× and at 0.5× inside an A–B loop, the offset nudged, the heard side switched, back to
// "单练", and after leaving and reopening the second track, the offset and the listen choice
// restored. What the program did is read back from the pack index it writes; screenshots of the
// empty compare stage and of the compare stage with both pictures are kept as test artifacts.
//
// Control positions are window coordinates of the 1280 × 860 window (no window manager).

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

#include "support/host_library.h"
#include "support/host_program_session.h"
#include "support/test_support.h"

using namespace vantelo;

namespace {

// The library's first card.
constexpr QPoint kCard{230, 260};
// The mode tabs at the right end of the app bar (单练, 并排, then 跟拍).
constexpr QPoint kTabSolo{1074, 27};
constexpr QPoint kTabCompare{1152, 27};
// The empty compare stage's "选择对照视频" (under the text, above "从录像历史选择").
constexpr QPoint kChooseVideo{952, 266};
// The compare offset bar at the top of the control area.
constexpr QPoint kListenRight{148, 593};
constexpr QPoint kOffsetSlider{620, 636};
// The speed control's minus button in the practice bar, under the timeline's waveform row.
constexpr int kWaveformRow = 32;
constexpr QPoint kSpeedMinus{232, 754 + kWaveformRow};
constexpr QPoint kPointerAside{700, 6};

bool makeSecondVideo(const QString& path) {
  // Another picture and tone than the reference, 12 s, a key frame each second.
  QProcess ffmpeg;
  ffmpeg.start(QStringLiteral("ffmpeg"), {"-y",
                                          "-loglevel",
                                          "error",
                                          "-f",
                                          "lavfi",
                                          "-i",
                                          "testsrc2=size=640x360:rate=30",
                                          "-f",
                                          "lavfi",
                                          "-i",
                                          "sine=frequency=660:sample_rate=44100",
                                          "-vf",
                                          "hue=h=120",
                                          "-t",
                                          "12",
                                          "-c:v",
                                          "libx264",
                                          "-preset",
                                          "ultrafast",
                                          "-g",
                                          "30",
                                          "-pix_fmt",
                                          "yuv420p",
                                          "-c:a",
                                          "aac",
                                          "-shortest",
                                          path});
  return ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0 && QFile::exists(path);
}

class CompareHostE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const QString why = test::HostProgramSession::missing(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    ASSERT_TRUE(session.startServer()) << "no X server could be started";
    ASSERT_TRUE(home.isValid());
    artifacts = test::binDir() + QStringLiteral("/practice_compare_artifacts");
    QDir().mkpath(artifacts);
    // A loop of 2–6 s held by a slot, so that the session opens with it.
    const auto withLoop = [](const DancePack& imported) {
      PracticeSlot slot;
      slot.id = QStringLiteral("slot_loop");
      slot.name = QStringLiteral("循环段");
      slot.aMs = 2000;
      slot.bMs = 6000;
      return imported.copyWith({.lastLoopMode = QStringLiteral("ab"),
                                .lastSlotId = slot.id,
                                .muted = false,
                                .slots = QList<PracticeSlot>{slot}});
    };
    const test::HostLibrary library = test::libraryWithOneVideo(home.path(), QStringLiteral("并排舞段"), withLoop);
    libraryRoot = library.root;
    packId = library.packId;
    secondVideo = home.filePath(QStringLiteral("second_view.mp4"));
    ASSERT_TRUE(makeSecondVideo(secondVideo)) << "ffmpeg could not make the second video";
  }

  void start() { ASSERT_TRUE(session.startProgram(home.path())) << "no window appeared"; }
  void click(QPoint at, int settleMs = 400) {
    session.x.xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                       QStringLiteral("click"), QStringLiteral("1")});
    pointerAside();
    QTest::qWait(settleMs);
  }
  void key(const QString& name) {
    session.x.xdotool({QStringLiteral("key"), name});
    QTest::qWait(200);
  }
  void pointerAside() {
    session.x.xdotool(
        {QStringLiteral("mousemove"), QString::number(kPointerAside.x()), QString::number(kPointerAside.y())});
  }
  void shot(const QString& name) { session.saveScreenshot(artifacts + '/' + name); }
  QImage grab() {
    const QString path = home.filePath(QStringLiteral("probe.png"));
    session.saveScreenshot(path);
    return QImage(path);
  }

  std::optional<DancePack> storedPack() { return test::packInIndex(libraryRoot, packId); }
  std::optional<DancePack> waitStored(const std::function<bool(const DancePack&)>& check, int timeoutMs = 10000) {
    std::optional<DancePack> last;
    static_cast<void>(QTest::qWaitFor(
        [&] {
          last = storedPack();
          return last && check(*last);
        },
        timeoutMs));
    return last;
  }

  // Answers the file dialog `tap` opens with `path`.
  bool chooseInDialog(QPoint tap, const QString& path) {
    const QStringList before = session.app->windows();
    session.x.xdotool({QStringLiteral("mousemove"), QString::number(tap.x()), QString::number(tap.y()),
                       QStringLiteral("click"), QStringLiteral("1")});
    const auto dialog = session.app->waitForDialog(before);
    if (!dialog) return false;
    session.x.key(QStringLiteral("ctrl+a"));
    session.x.typeText(path);
    session.x.key(QStringLiteral("Return"));
    const auto open = [&] { return session.app->windows().contains(*dialog); };
    if (!e2e::poll([&] { return !open(); }, 3000)) session.x.key(QStringLiteral("Return"));
    const bool closed = e2e::poll([&] { return !open(); }, 10000);
    session.x.focusWindow(session.app->windowId());
    return closed;
  }

  // How much of the stage's right half is picture (bright, coloured pixels), 0..1.
  static double pictureShare(const QImage& image, QRect area) {
    int lit = 0, all = 0;
    for (int y = area.top(); y < area.bottom(); y += 4) {
      for (int x = area.left(); x < area.right(); x += 4) {
        const QColor c = image.pixelColor(x, y);
        ++all;
        if (c.value() > 90 && c.saturation() > 60) ++lit;
      }
    }
    return all ? double(lit) / all : 0.0;
  }

  QTemporaryDir home;
  QString artifacts;
  QString libraryRoot;
  QString packId;
  QString secondVideo;
  test::HostProgramSession session;
};

TEST_F(CompareHostE2e, SecondVideoSideBySideInStepAndRestoredAfterReopening) {
  start();
  click(kCard, 2500);
  shot(QStringLiteral("compare_01_solo.png"));
  // "并排" without a second video: the right half is the placeholder.
  click(kTabCompare, 1200);
  shot(QStringLiteral("compare_empty_placeholder.png"));
  const QRect rightHalf(660, 100, 580, 340);
  EXPECT_LT(pictureShare(grab(), rightHalf), 0.05) << "the placeholder shows no picture";

  // The placeholder's button opens the file dialog; the chosen video is copied in and checked.
  ASSERT_TRUE(chooseInDialog(kChooseVideo, secondVideo)) << "the open dialog did not take the path";
  const std::optional<DancePack> added = waitStored(
      [](const DancePack& p) { return p.compareVideoPath && !p.compareVideoPath->isEmpty(); });
  ASSERT_TRUE(added && added->compareVideoPath) << "the second video was not stored";
  EXPECT_TRUE(added->compareVideoPath->startsWith(libraryRoot)) << "a copy inside the library";
  EXPECT_TRUE(QFile::exists(*added->compareVideoPath));
  QTest::qWait(1500);
  shot(QStringLiteral("compare_stage.png"));
  EXPECT_GT(pictureShare(grab(), rightHalf), 0.2) << "the second video's picture on the right";

  // 20 s at 1.0× inside the 2–6 s loop.
  key(QStringLiteral("space"));
  QTest::qWait(20000);
  shot(QStringLiteral("compare_playing_1x.png"));
  std::optional<DancePack> during = waitStored([](const DancePack& p) { return p.lastPositionMs >= 2000; });
  ASSERT_TRUE(during);
  EXPECT_GE(during->lastPositionMs, 1900);
  EXPECT_LE(during->lastPositionMs, 6300) << "the loop kept playback inside A–B";
  EXPECT_GT(pictureShare(grab(), rightHalf), 0.2);

  // Steps of 5 points down to 50 % (a step pressed while the previous one is still being applied
  // is refused by the control, so the stored speed decides when to stop), then 20 s more.
  const auto atHalf = [](const DancePack& p) { return std::abs(p.lastSpeed - 0.5) < 1e-6; };
  for (int i = 0; i < 16; ++i) {
    const std::optional<DancePack> now = storedPack();
    if (now && now->lastSpeed < 0.5 + 1e-6) break;
    click(kSpeedMinus, 700);
    static_cast<void>(waitStored([&](const DancePack& p) { return !now || p.lastSpeed < now->lastSpeed; }, 2500));
  }
  const std::optional<DancePack> slow = waitStored(atHalf);
  ASSERT_TRUE(slow && std::abs(slow->lastSpeed - 0.5) < 1e-6) << "speed " << (slow ? slow->lastSpeed : -1);
  QTest::qWait(20000);
  shot(QStringLiteral("compare_playing_half.png"));
  during = storedPack();
  ASSERT_TRUE(during);
  EXPECT_GE(during->lastPositionMs, 1900);
  EXPECT_LE(during->lastPositionMs, 6300);

  // Nudge the offset: three key steps to the right on the slider (+0.3 s).
  click(kOffsetSlider, 300);
  key(QStringLiteral("Right"));
  key(QStringLiteral("Right"));
  key(QStringLiteral("Right"));
  QTest::qWait(1500);
  const std::optional<DancePack> nudged = waitStored(
      [](const DancePack& p) { return std::abs(p.compareOffsetSec) > 0.05; });
  ASSERT_TRUE(nudged);
  EXPECT_GT(nudged->compareOffsetSec, 0.05) << "offset " << nudged->compareOffsetSec;
  const double offset = nudged->compareOffsetSec;

  // Hear the right side.
  click(kListenRight, 800);
  const std::optional<DancePack> heard = waitStored(
      [](const DancePack& p) { return p.compareListen == QLatin1String("right"); });
  ASSERT_TRUE(heard);
  EXPECT_EQ(heard->compareListen, QStringLiteral("right"));
  shot(QStringLiteral("compare_listen_right.png"));

  // Back to solo: one picture again, playback goes on.
  click(kTabSolo, 1200);
  shot(QStringLiteral("compare_back_to_solo.png"));
  key(QStringLiteral("space"));
  QTest::qWait(500);

  // Leave and open again: the second track, the offset and the listen choice are still there.
  key(QStringLiteral("Escape"));
  QTest::qWait(1500);
  const std::optional<DancePack> left = storedPack();
  ASSERT_TRUE(left);
  EXPECT_EQ(left->compareVideoPath, added->compareVideoPath);
  EXPECT_NEAR(left->compareOffsetSec, offset, 1e-9);
  EXPECT_EQ(left->compareListen, QStringLiteral("right"));
  click(kCard, 2500);
  click(kTabCompare, 2000);
  shot(QStringLiteral("compare_reopened.png"));
  EXPECT_GT(pictureShare(grab(), rightHalf), 0.2) << "the stored second video on the right again";
  ASSERT_TRUE(session.app->terminate());
}

}  // namespace
