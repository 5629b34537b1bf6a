#pragma once

// The published state of the ghost overlay: whether it is on, its player (drawn over the
// reference in solo and follow mode), its offset and its corner label.

#include <QPointer>
#include <QString>

#include "core/ports/media_player_controller.h"

namespace vantelo {

struct PracticeGhostState {
  bool on = false;
  QPointer<MediaPlayerController> player;
  double offsetSec = 0.0;
  // "实验叠影" or "实验叠影 · 0.7×"
  QString label;
};

}  // namespace vantelo
