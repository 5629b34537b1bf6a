#pragma once

// The published state of the mode tabs, the compare stage and the compare offset bar.

#include <QList>
#include <QPointer>
#include <QString>

#include "core/ports/media_player_controller.h"
#include "features/practice/domain/entities/practice_session.h"

namespace vantelo {

struct PracticeCompareState {
  // The mode tabs shown, in order (a mode whose part is not there has no tab).
  QList<PracticeMode> modes;
  // The second player while it exists (compare mode only); the stage shows its picture.
  QPointer<MediaPlayerController> secondary;
  // A second video is being prepared: the pick buttons read "正在准备对比视频…" and are disabled.
  bool pending = false;
  // The right side's name in the bar: "第二路", "同片" or "未选择录像".
  QString rightLabel;
  // "同片" works only with a second video file on the pack.
  bool canClear = false;
  QString listen = QStringLiteral("left");
  double offsetSec = 0.0;
  bool offsetEnabled = true;
  // The right picture is mirrored with the stage.
  bool mirrored = false;
  // One of the dancer's takes is on the right: the bar offers its mirror button
  // ("录像镜面 ON" / "录像镜面 OFF").
  bool hasTake = false;
  bool takeMirrored = false;
  // Counts repaints of the compare offset bar.
  int compareTick = 0;
};

}  // namespace vantelo
