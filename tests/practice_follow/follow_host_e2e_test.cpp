// The real `vantelo` program on an X server of its own with a generated camera picture: follow
// mode entered from its tab, an A–B section of 4 s recorded to its end, the take found in the
// library's take index, then deleted from the take history. Screenshots are kept as artifacts.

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
  }
  void TearDown() override { qunsetenv("VANTELO_CAMERA_INPUT"); }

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
  }
  QTest::qWait(1000);
  session.x.key(QStringLiteral("Escape"));
  QTest::qWait(800);
  click(kHistory, 1500);
  shot(QStringLiteral("follow_05_history.png"));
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

}  // namespace
