#pragma once

// The sections of the published practice state that the angles strip, the progress matrix
// entry and the annotation entry draw.

#include <QList>
#include <QString>
#include <optional>

#include "features/media_library/domain/entities/pack_angle.h"

namespace vantelo {

// The angles strip in "节拍与进阶": "正面", one button per angle, "+侧", "+背".
struct PracticeAnglesState {
  // Nothing is shown without a pack.
  bool shown = false;
  QList<PackAngle> angles;
  // None: the main ("front") video is active.
  std::optional<QString> activeAngleId;
  // A switch or an attachment is under way: the buttons wait for it.
  bool busy = false;
  int stripScroll = 0;
};

// "练过标记" in the slots strip: the number of stored marks after " ·" when there are any.
struct PracticeProgressState {
  int markCount = 0;
};

}  // namespace vantelo
