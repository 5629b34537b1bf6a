// The beats widgets offscreen: the BPM sheet's save rules and tap pad, the eight-count strip's
// highlight and texts, and the beats strip's labels.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <qcoro/qcorotimer.h>
#include <qcoro/qcorosignal.h>
#include <gtest/gtest.h>

#include "core/async/run_detached.h"
#include "core/logging.h"
#include "features/practice/presentation/widgets/beats_strip.h"
#include "features/practice/presentation/widgets/bpm_picker_sheet.h"
#include "features/practice/presentation/widgets/eight_count_strip.h"
#include "ui/widgets/busy_indicator.h"

namespace vantelo {
namespace {

// One typed text and what saving it should give, where std::nullopt means the text is refused and
// there is no number to store.
struct SaveCase {
  const char* text;
  std::optional<double> saved;
};

class BpmFieldSave : public ::testing::TestWithParam<SaveCase> {};

TEST_P(BpmFieldSave, LimitsOrRefuses) {
  EXPECT_EQ(parseBpmField(QString::fromUtf8(GetParam().text)), GetParam().saved);
}

// Positive numbers out of range move to the nearest limit, so 300 becomes 240 and 30 becomes 40,
// while zero and negative numbers are refused instead of being raised to 40. "nan" needs its own
// case because NaN compares false with both limits and would slip through a plain clamp.
INSTANTIATE_TEST_SUITE_P(Texts, BpmFieldSave,
                         ::testing::Values(SaveCase{"300", 240.0}, SaveCase{"30", 40.0}, SaveCase{" 100 ", 100.0},
                                           SaveCase{"abc", std::nullopt}, SaveCase{"0", std::nullopt},
                                           SaveCase{"-5", std::nullopt}, SaveCase{"nan", std::nullopt}));

// The empty second argument means there is no analysis to run, which is why the analyze button
// starts disabled.
TEST(BpmPickerSheetWidget, TapsFillTheFieldAndRetapClears) {
  BpmPickerSheet sheet(std::nullopt, {});
  EXPECT_TRUE(sheet.field()->text().isEmpty());
  EXPECT_FALSE(sheet.retapButton()->isEnabled());
  EXPECT_FALSE(sheet.analyzeButton()->isEnabled()) << "no analysis offered";
  // Four taps make three gaps of 500 ms, and 60000 / 500 gives 120.
  for (qint64 t : {1000, 1500, 2000, 2500}) sheet.tapAt(t);
  EXPECT_EQ(sheet.field()->text(), QStringLiteral("120"));
  EXPECT_TRUE(sheet.retapButton()->isEnabled());
  // Clearing the taps drops the estimated tempo but leaves the field alone, so a number already
  // filled in can still be saved.
  sheet.resetTaps();
  EXPECT_FALSE(sheet.tapTempo().shownTempo());
  EXPECT_EQ(sheet.field()->text(), QStringLiteral("120")) << "the field keeps what it had";
}

// The time of a simulated click can't be known beforehand, so the test compares the time the pad
// reports with the one the sheet recorded.
TEST(BpmPickerSheetWidget, ThePadTimesTapsByTheEventsTimestamp) {
  BpmPickerSheet sheet(100.0, {});
  EXPECT_EQ(sheet.field()->text(), QStringLiteral("100"));
  QList<qint64> seen;
  QObject::connect(sheet.pad(), &TapPad::tapped, [&](qint64 t) { seen << t; });
  // The click lands in the middle of the pad, so the sheet needs a real size and layout first.
  sheet.resize(400, 500);
  sheet.show();
  QTest::mouseClick(sheet.pad(), Qt::LeftButton);
  // Stops the test here if no tap arrived, since first() must not be called on an empty list.
  ASSERT_EQ(seen.size(), 1);
  EXPECT_EQ(sheet.tapTempo().taps().size(), 1);
  EXPECT_EQ(sheet.tapTempo().taps().first(), seen.first());
}

// Stands in for a slow analysis. The coroutine keeps only the pointer to the timer, so the timer
// must outlive the wait.
QCoro::Task<std::optional<double>> answerAfter(QTimer* gate, double bpm) {
  // The timer's own awaitable: awaiting its private-signal `timeout` directly binds a null
  // reference inside the signal adaptor.
  co_await qCoro(gate).waitForTimeout();
  co_return bpm;
}

TEST(BpmPickerSheetWidget, TheAnalysisShowsItsBusyStateThenFillsTheField) {
  QTimer gate;
  // Without single shot, the later start(0) would go on firing on every turn of the event loop.
  gate.setSingleShot(true);
  // Held shut until the test lets it fire (a timer that is not running would not be waited for).
  gate.start(std::chrono::hours(1));
  int runs = 0;
  // The lambda is not a coroutine itself. It hands both values to answerAfter as arguments, so the
  // suspended task does not depend on the lambda's captures.
  BpmAnalyzeAction analyze = [&gate, &runs]() {
    ++runs;
    return answerAfter(&gate, 127.6);
  };
  BpmPickerSheet sheet(std::nullopt, analyze);
  sheet.resize(400, 500);
  sheet.show();
  // The call returns at the first suspension, with the analysis waiting on the timer, so the busy
  // state can be checked without running the event loop.
  runDetached(sheet.runAnalyze(), lcBeats, "test analysis");
  EXPECT_TRUE(sheet.analysing());
  EXPECT_FALSE(sheet.analyzeButton()->isEnabled());
  EXPECT_EQ(sheet.analyzeButton()->text(), QStringLiteral("分析中…"));
  EXPECT_TRUE(sheet.spinner()->isVisible());
  runDetached(sheet.runAnalyze(), lcBeats, "a second press while analysing");
  EXPECT_EQ(runs, 1) << "one analysis at a time";
  // Restarts the timer with no delay, but the timeout is delivered only once the event loop runs,
  // which is what the wait below provides.
  gate.start(0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet.analysing(); }, 2000));
  // The analysed 127.6 is rounded to a whole number for the field.
  EXPECT_EQ(sheet.field()->text(), QStringLiteral("128"));
  EXPECT_EQ(sheet.tapTempo().hint(), QStringLiteral("已用音乐分析填入，可保存或再改数字"));
  EXPECT_TRUE(sheet.analyzeButton()->isEnabled());
  EXPECT_FALSE(sheet.spinner()->isVisible());
}

