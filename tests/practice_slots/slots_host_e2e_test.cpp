// End to end with the real `vantelo` program on an X server of its own: practice slots saved
// from the session's A–B with their own speeds, jumps between them, and a training run of two
// slots × 2 repeats with a 3 s rest and speed steps that ends by itself. The program is driven
// with synthetic input (xdotool); what it did is read back from the stored pack index while it
// runs. Screenshots of the strip, the slot dialog, the plan sheet and the run are kept as test
// artifacts.
//
// Control positions are window coordinates of the 1280 × 860 window (no window manager). The
// strip's chips are found on a screenshot with the control area scrolled to its end, the
// training button right under them; dialogs and the sheet are centred panels at fixed places.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

#include "support/host_library.h"
#include "support/test_support.h"
#include "support/host_program_session.h"

using namespace vantelo;

namespace {

constexpr int kWidth = test::HostProgramSession::kWidth, kHeight = test::HostProgramSession::kHeight;
// The library's first card.
constexpr QPoint kCard{230, 260};
// The controls' vertical scroll bar: wheel turns there scroll the control area and never reach
// a slider or a chip row.
constexpr QPoint kControlsScrollBar{1273, 840};
// The strip's chips are found on a screenshot (with the control area scrolled to its end);
// the training button lies this far below the chips' middle.
constexpr int kChipHeight = 36;
constexpr int kTrainingButtonX = 65, kTrainingBelowChips = 56;
// The slot dialog (centred): the speed chips and the filled save button.
constexpr QPoint kSpeedChip05{590, 483};
constexpr QPoint kSpeedChip075{653, 483};
constexpr QPoint kDialogSave{830, 595};
// The training plan sheet: the checkbox of the n-th slot row, the rest drop-down, the speed-step
// switch and the start button.
constexpr int kSheetRowX = 307, kSheetFirstRowY = 186, kSheetRowStep = 58;
constexpr QPoint kSheetRest{430, 464};
constexpr QPoint kSheetIncrease{307, 498};
constexpr QPoint kSheetStart{912, 740};
// Somewhere harmless for the pointer while a screenshot is taken.
constexpr QPoint kPointerAside{1200, 20};

struct Sample {
  qint64 atMs = 0;
  double speed = 0;
  qint64 positionMs = 0;
};

class SlotsHostE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const QString why = test::HostProgramSession::missing(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    // An X server of its own, so that no other window takes this test's clicks and keys.
    ASSERT_TRUE(session.startServer()) << "no X server could be started";
    ASSERT_TRUE(home.isValid());
    artifacts = test::binDir() + QStringLiteral("/practice_slots_artifacts");
    QDir().mkpath(artifacts);
    // Two stretches marked earlier (no speed of their own): jumping to one puts its A–B into the
    // session, from where the new slots are saved.
    PracticeSlot first;
    first.id = QStringLiteral("slot_ref_1");
    first.name = QStringLiteral("参考一");
    first.aMs = 1000;
    first.bMs = 3000;
    PracticeSlot second;
    second.id = QStringLiteral("slot_ref_2");
    second.name = QStringLiteral("参考二");
    second.aMs = 6000;
    second.bMs = 8000;
    const auto markEarlier = [&](const DancePack& imported) {
      return imported.copyWith(
          {.lastLoopMode = QStringLiteral("ab"), .lastSlotId = first.id, .slots = QList<PracticeSlot>{first, second}});
    };
    const test::HostLibrary library = test::libraryWithOneVideo(home.path(), QStringLiteral("串练舞段"), markEarlier);
    libraryRoot = library.root;
    packId = library.packId;
  }

  void start() {
    if (!session.startProgram(home.path())) {
      shot(QStringLiteral("slots_no_window.png"));
      FAIL() << "no window appeared; the program is "
             << (session.app->running() ? "running" : "not running, exit code ")
             << (session.app->running() ? -1 : session.app->exitCode()) << " on " << session.x.display().toStdString();
    }
  }

