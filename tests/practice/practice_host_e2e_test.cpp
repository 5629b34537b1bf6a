// End to end with the real `vantelo` program on the X server of the test services: a library
// with one generated video, the pack opened from the library with the keyboard, Space through
// the host's key monitor, leaving with Escape, and the progress found in the stored index and on
// the reopened screen. Screenshots of the window are kept as test artifacts.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

#include "features/media_library/data/repositories/local_pack_repository.h"
#include "support/test_support.h"

using namespace vantelo;

namespace {

// Each run has an X server of its own, so that other programs' windows on the shared test
// display never receive this test's clicks and keys.
QString& display() {
  static QString name;
  return name;
}

// Runs a short helper program; answers its standard output.
QString run(const QString& program, const QStringList& args, int timeoutMs = 20000) {
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("DISPLAY"), display());
  process.setProcessEnvironment(env);
  process.start(program, args);
  if (!process.waitForFinished(timeoutMs)) {
    process.kill();
    process.waitForFinished();
    return {};
  }
  return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

class HostPractice : public ::testing::Test {
 protected:
  void SetUp() override {
    if (run(QStringLiteral("which"), {QStringLiteral("xdotool")}).isEmpty()) GTEST_SKIP() << "needs xdotool";
    if (run(QStringLiteral("which"), {QStringLiteral("Xvfb")}).isEmpty()) GTEST_SKIP() << "needs Xvfb";
    const int number = 150 + int(QCoreApplication::applicationPid() % 400);
    display() = QStringLiteral(":%1").arg(number);
    xserver.start(QStringLiteral("Xvfb"), {display(), QStringLiteral("-screen"), QStringLiteral("0"),
                                           QStringLiteral("1280x860x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    ASSERT_TRUE(xserver.waitForStarted(5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)); }, 10000))
        << "the X server did not start";
    host = test::binDir() + QStringLiteral("/host/vantelo");
    if (!QFile::exists(host)) GTEST_SKIP() << "the vantelo program is not built";
    ASSERT_TRUE(home.isValid());
    artifacts = test::binDir() + QStringLiteral("/practice_artifacts");
    QDir().mkpath(artifacts);
    const QString source = home.filePath(QStringLiteral("source.mp4"));
    run(QStringLiteral("ffmpeg"), {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                   "testsrc2=s=640x360:r=30:d=12", "-f", "lavfi", "-i",
                                   "sine=frequency=440:sample_rate=48000:duration=12", "-c:v", "libx264", "-preset",
                                   "ultrafast", "-g", "30", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", source},
        60000);
    ASSERT_TRUE(QFile::exists(source));
    libraryRoot = home.filePath(QStringLiteral("Documents/vantelo"));
    LocalPackRepository::Options options;
    options.root = libraryRoot;
    LocalPackRepository repository(options);
    test::await(repository.load());
    DancePack pack = test::await(repository.importVideo(source, QStringLiteral("端到端舞段")));
    packId = pack.id;
    if (preparePack) test::await(repository.upsert(preparePack(pack)));
  }

  void TearDown() override {
    for (QProcess* process : {&vantelo, &xserver}) {
      if (process->state() == QProcess::NotRunning) continue;
      process->terminate();
      if (!process->waitForFinished(5000)) process->kill();
      process->waitForFinished();
    }
  }

  void start() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral(".local/share")));
    env.insert(QStringLiteral("DISPLAY"), display());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    vantelo.setProcessEnvironment(env);
    vantelo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    vantelo.start(host, {});
    ASSERT_TRUE(vantelo.waitForStarted(10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !windowId().isEmpty(); }, 30000)) << "no window appeared";
    // No window manager: place the window at the origin so screenshots and pointer positions
    // are window coordinates, and keep the pointer over it (keys go to the window under it).
    run(QStringLiteral("xdotool"), {QStringLiteral("windowmove"), windowId(), QStringLiteral("0"), QStringLiteral("0")});
    run(QStringLiteral("xdotool"), {QStringLiteral("windowsize"), windowId(), QStringLiteral("1280"), QStringLiteral("860")});
    QTest::qWait(1500);
    click(640, 20);
  }

  QString windowId() {
    const QStringList ids = run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                           QStringLiteral("--pid"), QString::number(vantelo.processId())})
                                .split('\n', Qt::SkipEmptyParts);
    return ids.isEmpty() ? QString() : ids.last();
  }

  // Synthetic input through the XTEST extension (real key and button events).
  void key(const QString& name) {
    run(QStringLiteral("xdotool"), {QStringLiteral("key"), name});
    QTest::qWait(150);
  }
  void click(int x, int y) {
    run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(x), QString::number(y),
                                    QStringLiteral("click"), QStringLiteral("1")});
    QTest::qWait(150);
  }

  void shot(const QString& name) {
    run(QStringLiteral("ffmpeg"), {"-hide_banner", "-loglevel", "error", "-y", "-f", "x11grab", "-video_size",
                                   "1280x860", "-i", display() + QStringLiteral("+0,0"), "-frames:v", "1",
                                   artifacts + '/' + name});
  }

  std::optional<DancePack> storedPack() {
    LocalPackRepository::Options options;
    options.root = libraryRoot;
    LocalPackRepository repository(options);
    test::await(repository.load());
    return repository.byId(packId);
  }

  QTemporaryDir home;
  QString host;
  QString artifacts;
  QString libraryRoot;
  QString packId;
  std::function<DancePack(const DancePack&)> preparePack;
  QProcess vantelo;
  QProcess xserver;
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
                            .slotList = QList<PracticeSlot>{slot}});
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
  vantelo.terminate();
  ASSERT_TRUE(vantelo.waitForFinished(10000));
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
  run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(kStageX), QString::number(kStageY),
                                  QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
                                  QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")});
  QTest::qWait(800);
  shot(QStringLiteral("host_practice_fullscreen.png"));
  key(QStringLiteral("Escape"));
  QTest::qWait(600);
  shot(QStringLiteral("host_practice_after_fullscreen.png"));
  key(QStringLiteral("space"));
  QTest::qWait(600);
  key(QStringLiteral("Escape"));
  QTest::qWait(1500);
  vantelo.terminate();
  ASSERT_TRUE(vantelo.waitForFinished(10000));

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
  vantelo.terminate();
  ASSERT_TRUE(vantelo.waitForFinished(10000));
  const auto again = storedPack();
  ASSERT_TRUE(again);
  EXPECT_DOUBLE_EQ(again->lastSpeed, 0.7);
  EXPECT_NEAR(double(again->lastPositionMs), double(stored->lastPositionMs), 60.0);
  EXPECT_TRUE(again->mirrorDefault);
}