// In the model, the first value is the current count, the second moves the highlight to the
// half-beat cell, the fourth shows the half-beat cells and the last tells whether the grid is
// usable.
TEST(EightCountStripWidget, WithAnShownTheHalfBeatCellIsHighlightedInsteadOfTheBeat) {
  EightCountStrip strip({3, true, false, true, true}, {});
  EXPECT_TRUE(EightCountStrip::highlighted(strip.andCell(3)));
  EXPECT_FALSE(EightCountStrip::highlighted(strip.beatCell(3)));
  EXPECT_EQ(strip.hintLabel()->text(), QStringLiteral("当前：3 的 an"));
  EXPECT_EQ(strip.accessibleName(), QStringLiteral("当前第 3 拍 an"));
  EXPECT_EQ(strip.andChip()->text(), QStringLiteral("an开"));
  strip.setModel({3, false, false, true, true});
  EXPECT_TRUE(EightCountStrip::highlighted(strip.beatCell(3)));
  EXPECT_FALSE(EightCountStrip::highlighted(strip.andCell(3)));
  // Cells are looked up again after each setModel, because a new model can remove them: here
  // andCell(1) becomes null.
  strip.setModel({5, false, true, false, true});
  EXPECT_FALSE(strip.andCell(1)) << "the half-beat cells go with \"an\"";
  EXPECT_TRUE(EightCountStrip::highlighted(strip.beatCell(5)));
  EXPECT_EQ(strip.titleLabel()->text(), QStringLiteral("数拍中"));
  EXPECT_EQ(strip.hintLabel()->text(), QStringLiteral("当前：第 5 拍"));
}

TEST(EightCountStripWidget, CellsReportTheirCountAndTheWindowChipsNeedActions) {
  QList<std::pair<int, bool>> taps;
  int previous = 0;
  EightCountStripActions actions;
  actions.onCount = [&](int n, bool half) { taps.append({n, half}); };
  actions.onPrevious = [&] { ++previous; };
  // Does nothing when called, but it has to be set so that the strip has an action for moving
  // forward.
  actions.onNext = [] {};
  // There is no current count and the grid is marked unusable, yet the cells still report their
  // taps.
  EightCountStrip strip({std::nullopt, false, false, true, false}, actions);
  strip.beatCell(4)->click();
  strip.andCell(4)->click();
  strip.previousChip()->click();
  // Both cells report 4 and only the flag tells them apart. The extra parentheses keep the macro
  // from splitting the expected list at its commas.
  EXPECT_EQ(taps, (QList<std::pair<int, bool>>{{4, false}, {4, true}}));
  EXPECT_EQ(previous, 1);
  EXPECT_EQ(strip.previousChip()->toolTip(), QStringLiteral("上一个 8 拍（,）"));
  EXPECT_FALSE(strip.unusableLine()->isHidden());
  EXPECT_EQ(strip.accessibleName(), QStringLiteral("八拍数拍条"));
  EightCountStrip bare({std::nullopt, false, false, false, true}, {});
  EXPECT_FALSE(bare.previousChip()) << "no window actions: no chips";
  EXPECT_TRUE(bare.unusableLine()->isHidden());
}

