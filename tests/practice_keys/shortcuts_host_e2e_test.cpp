// End to end with the real `vantelo` program on an X server of its own: the pack opened from the
// library, then only keys — mirror, two speed steps down, A, five frames on, B, fullscreen and
// back — as real key events (XTEST) reaching the program's two key paths (the application's own
// first, the host's monitor beside it), and what they did found in the index the program writes
// when the dancer leaves with Escape. Screenshots are kept under <build>/practice_artifacts.

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "support/host_library.h"
#include "support/host_program_session.h"
#include "support/test_support.h"

using namespace vantelo;

namespace {

// The library's first card in the 1280 × 860 window.
constexpr int kCardX = 230, kCardY = 260;

class HostShortcuts : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const QString why = test::HostProgramSession::missing(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    ASSERT_TRUE(session.startServer()) << "the X server did not start";
    ASSERT_TRUE(home.isValid());
    artifacts = test::binDir() + QStringLiteral("/practice_artifacts");
    QDir().mkpath(artifacts);
    const test::HostLibrary library = test::libraryWithOneVideo(home.path(), QStringLiteral("快捷键舞段"));
    libraryRoot = library.root;
    packId = library.packId;
  }

  void key(const QString& name, int times = 1) {
    for (int i = 0; i < times; ++i) {
      session.x.xdotool({QStringLiteral("key"), name});
      QTest::qWait(250);
    }
  }

  QImage shot(const QString& name) {
    const QString path = artifacts + '/' + name;
    if (!session.saveScreenshot(path)) return {};
    return QImage(path).convertToFormat(QImage::Format_RGB32);
  }

  QTemporaryDir home;
  QString artifacts;
  QString libraryRoot;
  QString packId;
  test::HostProgramSession session;
};

}  // namespace

TEST_F(HostShortcuts, MirrorSpeedMarksAndFullscreenFromTheKeyboardOnly) {
  ASSERT_TRUE(session.startProgram(home.path())) << "no window appeared";
  session.x.xdotool({QStringLiteral("mousemove"), QString::number(kCardX), QString::number(kCardY),
                     QStringLiteral("click"), QStringLiteral("1")});
  QTest::qWait(2500);
  shot(QStringLiteral("shortcuts_opened.png"));

  key(QStringLiteral("m"));
  key(QStringLiteral("minus"), 2);
  key(QStringLiteral("a"));
  key(QStringLiteral("Right"), 5);
  key(QStringLiteral("b"));
  shot(QStringLiteral("shortcuts_marked.png"));

  // Fullscreen draws the stage on black to the window's top edge (above the picture); F again brings
  // the app bar back.
  key(QStringLiteral("f"));
  QTest::qWait(400);
  const QImage full = shot(QStringLiteral("shortcuts_fullscreen.png"));
  ASSERT_FALSE(full.isNull());
  EXPECT_EQ(full.pixel(640, 6) & 0xFFFFFF, 0x000000u) << "fullscreen";
  key(QStringLiteral("f"));
  QTest::qWait(400);
  const QImage back = shot(QStringLiteral("shortcuts_after_fullscreen.png"));
  ASSERT_FALSE(back.isNull());
  EXPECT_NE(back.pixel(640, 6) & 0xFFFFFF, 0x000000u) << "fullscreen left";

  key(QStringLiteral("Escape"));
  QTest::qWait(1500);
  ASSERT_TRUE(session.app->terminate());

  const auto stored = test::packInIndex(libraryRoot, packId);
  ASSERT_TRUE(stored);
  EXPECT_TRUE(stored->mirrorDefault) << "M";
  EXPECT_DOUBLE_EQ(stored->lastSpeed, 0.9) << "− twice";
  EXPECT_EQ(stored->lastLoopMode, QStringLiteral("ab")) << "A, then B after five frames";
  // Five frames of the 30 fps video after A at the start.
  EXPECT_NEAR(double(stored->lastPositionMs), 167.0, 40.0);
}
