#pragma once

// A dance pack: one imported dance video and everything set up for practising it. An immutable
// value: every change builds a new pack (copyWith, cycleProgress) and lists are never changed in
// place once the pack is built.

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

#include "core/json/json_io.h"
#include "core/time/local_date_time.h"
#include "features/media_library/domain/entities/pack_angle.h"
#include "features/media_library/domain/entities/practice_slot.h"
#include "features/media_library/domain/entities/progress_cell.h"
#include "features/media_library/domain/entities/training_plan.h"
#include "features/media_library/domain/entities/video_focus_map.h"
#include "features/practice/domain/entities/pack_beats.h"
#include "features/practice_annotations/practice_annotation.h"

namespace vantelo {

// Arguments of DancePack::copyWith, in alphabetical order (designated initializers must follow
// it: `pack.copyWith({.lastPositionMs = 1200, .lastSpeed = 0.7})`).
// An absent value keeps the field, so a value can never clear one. The clear flags:
//  clearCompareVideo clears compareVideoPath and compareTakeId, whatever values are given;
//  clearCompareTake clears compareTakeId (compareVideoPath follows the normal rule);
//  clearActiveAngle clears activeAngleId.
// id, createdAt, tags, motionDatasetPath and motionSourceHash never change.
struct DancePackChange {
  std::optional<QString> activeAngleId;
  std::optional<QList<PackAngle>> angles;
  std::optional<QList<PracticeAnnotation>> annotations;
  std::optional<PackBeats> beats;
  bool clearActiveAngle = false;
  bool clearCompareTake = false;
  bool clearCompareVideo = false;
  std::optional<QString> compareListen;
  std::optional<double> compareOffsetSec;
  std::optional<QString> compareTakeId;
  std::optional<QString> compareVideoPath;
  std::optional<QString> countIn;
  std::optional<QString> coverPath;
  std::optional<QString> lastFollowRecordingPath;
  std::optional<QString> lastLoopMode;
  std::optional<qint64> lastPositionMs;
  std::optional<QString> lastSlotId;
  std::optional<double> lastSpeed;
  std::optional<bool> mirrorDefault;
  std::optional<bool> muted;
  std::optional<int> preparationSeconds;
  std::optional<QList<ProgressCell>> progressMarks;
  std::optional<QList<PracticeSlot>> slots;
  std::optional<QString> title;
  std::optional<TrainingPlan> trainingPlan;
  std::optional<DateTime> updatedAt;
  std::optional<VideoFocusMap> videoFocus;
  std::optional<QString> videoPath;
};

// What a media path of a pack is for.
enum class PackMediaKind {
  MainVideo,         // videoPath
  Cover,             // coverPath
  CompareVideo,      // compareVideoPath of a comparison imported as a file
  TakeCompareVideo,  // compareVideoPath when the comparison is a take's video (compareTakeId set)
  FollowRecording,   // lastFollowRecordingPath, a take's video
  AngleVideo,        // an angle's videoPath
};

// One media path of a pack. `angleIndex` is the angle's position for an AngleVideo, else -1.
struct PackMediaPath {
  PackMediaKind kind;
  QString path;
  qsizetype angleIndex = -1;

