#pragma once

#include <QRectF>

#include "core/ports/media_player_controller.h"

namespace vantelo {

// The part of the picture a stage transform shows, in picture fractions ((0,0)–(1,1) is the
// whole picture): the transform's crop when it has one, else 1/zoom of each side around the
// focus point, kept inside the picture.
QRectF stageSourceRect(const VideoStageTransform& transform);

}  // namespace vantelo
