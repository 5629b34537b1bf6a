// End to end with the real `vantelo` program on an X server of its own: a side angle added from
// a generated video through the real open dialog, switched to and back while playing, a progress
// mark set in the matrix, three annotations with members added in the editor, the member
// statistics read from the sheet, and the CSV exported through the real save dialog, whose
// bytes are checked. Screenshots of the angles strip, the matrix and the annotation sheet are
// kept as test artifacts. What the program did is read back from the stored pack index.
//
// Control positions are window coordinates of the 1280 × 860 window (no window manager), with
// the control area scrolled to its end; dialogs and sheets are centred panels at fixed places.

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

#include "features/practice_annotations/annotation_statistics.h"
#include "support/host_library.h"
#include "support/host_program_session.h"
#include "support/test_support.h"

using namespace vantelo;

namespace {

constexpr QPoint kCard{230, 260};
constexpr QPoint kControlsScrollBar{1273, 840};
constexpr QPoint kPointerAside{1200, 20};
// With the control area scrolled to its end: "节拍与进阶" while closed, and the angles strip's
// buttons while it is open.
constexpr QPoint kAdvancedToggleClosed{107, 828};
constexpr QPoint kAddSide{131, 725};
constexpr QPoint kFrontButton{50, 725};
constexpr QPoint kSecondAngleButton{131, 725};
constexpr QPoint kAdvancedToggleOpen{107, 666};
// With the control area scrolled to its end and "节拍与进阶" closed.
constexpr QPoint kProgressButton{97, 560};
constexpr QPoint kAnnotationsButton{120, 768};
// The progress matrix: the cell of the first row at 0.5×.
constexpr QPoint kMatrixWholeAtHalf{410, 469};
// The annotation sheet's "添加时间标注" and "导出标注 CSV".
constexpr QPoint kSheetAdd{360, 169};
constexpr QPoint kSheetExport{489, 169};
// The editor's "保存".
constexpr QPoint kEditorSave{843, 677};

class AnglesHostE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const QString why = test::HostProgramSession::missing(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    ASSERT_TRUE(session.startServer()) << "no X server could be started";
    ASSERT_TRUE(home.isValid());
    artifacts = test::binDir() + QStringLiteral("/practice_angles_artifacts");
    QDir().mkpath(artifacts);
    const test::HostLibrary library = test::libraryWithOneVideo(home.path(), QStringLiteral("三机位舞段"));
    libraryRoot = library.root;
    packId = library.packId;
    sideVideo = home.filePath(QStringLiteral("side_take.mp4"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-v",
                                            "error",
                                            "-y",
                                            "-f",
                                            "lavfi",
                                            "-i",
                                            "testsrc2=size=640x360:rate=30",
                                            "-f",
                                            "lavfi",
                                            "-i",
                                            "sine=frequency=660:sample_rate=44100",
                                            "-t",
                                            "12",
                                            "-g",
                                            "30",
                                            "-c:v",
                                            "libx264",
                                            "-pix_fmt",
                                            "yuv420p",
                                            "-c:a",
                                            "aac",
                                            sideVideo});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0) << "the side video was not made";
  }

  void start() {
    if (!session.startProgram(home.path())) FAIL() << "no window appeared";
  }
  void click(QPoint at, int settleMs = 400) {
    session.x.xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                       QStringLiteral("click"), QStringLiteral("1")});
    QTest::qWait(settleMs);
  }
  void pointerAside() {
    session.x.xdotool(
        {QStringLiteral("mousemove"), QString::number(kPointerAside.x()), QString::number(kPointerAside.y())});
    QTest::qWait(150);
  }
  void scrollControlsToEnd() {
    session.x.xdotool({QStringLiteral("mousemove"), QString::number(kControlsScrollBar.x()),
                       QString::number(kControlsScrollBar.y()), QStringLiteral("click"), QStringLiteral("--repeat"),
                       QStringLiteral("15"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral("5")});
    QTest::qWait(400);
  }
  // The angles strip stands above the beats strip in "节拍与进阶": from the end of the control
  // area, a few wheel notches up bring it into view.
  void scrollControlsToAngles() {
    scrollControlsToEnd();
    session.x.xdotool({QStringLiteral("mousemove"), QStringLiteral("640"), QStringLiteral("700"),
                       QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("4"),
                       QStringLiteral("--delay"), QStringLiteral("40"), QStringLiteral("4")});
    QTest::qWait(400);
  }
  // Taps `at`, which opens a file dialog, and answers it with a path typed into its name field.
  bool answerDialog(QPoint at, const QString& path) {
    const QStringList before = session.app->windows();
    click(at, 200);
    const auto dialog = session.app->waitForDialog(before);
    if (!dialog) return false;
    session.x.key(QStringLiteral("ctrl+a"));
    session.x.typeText(path);
    session.x.key(QStringLiteral("Return"));
    auto open = [&] { return session.app->windows().contains(*dialog); };
    // A completion list may take the first Return; a second one then accepts the dialog.
    if (!QTest::qWaitFor([&] { return !open(); }, 3000)) session.x.key(QStringLiteral("Return"));
    const bool closed = QTest::qWaitFor([&] { return !open(); }, 10000);
    session.x.focusWindow(session.app->windowId());
    pointerAside();
    return closed;
  }
  void shot(const QString& name) { session.saveScreenshot(artifacts + '/' + name); }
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

  QTemporaryDir home;
  QString artifacts;
  QString libraryRoot;
  QString packId;
  QString sideVideo;
  test::HostProgramSession session;
};

