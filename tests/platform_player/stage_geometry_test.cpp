#include "stage_geometry.h"

#include <cmath>
#include <gtest/gtest.h>

namespace vantelo {
namespace {

struct GeometryCase {
  double zoom;
  QPointF focus;
  QRectF expected;
};

class StageGeometryTest : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(StageGeometryTest, ZoomAroundFocusStaysInsideThePicture) {
  VideoStageTransform transform;
  transform.zoom = GetParam().zoom;
  transform.focus = GetParam().focus;
  const QRectF rect = stageSourceRect(transform);
  EXPECT_NEAR(rect.x(), GetParam().expected.x(), 1e-9);
  EXPECT_NEAR(rect.y(), GetParam().expected.y(), 1e-9);
  EXPECT_NEAR(rect.width(), GetParam().expected.width(), 1e-9);
  EXPECT_NEAR(rect.height(), GetParam().expected.height(), 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StageGeometryTest,
    ::testing::Values(GeometryCase{1.0, {0.5, 0.5}, {0, 0, 1, 1}},
                      GeometryCase{1.0, {0.9, 0.1}, {0, 0, 1, 1}},  // no zoom: focus is irrelevant
                      GeometryCase{2.0, {0.5, 0.5}, {0.25, 0.25, 0.5, 0.5}},
                      GeometryCase{2.0, {0.0, 1.0}, {0.0, 0.5, 0.5, 0.5}},  // clamped into the picture
                      GeometryCase{4.0, {0.75, 0.25}, {0.625, 0.125, 0.25, 0.25}},
                      GeometryCase{0.5, {0.5, 0.5}, {0, 0, 1, 1}}));  // zoom below 1 shows the whole

struct TurnCase {
  int rotation;
  QRectF shown;   // of the upright picture
  QRectF stored;  // of the picture as stored
};

class StoredSourceRectTest : public ::testing::TestWithParam<TurnCase> {};

// A stored picture's corner (x, y) turned clockwise by a quarter lands at (1 - y, x) upright.
TEST_P(StoredSourceRectTest, MapsTheUprightPartToTheStoredOne) {
  const QRectF rect = storedSourceRect(GetParam().shown, GetParam().rotation);
  EXPECT_NEAR(rect.x(), GetParam().stored.x(), 1e-9);
  EXPECT_NEAR(rect.y(), GetParam().stored.y(), 1e-9);
  EXPECT_NEAR(rect.width(), GetParam().stored.width(), 1e-9);
  EXPECT_NEAR(rect.height(), GetParam().stored.height(), 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StoredSourceRectTest,
    ::testing::Values(TurnCase{0, {0.1, 0.2, 0.3, 0.4}, {0.1, 0.2, 0.3, 0.4}},
                      TurnCase{90, {0.0, 0.0, 0.5, 0.5}, {0.0, 0.5, 0.5, 0.5}},  // upright top left: stored bottom left
                      TurnCase{90, {0.1, 0.2, 0.3, 0.4}, {0.2, 0.6, 0.4, 0.3}},
                      TurnCase{180, {0.1, 0.2, 0.3, 0.4}, {0.6, 0.4, 0.3, 0.4}},
                      TurnCase{270, {0.0, 0.0, 0.5, 0.5}, {0.5, 0.0, 0.5, 0.5}},  // upright top left: stored top right
                      TurnCase{270, {0.1, 0.2, 0.3, 0.4}, {0.4, 0.1, 0.4, 0.3}},
                      TurnCase{90, {0.0, 0.0, 1.0, 1.0}, {0.0, 0.0, 1.0, 1.0}}));

struct QuarterCase {
  double degrees;
  int quarter;
  QSize shown;  // of a 320×180 picture
};

class QuarterTurnTest : public ::testing::TestWithParam<QuarterCase> {};

TEST_P(QuarterTurnTest, RoundsToAQuarterAndSwapsTheSidesOfAQuarterTurn) {
  const int quarter = quarterTurnDegrees(GetParam().degrees);
  EXPECT_EQ(quarter, GetParam().quarter);
  EXPECT_EQ(displayedSize(QSize(320, 180), quarter), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Cases, QuarterTurnTest,
                         ::testing::Values(QuarterCase{0, 0, {320, 180}}, QuarterCase{90, 90, {180, 320}},
                                           QuarterCase{180, 180, {320, 180}}, QuarterCase{270, 270, {180, 320}},
                                           QuarterCase{360, 0, {320, 180}}, QuarterCase{-90, 270, {180, 320}},
                                           QuarterCase{450, 90, {180, 320}}, QuarterCase{89, 90, {180, 320}},
                                           QuarterCase{std::nan(""), 0, {320, 180}}));

}  // namespace
}  // namespace vantelo

namespace vantelo {
namespace {

// The stage's own crop (the part of the picture its video view covers) wins over zoom and
// focus, kept inside the picture.
TEST(StageGeometry, TheStagesCropIsDrawnAsGiven) {
  VideoStageTransform transform;
  transform.zoom = 2.0;
  transform.focus = QPointF(0.5, 0.5);
  transform.crop = QRectF(0.125, 0.25, 0.75, 0.5);
  EXPECT_EQ(stageSourceRect(transform), QRectF(0.125, 0.25, 0.75, 0.5));
  transform.crop = QRectF(0.5, -0.25, 0.75, 0.5);
  EXPECT_EQ(stageSourceRect(transform), QRectF(0.5, 0.0, 0.5, 0.25));
}

}  // namespace
}  // namespace vantelo
