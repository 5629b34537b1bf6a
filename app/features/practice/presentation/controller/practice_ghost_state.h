#pragma once

// The published state of the ghost overlay: whether it is on, its player (drawn over the
// reference in solo and follow mode), its offset and its corner label.

#include <QColor>
#include <QPointer>
#include <QString>

#include "core/ports/media_player_controller.h"

namespace vantelo {

// How the ghost is laid over the reference: its frame washed with a faint orange and the
// washed layer shown at 58 %.
inline constexpr double kGhostOpacity = 0.58;
inline constexpr QRgb kGhostTint = 0x22FF6B00;

struct PracticeGhostState {
  bool on = false;
  // Drawn over the reference (solo and follow mode); in comparison mode the ghost keeps step
  // but is not drawn, and its player decodes no frames.
  bool drawn = false;
  QPointer<MediaPlayerController> player;
  double offsetSec = 0.0;
  // "实验叠影" or "实验叠影 · 0.7×"
  QString label;
};

}  // namespace vantelo