  void click(QPoint at, int settleMs = 300) {
    session.x.xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                       QStringLiteral("click"), QStringLiteral("1")});
    QTest::qWait(settleMs);
  }
  void key(const QString& name) {
    session.x.xdotool({QStringLiteral("key"), name});
    QTest::qWait(200);
  }
  void pointerAside() {
    session.x.xdotool(
        {QStringLiteral("mousemove"), QString::number(kPointerAside.x()), QString::number(kPointerAside.y())});
    QTest::qWait(150);
  }
  // Scrolls the control area to its end (every rebuild starts it at the top again).
  void scrollControlsToEnd() {
    session.x.xdotool({QStringLiteral("mousemove"), QString::number(kControlsScrollBar.x()),
                       QString::number(kControlsScrollBar.y()), QStringLiteral("click"), QStringLiteral("--repeat"),
                       QStringLiteral("15"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral("5")});
    QTest::qWait(400);
  }
  void shotTo(const QString& path) { session.saveScreenshot(path); }
  void shot(const QString& name) { shotTo(artifacts + '/' + name); }

  // The pack as the index file holds it now (the program writes it while the test watches).
  std::optional<DancePack> storedPack() { return test::packInIndex(libraryRoot, packId); }
  // Waits until the stored pack satisfies `check`; answers the last pack read.
  std::optional<DancePack> waitStored(const std::function<bool(const DancePack&)>& check, int timeoutMs = 8000) {
    std::optional<DancePack> last;
    // The caller checks the pack answered; a timeout shows there as a pack that fails its check.
    static_cast<void>(QTest::qWaitFor(
        [&] {
          last = storedPack();
          return last && check(*last);
        },
        timeoutMs));
    return last;
  }
  static const PracticeSlot* slotNamed(const DancePack& pack, const QString& name) {
    for (const PracticeSlot& s : pack.slots)
      if (s.name == name) return &s;
    return nullptr;
  }
  static bool near(double a, double b) { return std::abs(a - b) < 1e-6; }

  // The strip's chip row as a screenshot shows it: the height of the row's middle and the
  // centres of its chips, left to right. The top edge of each 36 px chip is a line of border
  // colour over the page; the row is the highest one of `chipCount` such lines.
  struct ChipRow {
    int y = 0;
    QList<int> centres;
  };
  // Centres of the runs, at least 30 px long, of pixels in row y that differ from the page
  // (whose colour is taken at the window's left edge).
  static QList<int> longRuns(const QImage& image, int y) {
    const QRgb page = image.pixel(4, y);
    auto differs = [page](QRgb c) {
      return std::abs(qRed(c) - qRed(page)) + std::abs(qGreen(c) - qGreen(page)) + std::abs(qBlue(c) - qBlue(page)) >
             24;
    };
    QList<QPair<int, int>> runs;
    for (int x = 0; x < kWidth - 20; ++x) {
      if (!differs(image.pixel(x, y))) continue;
      if (!runs.isEmpty() && x - runs.last().second <= 3) runs.last().second = x;
      else runs.append({x, x});
    }
    QList<int> centres;
    for (const auto& [from, to] : runs)
      if (to - from >= 30) centres.append((from + to) / 2);
    return centres;
  }
  std::optional<ChipRow> findChipRow(int chipCount) {
    const QString path = home.filePath(QStringLiteral("strip_probe.png"));
    shotTo(path);
    const QImage image(path);
    if (image.isNull()) return std::nullopt;
    auto sameChips = [](const QList<int>& a, const QList<int>& b) {
      if (a.size() != b.size()) return false;
      for (qsizetype i = 0; i < a.size(); ++i)
        if (std::abs(a[i] - b[i]) > 4) return false;
      return true;
    };
    for (int y = kHeight / 2; y < kHeight - kChipHeight; ++y) {
      const QList<int> top = longRuns(image, y);
      if (top.size() != chipCount) continue;
      // A chip's bottom edge lies under its top edge; a line of text has no such twin.
      for (int bottom = y + kChipHeight - 3; bottom <= y + kChipHeight + 1; ++bottom) {
        if (sameChips(top, longRuns(image, bottom))) return ChipRow{y + kChipHeight / 2, top};
      }
    }
    return std::nullopt;
  }
  // The screenshot in which the strip was not found, for a look at what was shown instead.
  void keepProbe() {
    QFile::remove(artifacts + QStringLiteral("/slots_strip_not_found.png"));
    QFile::copy(home.filePath(QStringLiteral("strip_probe.png")),
                artifacts + QStringLiteral("/slots_strip_not_found.png"));
  }
  // Taps a chip of the strip, counting from the save chip (0 = the save chip), after checking
  // that the strip shows `chipCount` chips.
  void tapChip(int index, int chipCount) {
    scrollControlsToEnd();
    pointerAside();
    const auto row = findChipRow(chipCount);
    if (!row) keepProbe();
    ASSERT_TRUE(row) << "the strip with " << chipCount << " chips was not found";
    click({row->centres[index], row->y}, 600);
  }
  // The training button sits right under the chip row.
  void tapTrainingButton(int chipCount) {
    scrollControlsToEnd();
    pointerAside();
    const auto row = findChipRow(chipCount);
    if (!row) keepProbe();
    ASSERT_TRUE(row) << "the strip with " << chipCount << " chips was not found";
    click({kTrainingButtonX, row->y + kTrainingBelowChips}, 1500);
  }

  QTemporaryDir home;
  QString artifacts;
  QString libraryRoot;
  QString packId;
  test::HostProgramSession session;
};