TEST_F(AnglesHostE2e, AddASideAngleSwitchWhilePlayingMarkProgressAnnotateAndExport) {
  start();
  if (HasFatalFailure()) return;
  click(kCard, 2500);
  // "节拍与进阶" opens; the angles strip is its first row.
  scrollControlsToEnd();
  click(kAdvancedToggleClosed, 600);
  scrollControlsToAngles();
  pointerAside();
  shot(QStringLiteral("advanced_open.png"));
  // "+侧" asks for the side video through the real open dialog.
  ASSERT_TRUE(answerDialog(kAddSide, sideVideo)) << "no open dialog for the side angle";
  auto pack = waitStored([](const DancePack& p) { return p.angles.size() == 1; }, 20000);
  ASSERT_TRUE(pack && pack->angles.size() == 1) << "the side angle was not added";
  scrollControlsToAngles();
  pointerAside();
  shot(QStringLiteral("angles_strip.png"));
  const QString sideId = pack->angles[0].id;

  // Playing, to the side angle and back: the pack names the angle shown, and the place keeps
  // moving on from where the switch happened.
  session.x.key(QStringLiteral("space"));
  // The stored place before a switch (it is playing once it passes a second), and the first
  // place stored after it: further on, not back near the start of the video.
  const auto switchKeepsPlaying = [&](QPoint button, std::optional<QString> angle, const char* what) {
    const auto before = waitStored([](const DancePack& p) { return p.lastPositionMs >= 1000; });
    ASSERT_TRUE(before && before->lastPositionMs >= 1000) << what << ": not playing before the switch";
    const qint64 placeBefore = before->lastPositionMs;
    click(button, 0);
    auto switched = waitStored([&](const DancePack& p) { return p.activeAngleId == angle; });
    ASSERT_TRUE(switched && switched->activeAngleId == angle) << what << ": the switch was not stored";
    const qint64 atSwitch = switched->lastPositionMs;
    // The first write after the one of the switch.
    auto later = waitStored([&](const DancePack& p) { return p.lastPositionMs != atSwitch; });
    ASSERT_TRUE(later && later->lastPositionMs != atSwitch) << what << ": not playing after the switch";
    EXPECT_GT(later->lastPositionMs, placeBefore) << what << ": the position went back after the switch";
    EXPECT_LT(later->lastPositionMs, placeBefore + 4000) << what;
  };
  switchKeepsPlaying(kSecondAngleButton, sideId, "to the side");
  if (HasFailure()) return;
  scrollControlsToAngles();
  pointerAside();
  shot(QStringLiteral("angles_strip_side.png"));
  switchKeepsPlaying(kFrontButton, std::nullopt, "back to the front");
  if (HasFailure()) return;
  session.x.key(QStringLiteral("space"));
  QTest::qWait(800);

  // The progress matrix, from the slots strip (with "节拍与进阶" closed again).
  scrollControlsToAngles();
  click(kAdvancedToggleOpen, 600);
  scrollControlsToEnd();
  click(kProgressButton, 1000);
  click(kMatrixWholeAtHalf, 800);
  pointerAside();
  const QString slotId = pack->slots.isEmpty() ? QStringLiteral("__pack__") : pack->slots[0].id;
  pack = waitStored([&](const DancePack& p) { return p.progressLevel(slotId, 0.5) == 1; });
  ASSERT_TRUE(pack && pack->progressLevel(slotId, 0.5) == 1) << "the practised mark was not stored";
  shot(QStringLiteral("progress_matrix.png"));
  session.x.key(QStringLiteral("Escape"));
  QTest::qWait(600);
  scrollControlsToEnd();
  click(kAnnotationsButton, 1000);

  // Three annotations with members: a centre, a solo and a group, overlapping.
  struct Entry {
    const char* label;
    int kindDowns;  // from "动作备注": 3 = C位, 4 = 独唱, 6 = 合唱
    const char* start;
    const char* end;
    const char* members;
  };
  const Entry entries[] = {
      {"C open", 3, "0", "4", "A,B"}, {"A solo", 4, "2", "6", "A"}, {"chorus", 6, "5", "8", "A,B"}};
  int added = 0;
  for (const Entry& e : entries) {
    click(kSheetAdd, 1000);
    session.x.typeText(QString::fromUtf8(e.label));
    session.x.key(QStringLiteral("shift+Tab"));
    for (int i = 0; i < e.kindDowns; ++i) session.x.key(QStringLiteral("Down"));
    session.x.key(QStringLiteral("Tab"));
    session.x.key(QStringLiteral("Tab"));
    session.x.key(QStringLiteral("ctrl+a"));
    session.x.typeText(QString::fromUtf8(e.start));
    session.x.key(QStringLiteral("Tab"));
    session.x.key(QStringLiteral("ctrl+a"));
    session.x.typeText(QString::fromUtf8(e.end));
    session.x.key(QStringLiteral("Tab"));
    session.x.typeText(QString::fromUtf8(e.members));
    if (added == 0) {
      pointerAside();
      shot(QStringLiteral("annotation_editor.png"));
    }
    click(kEditorSave, 800);
    ++added;
    pack = waitStored([&](const DancePack& p) { return p.annotations.size() == added; });
    ASSERT_TRUE(pack && pack->annotations.size() == added) << "annotation " << added << " was not stored";
  }
  // Stored by start, with their kinds and members, on the main video.
  QStringList kinds;
  for (const PracticeAnnotation& a : pack->annotations) {
    kinds << annotationKindName(a.kind()) + ':' + QString::number(a.startMs()) + '-' + QString::number(a.endMs()) +
                 ':' + a.members().join(',') + ':' + a.sourceId();
  }
  EXPECT_EQ(kinds, (QStringList{"center:0-4000:A,B:primary", "vocalSolo:2000-6000:A:primary",
                                "vocalGroup:5000-8000:A,B:primary"}));
  // The statistics the sheet shows are the ones of these annotations.
  const QMap<QString, MemberStatistics> stats = memberStatistics(pack->annotations);
  ASSERT_EQ(stats.keys(), (QStringList{"A", "B"}));
  EXPECT_EQ(stats["A"].centerMs, 4000);
  EXPECT_EQ(stats["A"].vocalMs, 6000);
  EXPECT_EQ(stats["A"].intersectionMs, 2000);
  EXPECT_EQ(stats["B"].groupMs, 3000);
  pointerAside();
  shot(QStringLiteral("annotation_sheet.png"));

  // The CSV through the real save dialog: the byte order mark, then the rows of the sheet.
  const QString csv = home.filePath(QStringLiteral("exported/notes.csv"));
  QDir().mkpath(QFileInfo(csv).path());
  ASSERT_TRUE(answerDialog(kSheetExport, csv)) << "no save dialog for the CSV";
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(csv); }, 10000)) << "the CSV was not written";
  const QByteArray bytes = test::readFile(csv);
  EXPECT_TRUE(bytes.startsWith(QByteArray("\xEF\xBB\xBF\"kind\",\"start_ms\",\"end_ms\"")));
  EXPECT_EQ(bytes, QByteArray("\xEF\xBB\xBF") + annotationsCsv(pack->annotations).toUtf8());
  EXPECT_EQ(bytes.count("\r\n"), 3);
  session.x.key(QStringLiteral("Escape"));
  QTest::qWait(500);
  EXPECT_EQ(session.app->quit(), 0);
}

}  // namespace
