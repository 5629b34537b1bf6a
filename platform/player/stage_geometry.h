#pragma once

#include <QColor>
#include <QRectF>
#include <QSize>

#include "core/ports/media_player_controller.h"

namespace vantelo {

// The part of the picture a stage transform shows, in picture fractions ((0,0)–(1,1) is the
// whole picture): the transform's crop when it has one, else 1/zoom of each side around the
// focus point, kept inside the picture.
QRectF stageSourceRect(const VideoStageTransform& transform);

// A rotation tag in degrees clockwise, as one of 0, 90, 180 or 270 (the nearest quarter turn;
// negative and larger angles wrap around).
int quarterTurnDegrees(double degrees);

// The size a picture stored at `stored` is shown at once turned by `rotation` (0/90/180/270
// degrees clockwise): width and height swapped for a quarter turn.
QSize displayedSize(QSize stored, int rotation);

// The part of the stored picture that, turned by `rotation` degrees clockwise, shows `shown`
// (both in picture fractions: `shown` of the upright picture, the result of the stored one).
QRectF storedSourceRect(const QRectF& shown, int rotation);

// How an overlay is blended in two steps, the frame then its tint, so that the result equals
// the tinted frame shown at the style's opacity: over the picture P, the frame F at opacity
// f and then the tint T at alpha t give P·(1−o) + o·((1−a)·F + a·T) for the style's opacity
// o and tint alpha a, with f = o(1−a) ÷ (1−o·a) and t = o·a.
struct OverlayBlend {
  double frameOpacity = 1.0;
  QColor tint;  // invalid: none
};
OverlayBlend overlayBlend(const VideoOverlayStyle& style);

}  // namespace vantelo