TEST_F(SlotsHostE2e, SaveTwoSlotsJumpBetweenThemAndRunATrainingPlanThatEndsByItself) {
  start();
  if (HasFatalFailure()) return;
  click(kCard, 2500);
  // The session starts on "参考一" (1.0–3.0 s). Saved from there at 0.75×: "难点3".
  tapChip(0, 3);
  if (HasFatalFailure()) return;
  QTest::qWait(600);
  click(kSpeedChip075, 300);
  pointerAside();
  click(kDialogSave, 0);
  auto pack = waitStored([](const DancePack& p) { return slotNamed(p, QStringLiteral("难点3")) != nullptr; });
  ASSERT_TRUE(pack && slotNamed(*pack, QStringLiteral("难点3"))) << "the first slot was not saved";
  const PracticeSlot first = *slotNamed(*pack, QStringLiteral("难点3"));
  EXPECT_EQ(first.aMs, 1000);
  EXPECT_EQ(first.bMs, 3000);
  EXPECT_EQ(first.speed, 0.75);
  EXPECT_EQ(pack->lastSlotId, first.id);
  // Its speed plays at once (so the slot keeps it when the progress is written).
  pack = waitStored([](const DancePack& p) { return near(p.lastSpeed, 0.75); });
  EXPECT_DOUBLE_EQ(pack->lastSpeed, 0.75);

  // To "参考二" (6.0–8.0 s), and saved from there at 0.5×: "难点4". The dialog is the artifact.
  tapChip(2, 4);
  if (HasFatalFailure()) return;
  pack = waitStored([](const DancePack& p) { return p.lastSlotId == QStringLiteral("slot_ref_2"); });
  ASSERT_EQ(pack->lastSlotId, QStringLiteral("slot_ref_2")) << "the jump to the second stretch did not happen";
  EXPECT_EQ(slotNamed(*pack, QStringLiteral("难点3"))->speed, 0.75) << "leaving a slot keeps its speed";
  tapChip(0, 4);
  if (HasFatalFailure()) return;
  QTest::qWait(600);
  click(kSpeedChip05, 300);
  pointerAside();
  shot(QStringLiteral("slots_dialog.png"));
  click(kDialogSave, 0);
  pack = waitStored([](const DancePack& p) { return slotNamed(p, QStringLiteral("难点4")) != nullptr; });
  ASSERT_TRUE(pack && slotNamed(*pack, QStringLiteral("难点4"))) << "the second slot was not saved";
  const PracticeSlot second = *slotNamed(*pack, QStringLiteral("难点4"));
  EXPECT_EQ(second.aMs, 6000);
  EXPECT_EQ(second.bMs, 8000);
  EXPECT_EQ(second.speed, 0.5);

  // Jumps: each takes the slot's speed, seeks to its A and writes the progress at once.
  tapChip(3, 5);
  if (HasFatalFailure()) return;
  pack = waitStored([&](const DancePack& p) {
    return p.lastSlotId == first.id && near(p.lastSpeed, 0.75) && p.lastPositionMs == 1000;
  });
  EXPECT_EQ(pack->lastSlotId, first.id);
  EXPECT_DOUBLE_EQ(pack->lastSpeed, 0.75);
  EXPECT_EQ(pack->lastPositionMs, 1000);
  tapChip(4, 5);
  if (HasFatalFailure()) return;
  pack = waitStored([&](const DancePack& p) {
    return p.lastSlotId == second.id && near(p.lastSpeed, 0.5) && p.lastPositionMs == 6000;
  });
  EXPECT_EQ(pack->lastSlotId, second.id);
  EXPECT_DOUBLE_EQ(pack->lastSpeed, 0.5);
  EXPECT_EQ(pack->lastPositionMs, 6000);
  scrollControlsToEnd();
  pointerAside();
  shot(QStringLiteral("slots_strip.png"));

  // The plan: only the two new slots, 2 repeats (the default), 3 s rest, 0.05× faster each time.
  tapTrainingButton(5);
  if (HasFatalFailure()) return;
  click({kSheetRowX, kSheetFirstRowY}, 200);
  click({kSheetRowX, kSheetFirstRowY + kSheetRowStep}, 200);
  click(kSheetRest, 700);
  key(QStringLiteral("Down"));
  key(QStringLiteral("Return"));
  click(kSheetIncrease, 200);
  pointerAside();
  shot(QStringLiteral("slots_plan_sheet.png"));

  // The run, watched through the progress writes (about one a second while playing, and one at
  // every speed change).
  QList<Sample> samples;
  QElapsedTimer clock;
  click(kSheetStart, 0);
  clock.start();
  bool restShot = false;
  bool lastRepeatPlayed = false;
  std::optional<qint64> endedAt;
  while (clock.elapsed() < 60000) {
    if (const auto now = storedPack()) {
      const Sample sample{clock.elapsed(), now->lastSpeed, now->lastPositionMs};
      if (samples.isEmpty() || !near(samples.last().speed, sample.speed) ||
          samples.last().positionMs != sample.positionMs) {
        samples.append(sample);
      }
      // The rest after the first repeat: the button shows " · 休息中".
      if (!restShot && samples.size() > 1 && near(sample.speed, 0.75) && sample.positionMs >= 2950) {
        QTest::qWait(500);
        shot(QStringLiteral("slots_training_rest.png"));
        restShot = true;
      }
      // The last repeat has played once it was seen inside its slot; its end is B.
      if (near(sample.speed, 0.55) && sample.positionMs > 6000 && sample.positionMs < 7850) lastRepeatPlayed = true;
      if (!endedAt && lastRepeatPlayed && sample.positionMs >= 7850) endedAt = clock.elapsed();
    }
    if (endedAt && clock.elapsed() - *endedAt > 4000) break;
    QTest::qWait(100);
  }
  shot(QStringLiteral("slots_training_done.png"));
  QString trace;
  for (const Sample& s : samples)
    trace += QStringLiteral(" [%1 ms: %2× @%3]").arg(s.atMs).arg(s.speed).arg(s.positionMs);
  SCOPED_TRACE(trace.toStdString());

  // Speeds in order: 0.75×, 0.8× for "难点3", then 0.5×, 0.55× for "难点4"; nothing else after the start.
  QList<double> speeds;
  QList<qint64> firstAt;
  for (const Sample& s : samples) {
    if (speeds.isEmpty() && !near(s.speed, 0.75)) continue;  // before the run's first speed
    if (speeds.isEmpty() || !near(speeds.last(), s.speed)) {
      speeds.append(s.speed);
      firstAt.append(s.atMs);
    }
  }
  ASSERT_EQ(speeds.size(), 4);
  EXPECT_NEAR(speeds[0], 0.75, 1e-6);
  EXPECT_NEAR(speeds[1], 0.8, 1e-6);
  EXPECT_NEAR(speeds[2], 0.5, 1e-6);
  EXPECT_NEAR(speeds[3], 0.55, 1e-6);
  // Each repeat plays inside its slot: positions strictly between A and B at every speed.
  auto playedInside = [&](double speed, qint64 a, qint64 b) {
    for (const Sample& s : samples)
      if (near(s.speed, speed) && s.positionMs > a && s.positionMs < b) return true;
    return false;
  };
  EXPECT_TRUE(playedInside(0.75, 1000, 3000));
  EXPECT_TRUE(playedInside(0.8, 1000, 3000));
  EXPECT_TRUE(playedInside(0.5, 6000, 8000));
  EXPECT_TRUE(playedInside(0.55, 6000, 8000));
  // While "难点3" runs the playhead never passes its B (the run, not the loop, decides).
  for (const Sample& s : samples) {
    if (s.atMs >= firstAt[0] && s.atMs < firstAt[2] && s.positionMs < 5000) {
      EXPECT_LE(s.positionMs, 3150);
    }
  }
  // Between two repeats: the repeat's own time at its speed plus the 3 s rest.
  EXPECT_GE(firstAt[1] - firstAt[0], 2000 / 0.75 + 3000 - 700);
  EXPECT_LE(firstAt[1] - firstAt[0], 2000 / 0.75 + 3000 + 3000);
  EXPECT_GE(firstAt[2] - firstAt[1], 2000 / 0.8 + 3000 - 700);
  EXPECT_GE(firstAt[3] - firstAt[2], 2000 / 0.5 + 3000 - 700);

  // The run ended by itself at B of the last repeat and nothing plays afterwards.
  ASSERT_TRUE(endedAt.has_value()) << "the last repeat never reached its B";
  const auto done = storedPack();
  ASSERT_TRUE(done);
  EXPECT_GE(done->lastPositionMs, 7850);
  EXPECT_LE(done->lastPositionMs, 8150);
  EXPECT_NEAR(done->lastSpeed, 0.55, 1e-6) << "the run's last speed stays";
  EXPECT_EQ(samples.last().positionMs, done->lastPositionMs);
  EXPECT_LE(samples.last().atMs, *endedAt + 1500) << "the position still moved after the run ended";
  EXPECT_EQ(done->lastLoopMode, QStringLiteral("ab"));
  EXPECT_EQ(done->lastSlotId, second.id);
  ASSERT_TRUE(done->trainingPlan.has_value());
  EXPECT_EQ(done->trainingPlan->slotIds(), (QStringList{first.id, second.id}));
  EXPECT_EQ(done->trainingPlan->repeats(), 2);
  EXPECT_EQ(done->trainingPlan->restSeconds(), 3);
  EXPECT_DOUBLE_EQ(done->trainingPlan->speedStep(), 0.05);
  EXPECT_EQ(slotNamed(*done, QStringLiteral("难点3"))->speed, 0.75);

  key(QStringLiteral("Escape"));
  QTest::qWait(1500);
  ASSERT_TRUE(session.app->terminate());
}

}  // namespace
