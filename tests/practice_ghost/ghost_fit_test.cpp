// Fitting a second picture inside the reference picture: the fitted rectangle, and where the
// fitted picture lands in a view that shows part of the reference (zoomed and panned).

#include <gtest/gtest.h>

#include "core/ports/video_stage_layout.h"

using namespace vantelo;

namespace {

void expectRect(const QRectF& actual, const QRectF& expected) {
  EXPECT_NEAR(actual.x(), expected.x(), 1e-9);
  EXPECT_NEAR(actual.y(), expected.y(), 1e-9);
  EXPECT_NEAR(actual.width(), expected.width(), 1e-9);
  EXPECT_NEAR(actual.height(), expected.height(), 1e-9);
}

struct FitCase {
  const char* name;
  QRectF box;
  double aspect;
  QRectF expected;
};

void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

class FitAspectInside : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitAspectInside, IsTheLargestCentredRectangleOfThatShape) {
  expectRect(fitAspectInside(GetParam().box, GetParam().aspect), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FitAspectInside,
    ::testing::Values(FitCase{"webcamInWide", QRectF(0, 0, 1600, 900), 4.0 / 3.0, QRectF(200, 0, 1200, 900)},
                      FitCase{"wideInWebcam", QRectF(0, 0, 640, 480), 16.0 / 9.0, QRectF(0, 60, 640, 360)},
                      FitCase{"portraitInWide", QRectF(0, 0, 1600, 900), 9.0 / 16.0, QRectF(546.875, 0, 506.25, 900)},
                      FitCase{"sameShape", QRectF(10, 20, 160, 90), 16.0 / 9.0, QRectF(10, 20, 160, 90)},
                      FitCase{"offsetBox", QRectF(100, 50, 400, 400), 2.0, QRectF(100, 150, 400, 200)},
                      FitCase{"unknownAspect", QRectF(0, 0, 320, 180), 0.0, QRectF(0, 0, 320, 180)},
                      FitCase{"negativeAspect", QRectF(0, 0, 320, 180), -1.0, QRectF(0, 0, 320, 180)}),
    [](const auto& info) { return std::string(info.param.name); });

struct PlacementCase {
  const char* name;
  QRectF crop;  // of the reference picture, shown by the view
  double pictureAspect;
  double overlayAspect;
  QRectF target;  // fractions of the view
  QRectF source;  // fractions of the overlay picture
};

void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }

class OverlayPlacement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(OverlayPlacement, FitsTheOverlayInsideThePictureAndFollowsTheCrop) {
  const PlacementCase& p = GetParam();
  const VideoOverlayPlacement placement = videoOverlayPlacement(p.crop, p.pictureAspect, p.overlayAspect);
  expectRect(placement.target, p.target);
  expectRect(placement.source, p.source);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OverlayPlacement,
    ::testing::Values(
        // A 4:3 webcam over a 16:9 lesson: centred, an eighth of the width free on each side.
        PlacementCase{"webcamOverWide", QRectF(0, 0, 1, 1), 16.0 / 9.0, 4.0 / 3.0, QRectF(0.125, 0, 0.75, 1),
                      QRectF(0, 0, 1, 1)},
        // A 16:9 take over a 4:3 lesson: bars above and below.
        PlacementCase{"wideOverWebcam", QRectF(0, 0, 1, 1), 4.0 / 3.0, 16.0 / 9.0, QRectF(0, 0.125, 1, 0.75),
                      QRectF(0, 0, 1, 1)},
        PlacementCase{"sameShape", QRectF(0, 0, 1, 1), 16.0 / 9.0, 16.0 / 9.0, QRectF(0, 0, 1, 1), QRectF(0, 0, 1, 1)},
        // Zoomed 2× on the left half: the webcam's left half fills the view from a quarter on.
        PlacementCase{"zoomedLeft", QRectF(0, 0, 0.5, 1), 16.0 / 9.0, 4.0 / 3.0, QRectF(0.25, 0, 0.75, 1),
                      QRectF(0, 0, 0.5, 1)},
        // Zoomed 2× around the centre: the webcam covers the whole view, its middle shown.
        PlacementCase{"zoomedCentre", QRectF(0.25, 0.25, 0.5, 0.5), 16.0 / 9.0, 4.0 / 3.0, QRectF(0, 0, 1, 1),
                      QRectF(1.0 / 6.0, 0.25, 2.0 / 3.0, 0.5)},
        // Zoomed onto the bar beside the webcam: nothing of it is seen.
        PlacementCase{"zoomedOnTheBar", QRectF(0, 0, 0.1, 0.5), 16.0 / 9.0, 4.0 / 3.0, QRectF(), QRectF()},
        PlacementCase{"noCrop", QRectF(), 16.0 / 9.0, 4.0 / 3.0, QRectF(), QRectF()},
        PlacementCase{"unknownReference", QRectF(0, 0, 1, 1), 0.0, 4.0 / 3.0, QRectF(), QRectF()}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
