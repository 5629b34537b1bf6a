// The real `vantelo` program on an X server of its own with a generated camera picture: follow
// mode entered from its tab, an A–B section of 4 s recorded to its end, the take found in the
// library's take index with its clock alignment, its review shown, the history showing it as
// aligned, then deleted from the take history. The same with no camera: the dancer is told and
// the workspace is back in solo mode. Screenshots are kept as artifacts; what the windows said
// is read from the program's own debug trace.

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "support/host_library.h"
#include "support/host_program_session.h"
#include "support/test_support.h"

using namespace vantelo;

namespace {

constexpr QPoint kCard{230, 260};
constexpr QPoint kPointerAside{700, 6};
// The mode tabs at the right end of the app bar: 单练, 并排, 跟拍.
constexpr QPoint kTabFollow{1230, 27};
// The follow controls under the stage and the app bar's take history.
constexpr QPoint kRecord{125, 559};
constexpr QPoint kHistory{940, 27};
// The first row's delete button in the take history.
constexpr QPoint kDeleteRow{894, 403};
// "删除" of the confirmation over it.
constexpr QPoint kConfirmDelete{849, 496};

// The takes of the library's take index (empty when there is none).
QJsonArray takesIn(const QString& libraryRoot) {
  QFile file(QDir(libraryRoot).filePath(QStringLiteral("takes_index.json")));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
  if (doc.isArray()) return doc.array();
  return doc.object().value(QStringLiteral("takes")).toArray();
}

class FollowHostE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const QString why = test::HostProgramSession::missing(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    ASSERT_TRUE(session.startServer()) << "no X server could be started";
    ASSERT_TRUE(home.isValid());
    artifacts = test::binDir() + QStringLiteral("/practice_follow_artifacts");
    QDir().mkpath(artifacts);
    const auto withLoop = [](const DancePack& imported) {
      PracticeSlot slot;
      slot.id = QStringLiteral("slot_loop");
      slot.name = QStringLiteral("跟拍段");
      slot.aMs = 2000;
      slot.bMs = 6000;
      return imported.copyWith(
          {.lastLoopMode = QStringLiteral("ab"), .lastSlotId = slot.id, .slots = QList<PracticeSlot>{slot}});
    };
    const test::HostLibrary library = test::libraryWithOneVideo(home.path(), QStringLiteral("跟拍舞段"), withLoop);
    libraryRoot = library.root;
    packId = library.packId;
    qputenv("VANTELO_CAMERA_INPUT", "lavfi:testsrc2=size=640x480:rate=30");
    // The program's trace of its snack bars, sheets and mode changes.
    qputenv("QT_LOGGING_RULES", "vantelo.shell.debug=true;vantelo.practice.debug=true");
  }
  void TearDown() override {
    qunsetenv("VANTELO_CAMERA_INPUT");
    qunsetenv("QT_LOGGING_RULES");
  }

  // Everything the program wrote so far (kept, as reading it consumes it).
  const QString& output() {
    if (session.app) trace += session.app->output();
    return trace;
  }
  bool traceShows(const QString& line, int timeoutMs = 10000) {
    return QTest::qWaitFor([&] { return output().contains(line); }, timeoutMs);
  }

  void click(QPoint at, int settleMs = 400) {
    session.x.xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                       QStringLiteral("click"), QStringLiteral("1")});
    session.x.xdotool(
        {QStringLiteral("mousemove"), QString::number(kPointerAside.x()), QString::number(kPointerAside.y())});
    QTest::qWait(settleMs);
  }
  void shot(const QString& name) { session.saveScreenshot(artifacts + '/' + name); }

  QTemporaryDir home;
  QString artifacts;
  QString libraryRoot;
  QString packId;
  QString trace;
  test::HostProgramSession session;
};

