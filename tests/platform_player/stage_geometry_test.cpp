#include "stage_geometry.h"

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
                      GeometryCase{1.0, {0.9, 0.1}, {0, 0, 1, 1}},           // no zoom: focus is irrelevant
                      GeometryCase{2.0, {0.5, 0.5}, {0.25, 0.25, 0.5, 0.5}},
                      GeometryCase{2.0, {0.0, 1.0}, {0.0, 0.5, 0.5, 0.5}},   // clamped into the picture
                      GeometryCase{4.0, {0.75, 0.25}, {0.625, 0.125, 0.25, 0.25}},
                      GeometryCase{0.5, {0.5, 0.5}, {0, 0, 1, 1}}));         // zoom below 1 shows the whole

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
