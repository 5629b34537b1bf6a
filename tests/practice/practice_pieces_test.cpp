// Pure pieces of the practice screen: time text, frame steps, the loop range sheet's proposal and
// conversions, and the zoom focus conversions.

#include <QLineEdit>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>
#include <limits>

#include "features/comparison/zoomable_video.h"
#include "features/practice/presentation/screens/practice_format.h"
#include "features/practice/presentation/widgets/loop_range_sheet.h"

using namespace vantelo;
using std::chrono::microseconds;
using std::chrono::milliseconds;

// Input is in milliseconds and the text is whole minutes and seconds. Seconds are cut, not
// rounded, so 95'999 still reads 01:35. Minutes never roll over into hours: 3'661'000 ms gives
// 61:01, and a negative time shows as zero.
TEST(PracticeFormat, ClockText) {
  EXPECT_EQ(formatClock(0), "00:00");
  EXPECT_EQ(formatClock(95'000), "01:35");
  EXPECT_EQ(formatClock(95'999), "01:35");
  EXPECT_EQ(formatClock(3'600'000 + 61'000), "61:01");
  EXPECT_EQ(formatClock(6'000'000), "100:00");
  EXPECT_EQ(formatClock(-5), "00:00");
}

// Times are in microseconds and direction is +1 or -1. An empty fps means the rate is unknown. A
// duration of 0 sets no upper limit: from 5'000 a step still reaches 38'000.
struct StepCase {
  qint64 positionUs;
  qint64 durationUs;
  int direction;
  std::optional<double> fps;
  qint64 expectedUs;
};

class FrameStep : public ::testing::TestWithParam<StepCase> {};

TEST_P(FrameStep, MovesOneFrameOfTheVideo) {
  const StepCase& c = GetParam();
  EXPECT_EQ(frameStepTarget(microseconds(c.positionUs), microseconds(c.durationUs), c.direction, c.fps).count(),
            c.expectedUs);
}

// Targets are rounded to whole microseconds: at 60 fps a frame is 16'666.67, so 1'000'000 goes to
// 1'016'667, and the step back gives 1'000'000.33, which rounds to the old position. The last case
// would reach 10'006'667 and is cut to the duration. NaN has its own case because every ordered
// comparison with it is false, so a check such as fps <= 0 would let it through.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrameStep,
    ::testing::Values(
        // Unknown rate: 33 ms, clamped to the video.
        StepCase{1'000'000, 10'000'000, +1, std::nullopt, 1'033'000}, StepCase{10'000, 10'000'000, -1, std::nullopt, 0},
        StepCase{10'000'000, 10'000'000, +1, std::nullopt, 10'000'000}, StepCase{5'000, 0, +1, std::nullopt, 38'000},
        // 25 fps: one 40 ms frame each way (a 33 ms step back from a frame's start would show the
        // same frame again).
        StepCase{0, 10'000'000, +1, 25.0, 40'000}, StepCase{1'040'000, 10'000'000, +1, 25.0, 1'080'000},
        StepCase{1'040'000, 10'000'000, -1, 25.0, 1'000'000}, StepCase{40'000, 10'000'000, -1, 25.0, 0},
        // 60 fps: 16.667 ms, so a step never skips a frame as 33 ms would.
        StepCase{1'000'000, 10'000'000, +1, 60.0, 1'016'667}, StepCase{1'016'667, 10'000'000, -1, 60.0, 1'000'000},
        // NTSC rate 29.97: 33.367 ms.
        StepCase{0, 10'000'000, +1, 30000.0 / 1001.0, 33'367},
        // A rate that is not a usable number counts as unknown.
        StepCase{1'000'000, 10'000'000, +1, 0.0, 1'033'000},
        StepCase{1'000'000, 10'000'000, +1, std::numeric_limits<double>::quiet_NaN(), 1'033'000},
        StepCase{9'990'000, 10'000'000, +1, 60.0, 10'000'000}));

TEST(LoopRangeSheet, Proposal) {
  // No marks: the position and five seconds later, cut to the end.
  auto p = proposeLoopRange(20'000, 4'000, std::nullopt, std::nullopt);
  EXPECT_EQ(p.startMs, 4'000);
  EXPECT_EQ(p.endMs, 9'000);
  // 0 + 5'000 lies past the 3'000 ms video, so the end becomes the duration.
  p = proposeLoopRange(3'000, 0, std::nullopt, std::nullopt);
  EXPECT_EQ(p.startMs, 0);
  EXPECT_EQ(p.endMs, 3'000);
  // Marks are kept; a B before A is replaced.
  p = proposeLoopRange(20'000, 0, 2'000, 6'000);
  EXPECT_EQ(p.startMs, 2'000);
  EXPECT_EQ(p.endMs, 6'000);
  // Only the unusable B is recomputed, from A and not from the position: 8'000 + 5'000 = 13'000.
  p = proposeLoopRange(20'000, 0, 8'000, 6'000);
  EXPECT_EQ(p.endMs, 13'000);
  // A position at the very end still leaves one millisecond.
  p = proposeLoopRange(20'000, 20'000, std::nullopt, std::nullopt);
  // The start is pulled back to duration - 1, so the range is never empty.
  EXPECT_EQ(p.startMs, 19'999);
  EXPECT_EQ(p.endMs, 20'000);
}

// The text is in seconds, while the limit and the result are in milliseconds. An empty result
// means the text is refused, which keeps it apart from a valid 0.
TEST(LoopRangeSheet, FieldConversion) {
  EXPECT_EQ(parseLoopSeconds(QStringLiteral("12.5"), 60'000), 12'500);
  // Surrounding spaces are ignored and the value is rounded to the nearest millisecond: 12'500.4
  // goes down here and 12'500.6 goes up in the next case.
  EXPECT_EQ(parseLoopSeconds(QStringLiteral(" 12.5004 "), 60'000), 12'500);
  EXPECT_EQ(parseLoopSeconds(QStringLiteral("12.5006"), 60'000), 12'501);
  EXPECT_EQ(parseLoopSeconds(QStringLiteral("0"), 60'000), 0);
  // The limit itself is accepted, because B may lie at the very end of the video.
  EXPECT_EQ(parseLoopSeconds(QStringLiteral("60"), 60'000), 60'000);
  EXPECT_FALSE(parseLoopSeconds(QStringLiteral("60.001"), 60'000));
  EXPECT_FALSE(parseLoopSeconds(QStringLiteral("-1"), 60'000));
  EXPECT_FALSE(parseLoopSeconds(QStringLiteral("abc"), 60'000));
  EXPECT_FALSE(parseLoopSeconds(QStringLiteral(""), 60'000));
  // Number parsers commonly accept inf and nan as doubles, so being parsed is not enough; the
  // value must also be finite.
  EXPECT_FALSE(parseLoopSeconds(QStringLiteral("inf"), 60'000));
  EXPECT_FALSE(parseLoopSeconds(QStringLiteral("nan"), 60'000));
  EXPECT_EQ(loopSecondsText(12'500), "12.500");
}

TEST(LoopRangeSheet, ChecksShowTheirMessages) {
  // The arguments are the duration, the proposed start and end, and the current position, which
  // the use buttons take over.
  LoopRangeSheet sheet(30'000, 1'000, 6'000, 15'000);
  EXPECT_EQ(sheet.startField()->text(), "1.000");
  EXPECT_EQ(sheet.endField()->text(), "6.000");
  EXPECT_EQ(sheet.validate(), (LoopRange{1'000, 6'000}));

  // 30 s parses, since the field conversion allows the duration itself, but a start there would
  // leave no room for an end.
  sheet.startField()->setText(QStringLiteral("30"));
  EXPECT_FALSE(sheet.validate()) << "the start must lie before the end of the video";
  EXPECT_EQ(sheet.startError()->text(), "起点须在视频范围内");
  // 7 s is a valid start by itself but lies after the end at 6 s, so the message moves to the end
  // field and the start's earlier one must go.
  sheet.startField()->setText(QStringLiteral("7"));
  EXPECT_FALSE(sheet.validate());
  // The sheet is never shown, so isVisible() would be false for every label; isHidden() tells
  // whether this label itself is hidden.
  EXPECT_TRUE(sheet.startError()->isHidden());
  EXPECT_EQ(sheet.endError()->text(), "终点须晚于起点，且不超过视频结尾");

  sheet.useStartButton()->click();
  EXPECT_EQ(sheet.startField()->text(), "15.000");
  sheet.endField()->setText(QStringLiteral("30.000"));
  EXPECT_EQ(sheet.validate(), (LoopRange{15'000, 30'000}));

  // At position 0 no start could come before the end, so only the start button is of use.
  LoopRangeSheet atStart(30'000, 0, 5'000, 0);
  EXPECT_FALSE(atStart.useEndButton()->isEnabled());
  EXPECT_TRUE(atStart.useStartButton()->isEnabled());
}

TEST(ZoomFocus, ConversionsBothWays) {
  const QSizeF square(900, 900);
  const double wide = 16.0 / 9.0;
  // The picture fills the width, and its height is 900 / (16/9) = 506.25, which leaves bars of
  // 196.875 above and below.
  EXPECT_DOUBLE_EQ(zoomContentSize(square, wide).height(), 506.25);
  const ZoomTransform t = zoomTransformForFocus(square, wide, VideoFocus(0.5, 0.5, 2));
  // A view point p is drawn at p * scale + t. Keeping the centre 450 in place at scale 2 needs t =
  // 450 - 900 = -450.
  EXPECT_DOUBLE_EQ(t.scale, 2.0);
  EXPECT_DOUBLE_EQ(t.tx, -450.0);
  EXPECT_DOUBLE_EQ(t.ty, -450.0);

  const VideoFocus original(0.3, 0.7, 2.5);
  // This view is wider than 16:9, so the bars are at the sides, unlike in the square view.
  const auto back = zoomFocusForTransform(QSizeF(1280, 600), wide,
                                          zoomTransformForFocus(QSizeF(1280, 600), wide, original));
  ASSERT_TRUE(back);
  EXPECT_NEAR(back->x(), 0.3, 1e-9);
  EXPECT_NEAR(back->y(), 0.7, 1e-9);
  EXPECT_NEAR(back->scale(), 2.5, 1e-9);

  EXPECT_FALSE(zoomFocusForTransform(square, wide, {1.01, 0, 0})) << "1.01 counts as not zoomed";
  EXPECT_TRUE(zoomFocusForTransform(square, wide, {1.03, 0, 0}));
  // Panned beyond the picture's edge: clamped.
  const auto edge = zoomFocusForTransform(square, wide, {2.0, 0, 400});
  ASSERT_TRUE(edge);
  // The view's centre shows the point (450 - 0) / 2 = 225 across, and 225 / 900 = 0.25. Downwards
  // it is (450 - 400) / 2 = 25, above the picture's top at 196.875, so y would be negative and
  // becomes 0.
  EXPECT_DOUBLE_EQ(edge->x(), 0.25);
  EXPECT_DOUBLE_EQ(edge->y(), 0.0);
}

TEST(ZoomableVideoView, AppliesTheFocusOnceTheAspectArrivesAndReportsGestures) {
  auto* child = new QLabel(QStringLiteral("picture"));
  ZoomableVideo view(child);
  view.resize(900, 900);
  // An empty entry stands for a zoom that was reset.
  std::vector<std::optional<VideoFocus>> reported;
  view.setFocusCallback([&](std::optional<VideoFocus> f) { reported.push_back(f); });
  view.setInitialFocus(VideoFocus(0.5, 0.5, 2));
  view.show();
  QCoreApplication::processEvents();
  EXPECT_DOUBLE_EQ(view.transform().scale, 1.0) << "no aspect ratio: no focus is applied";
  view.endGesture();
  EXPECT_TRUE(reported.empty()) << "and nothing is saved";

  // The focus set earlier has been kept and is applied now that the picture's box can be computed.
  view.setSourceAspectRatio(16.0 / 9.0);
  QCoreApplication::processEvents();
  EXPECT_DOUBLE_EQ(view.transform().scale, 2.0);
  EXPECT_DOUBLE_EQ(view.transform().tx, -450.0);
  EXPECT_TRUE(view.isZoomed());
  EXPECT_EQ(child->geometry(), QRect(-450, -450, 1800, 1800)) << "a plain child follows the transform";

  view.zoomAround(QPointF(450, 450), 10.0);
  EXPECT_DOUBLE_EQ(view.transform().scale, 4.0) << "the scale stays within 1..4";
  view.endGesture();
  // One report only: neither applying the initial focus nor zoomAround() called the callback, just
  // the end of the gesture.
  ASSERT_EQ(reported.size(), 1u);
  ASSERT_TRUE(reported[0]);
  EXPECT_NEAR(reported[0]->x(), 0.5, 1e-9);
  EXPECT_DOUBLE_EQ(reported[0]->scale(), 4.0);

  // A reset reports at once, without endGesture().
  view.reset();
  ASSERT_EQ(reported.size(), 2u);
  EXPECT_FALSE(reported[1]);
  EXPECT_FALSE(view.isZoomed());
}

// "重置缩放" stays whole and inside the view whatever happens to its font, style or the view
// after it appeared.
struct ResetPlacementCase {
  // Becomes the test name's suffix, so it must be unique and hold only letters, digits or
  // underscores.
  const char* name;
  QSize view;
  // May be empty; the test checks this first, since calling an empty std::function throws.
  std::function<void(ZoomableVideo&)> afterZoom;
  // Delays the first show() until after the zoom, so the button has to be placed when the view
  // appears.
  bool zoomWhileHidden = false;
};

class ZoomResetPlacement : public ::testing::TestWithParam<ResetPlacementCase> {};

TEST_P(ZoomResetPlacement, TheResetButtonIsWholeAndInsideTheView) {
  const ResetPlacementCase& c = GetParam();
  ZoomableVideo view(new QWidget);
  view.resize(c.view);
  view.setSourceAspectRatio(16.0 / 9.0);
  if (!c.zoomWhileHidden) view.show();
  QCoreApplication::processEvents();  // the (empty) initial focus is applied after the first frame
  view.zoomAround(QPointF(c.view.width() / 2.0, c.view.height() / 2.0), 3.0);
  if (c.afterZoom) c.afterZoom(view);
  view.show();
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  auto* reset = view.findChild<QPushButton*>(QStringLiteral("zoom_reset"));
  ASSERT_NE(reset, nullptr);
  ASSERT_TRUE(view.isZoomed());
  ASSERT_TRUE(reset->isVisible());
  EXPECT_TRUE(view.rect().contains(reset->geometry()))
      << reset->geometry().x() << "," << reset->geometry().y() << " " << reset->width() << "×" << reset->height();
  // 8 pixels of margin on each side. The 60 pixel view leaves 44, and a button that wants more
  // need only fill that.
  const int room = view.width() - 16;
  EXPECT_GE(reset->width(), std::min(reset->sizeHint().width(), room)) << "the label is not cut off";
  EXPECT_EQ(reset->height(), reset->sizeHint().height());
  if (reset->sizeHint().width() <= room) {
    // QRect::right() is left + width - 1, hence the extra 1: in a 900 pixel view the button's last
    // column is 891.
    EXPECT_EQ(reset->geometry().right(), view.width() - 1 - 8);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ZoomResetPlacement,
                         ::testing::Values(ResetPlacementCase{"Plain", {900, 500}, {}},
                                           ResetPlacementCase{"LargerFontAfterwards",
                                                              {900, 500},
                                                              [](ZoomableVideo& v) {
                                                                // The button is already placed when its size hint
                                                                // grows. As it is anchored on the right, it must
                                                                // move left as well as widen.
                                                                QFont font = v.font();
                                                                font.setPixelSize(30);
                                                                v.setFont(font);
                                                              }},
                                           ResetPlacementCase{"StyledAfterwards",
                                                              {900, 500},
                                                              [](ZoomableVideo& v) {
                                                                // The view's style sheet also applies to its
                                                                // children, so the button gains padding without
                                                                // being touched directly.
                                                                v.setStyleSheet(
                                                                    QStringLiteral("QPushButton{padding:10px 40px;}"));
                                                              }},
                                           ResetPlacementCase{"ZoomedWhileHidden", {900, 500}, {}, true},
                                           ResetPlacementCase{"NarrowerThanTheButton", {60, 300}, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ZoomableVideoView, ViewHookReceivesScaleAndPictureFocus) {
  ZoomableVideo view(new QWidget);
  // Exactly 16:9, so there are no bars and picture fractions equal view fractions.
  view.resize(1600, 900);
  double scale = 0;
  QPointF focus;
  view.setViewHook([&](double s, QPointF f) {
    scale = s;
    focus = f;
  });
  view.setSourceAspectRatio(16.0 / 9.0);
  // tx is 800 - 0.25 * 4800 = -400 and ty is 450 - 0.75 * 2700 = -1575. Both keep the view
  // covered, so no clamping changes the focus. The hook must run within this call, as no events
  // are processed before the checks.
  view.setTransform(zoomTransformForFocus(QSizeF(1600, 900), 16.0 / 9.0, VideoFocus(0.25, 0.75, 3)));
  EXPECT_DOUBLE_EQ(scale, 3.0);
  EXPECT_NEAR(focus.x(), 0.25, 1e-9);
  EXPECT_NEAR(focus.y(), 0.75, 1e-9);
}