TEST_F(FollowHostE2e, ASectionRecordedInFollowModeIsStoredAndDeletedFromTheHistory) {
  ASSERT_TRUE(session.startProgram(home.path())) << "no window appeared";
  click(kCard, 2500);
  shot(QStringLiteral("follow_01_solo.png"));
  click(kTabFollow, 3500);
  shot(QStringLiteral("follow_02_stage.png"));
  // Three seconds of countdown, then the 2–6 s section; it ends by itself at B and is saved.
  click(kRecord, 1500);
  shot(QStringLiteral("follow_03_countdown.png"));
  QString takeId;
  const bool stored = QTest::qWaitFor(
      [&] {
        const QJsonArray takes = takesIn(libraryRoot);
        for (const QJsonValue& take : takes) {
          if (take.toObject().value(QStringLiteral("packId")).toString() == packId)
            takeId = take.toObject().value(QStringLiteral("id")).toString();
        }
        return !takeId.isEmpty();
      },
      20000);
  shot(QStringLiteral("follow_04_review.png"));
  ASSERT_TRUE(stored) << "no take of the pack in takes_index.json";
  for (const QJsonValue& value : takesIn(libraryRoot)) {
    const QJsonObject take = value.toObject();
    if (take.value(QStringLiteral("id")).toString() != takeId) continue;
    EXPECT_EQ(take.value(QStringLiteral("referenceStartMs")).toInteger(), 2000) << "recorded from A";
    EXPECT_NEAR(double(take.value(QStringLiteral("referenceEndMs")).toInteger()), 6000.0, 150.0) << "ended at B";
    EXPECT_TRUE(QFile::exists(take.value(QStringLiteral("videoPath")).toString())) << "the take's video is kept";
    // The camera stamps its frames and the reference was sampled twice: a timestamp alignment.
    const QJsonObject alignment = take.value(QStringLiteral("alignment")).toObject();
    EXPECT_FALSE(alignment.isEmpty()) << "the take carries its clock alignment: "
                                      << QJsonDocument(take).toJson(QJsonDocument::Compact).toStdString() << "\n"
                                      << output().toStdString();
    EXPECT_TRUE(alignment.contains(QStringLiteral("referenceAtCaptureUs")));
    EXPECT_TRUE(take.value(QStringLiteral("alignmentKnown")).toBool(true));
  }
  EXPECT_TRUE(traceShows(QStringLiteral("follow review of"))) << "the review opened after the save";
  QTest::qWait(1000);
  session.x.key(QStringLiteral("Escape"));
  QTest::qWait(800);
  click(kHistory, 1500);
  shot(QStringLiteral("follow_05_history.png"));
  EXPECT_TRUE(traceShows(QStringLiteral("take history row: 录像 1 · ")));
  EXPECT_TRUE(traceShows(QStringLiteral("s 起 · 时间戳对齐 · 未微调"))) << "the history shows the take as aligned";
  click(kDeleteRow, 1200);
  shot(QStringLiteral("follow_06_confirm.png"));
  QString videoPath;
  for (const QJsonValue& value : takesIn(libraryRoot))
    if (value.toObject().value(QStringLiteral("id")).toString() == takeId)
      videoPath = value.toObject().value(QStringLiteral("videoPath")).toString();
  click(kConfirmDelete, 1500);
  const bool deleted = QTest::qWaitFor(
      [&] {
        for (const QJsonValue& value : takesIn(libraryRoot))
          if (value.toObject().value(QStringLiteral("id")).toString() == takeId) return false;
        return true;
      },
      10000);
  shot(QStringLiteral("follow_07_deleted.png"));
  EXPECT_TRUE(deleted) << "the take is still in takes_index.json";
  EXPECT_FALSE(videoPath.isEmpty() || QFile::exists(videoPath)) << "the take's video is still there";
}

// A camera that cannot be opened (a capture device that does not exist, whatever the machine
// has): entering follow mode says so and the workspace goes back to solo mode.
TEST_F(FollowHostE2e, WithNoCameraTheDancerIsToldAndBackInSoloMode) {
  qputenv("VANTELO_CAMERA_INPUT", "v4l2:/nonexistent/video97");
  ASSERT_TRUE(session.startProgram(home.path())) << "no window appeared";
  click(kCard, 2500);
  click(kTabFollow, 1000);
  EXPECT_TRUE(traceShows(QStringLiteral("practice mode: solo -> follow")));
  EXPECT_TRUE(traceShows(QStringLiteral("snack bar: 未检测到摄像头设备。"))) << output().toStdString();
  EXPECT_TRUE(traceShows(QStringLiteral("practice mode: follow -> solo"))) << "back in solo mode";
  shot(QStringLiteral("follow_10_no_camera.png"));
  // No take was made, and the program keeps running in solo mode.
  EXPECT_TRUE(takesIn(libraryRoot).isEmpty());
  EXPECT_TRUE(session.app->running());
}

}  // namespace