  // A file of the pack itself, which deleting the pack may remove; a take's video belongs to
  // the take.
  bool ownedByPack() const { return kind != PackMediaKind::TakeCompareVideo && kind != PackMediaKind::FollowRecording; }
  friend bool operator==(const PackMediaPath&, const PackMediaPath&) = default;
};

// The keys of the stored pack object that hold media paths, in the order mediaPaths() lists
// them; each object of "angles" holds its own kAngleMediaKey after them. The comparison's kind
// here is CompareVideo whichever source it has.
struct PackMediaField {
  const char* key;
  PackMediaKind kind;
};
inline constexpr std::array<PackMediaField, 4> kPackMediaFields{
    {{"videoPath", PackMediaKind::MainVideo},
     {"coverPath", PackMediaKind::Cover},
     {"compareVideoPath", PackMediaKind::CompareVideo},
     {"lastFollowRecordingPath", PackMediaKind::FollowRecording}}};
inline constexpr char kAngleMediaKey[] = "videoPath";

// The member defaults are those of a pack read from an object holding only its id (createdAt
// aside, which a reader sets to now).
struct DancePack {
  QString id;  // "pack_" + creation time in ms; never changes
  QString title = QStringLiteral("未命名舞段");
  QString videoPath;   // main video inside pack_videos; may be empty
  DateTime createdAt;  // never changes
  std::optional<DateTime> updatedAt;
  // The pack's `slots` (JSON key "slots"), in display order. Named slots because `slots`
  // is a keyword macro of Qt.
  QList<PracticeSlot> slots;
  double lastSpeed = 1.0;
  int preparationSeconds = 0;  // 0, 3 or 5
  // "5, 6, 7, 8" clicked at the practice tempo: "start" before playback starts, "everyPass" also
  // before each loop pass; empty: none. JSON "countIn", written only when set, so that files
  // without it stay as they were and older readers ignore it.
  QString countIn;
  qint64 lastPositionMs = 0;
  QString lastLoopMode = QStringLiteral("auto");  // "auto", "none", "ab", "eightCount"
  bool muted = true;
  bool mirrorDefault = false;
  std::optional<QString> lastSlotId;
  std::optional<QString> lastFollowRecordingPath;
  std::optional<QString> compareVideoPath;
  std::optional<QString> compareTakeId;
  double compareOffsetSec = 0.0;
  QString compareListen = QStringLiteral("left");  // "left", "right", "mute"
  std::optional<QString> coverPath;
  QStringList tags;
  PackBeats beats;
  QList<PackAngle> angles;               // order of adding
  std::optional<QString> activeAngleId;  // absent = main video
  QList<ProgressCell> progressMarks;     // non-zero levels only
  QList<PracticeAnnotation> annotations;
  std::optional<TrainingPlan> trainingPlan;
  VideoFocusMap videoFocus;                  // key: angle id or "primary"
  std::optional<QString> motionDatasetPath;  // carried through unchanged
  std::optional<QString> motionSourceHash;   // carried through unchanged

  DancePack copyWith(const DancePackChange& change) const;

  // The video shown: the active angle's video when activeAngleId names an existing angle,
  // otherwise videoPath.
  QString activeVideoPath() const;

  // Every non-empty media path of the pack with its kind: the main video, the cover, the
  // comparison, the last follow recording, then each angle's video in order. The one list of
  // which fields are media: in-use checks, deletion, repair and the backup all read it.
  QList<PackMediaPath> mediaPaths() const;
  // True when one of mediaPaths() names `file` (compared after normalisation).
  bool refersTo(const QString& file) const;
  // A copy with the path at `entry` (one of mediaPaths()) replaced by `path`.
  DancePack withMediaPath(const PackMediaPath& entry, const QString& path) const;

  // Level (0…2) of the first mark of slotId at the same speed (|difference| < 0.001), else 0.
  int progressLevel(const QString& slotId, double speed) const;
  // The next level 0 → 1 → 2 → 0: appends, updates (keeping the stored speed) or removes the
  // mark, and stamps updatedAt with now.
  DancePack cycleProgress(const QString& slotId, double speed) const;

  // The stored object, keys in the fixed order of the pack index.
  Json toJson() const;
  // Reads a stored object. Fails with a TypeError when id is missing or not text, when a typed
  // key holds another type, when annotations holds a non-object, and with the member's own error
  // when a training plan, focus or annotation is invalid.
  static DancePack fromJson(const Json& object);

  friend bool operator==(const DancePack&, const DancePack&) = default;
};

// Two speeds are the same when they differ by less than 0.001.
inline bool sameSpeed(double a, double b) { return (a > b ? a - b : b - a) < 0.001; }

}  // namespace vantelo