// The nudge action is set from the start, so the window chips are missing at first only because
// the grid is not usable, and they appear on the same strip after the refresh.
TEST(BeatsStripWidget, LabelsFollowTheGrid) {
  PracticeBeatsState state;
  state.hasPack = true;
  BeatsStripActions actions;
  actions.nudge = [](int) {};
  BeatsStrip strip(state, actions);
  EXPECT_FALSE(strip.eightCountStrip()->nextChip()) << "no window chips without a usable grid";
  EXPECT_EQ(strip.tempoLabel()->text(), QStringLiteral("BPM —"));
  EXPECT_EQ(strip.bpmButton()->text(), QStringLiteral("设 BPM / 点拍"));
  EXPECT_EQ(strip.importButton()->text(), QStringLiteral("导入节拍JSON"));
  EXPECT_EQ(strip.count1Button()->text(), QStringLiteral("定「1」"));
  EXPECT_EQ(strip.loopButton()->text(), QStringLiteral("8拍循环…"));
  EXPECT_EQ(strip.cueChip()->text(), QStringLiteral("拍声 关"));
  EXPECT_EQ(strip.cueChip()->objectName(), QStringLiteral("beat-cue-toggle"));
  state.beats.bpm = 127.6;
  // 65 400 ms is 65 whole seconds, shown as 01:05 on the button.
  state.beats.count1Ms = 65'400;
  state.beats.method = QStringLiteral("tap");
  state.usable = true;
  state.eightCountLoop = true;
  state.beatCuesOn = true;
  strip.refresh(state);
  EXPECT_EQ(strip.tempoLabel()->text(), QStringLiteral("BPM 128"));
  EXPECT_EQ(strip.bpmButton()->text(), QStringLiteral("改 BPM / 点拍"));
  EXPECT_EQ(strip.importButton()->text(), QStringLiteral("重导节拍"));
  EXPECT_EQ(strip.count1Button()->text(), QStringLiteral("「1」 01:05"));
  EXPECT_EQ(strip.loopButton()->text(), QStringLiteral("8拍循环中"));
  EXPECT_EQ(strip.cueChip()->text(), QStringLiteral("拍声 开"));
  EXPECT_TRUE(strip.cueChip()->isChecked());
  EXPECT_TRUE(strip.eightCountStrip()->nextChip()) << "a usable grid brings the window chips";
}

}  // namespace
}  // namespace vantelo

namespace vantelo {
namespace {

// The scrubber works in fractions of the range from A to B. With A at 1000 and B at 5000, position
// 2000 is (2000 - 1000) / 4000 = 0.25, and the fraction 0.5 maps back to 1000 + 0.5 * 4000 = 3000.
TEST(BeatsStripWidget, TheLoopScrubberSpansTheActiveRangeAndReportsMilliseconds) {
  PracticeBeatsState state;
  state.hasPack = true;
  QList<qint64> moved;
  BeatsStripActions actions;
  actions.scrubMoved = [&moved](qint64 ms) { moved << ms; };
  BeatsStrip strip(state, actions);
  strip.refreshLoop({});
  EXPECT_TRUE(strip.loopRow()->isHidden()) << "no range, no scrubber";
  strip.refreshLoop({std::make_pair(qint64(1000), qint64(5000)), true, 2000});
  EXPECT_FALSE(strip.loopRow()->isHidden());
  EXPECT_DOUBLE_EQ(strip.loopScrubber()->fraction(), 0.25);
  EXPECT_EQ(strip.loopMs(0.5), 3000);
  // Emitting the signal directly replaces a mouse drag. The strip turns 0.75 into 4000 ms before
  // it calls scrubMoved.
  Q_EMIT strip.loopScrubber()->dragMoved(0.75);
  EXPECT_EQ(moved, QList<qint64>{4000});
  // Position 9000 would work out as 2.0, so the fraction has to be held at 1.0.
  strip.refreshLoop({std::make_pair(qint64(1000), qint64(5000)), true, 9000});
  EXPECT_DOUBLE_EQ(strip.loopScrubber()->fraction(), 1.0) << "a position past B shows at B";
}

}  // namespace
}  // namespace vantelo
