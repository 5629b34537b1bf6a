#pragma once

// The takes of one pack as the practice screen lists them, newest first. A pack may remember a
// recording older than takes (its last follow recording path): such a file becomes one take,
// "legacy_" + the sanitised pack id, that must be calibrated by hand. Its video is copied into
// the library once; the pack then remembers the library's copy (adoptedPath), so a later load —
// also after the dancer deleted that take — never copies the old file again.

#include <QList>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

#include "core/time/local_date_time.h"
#include "features/recording/domain/take_repository.h"

namespace vantelo {

struct PackTakeSource {
  QString packId;
  std::optional<QString> lastFollowRecordingPath;
  QString referencePath;  // the pack's main video
  DateTime packCreatedAt;
  bool mirrorDefault = false;
};

struct PackTakeList {
  QList<PracticeTake> takes;
  // Set when an older recording became a take: the path the pack is to remember instead.
  std::optional<QString> adoptedPath;
};

QCoro::Task<PackTakeList> loadPackTakes(TakeRepository* takes, PackTakeSource source);

}  // namespace vantelo
