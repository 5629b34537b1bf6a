/*
 * Converts a pack to and from its JSON record and derives changed copies of it. The methods leave
 * the pack they are called on untouched: copyWith, cycleProgress and withMediaPath each return a
 * new value that the caller has to store. Media files are reached through one list, mediaPaths,
 * which refersTo searches and whose entries withMediaPath accepts to write a path back. What
 * toJson leaves out, fromJson restores as unset or empty, so the two have to change together.
 */
#include "features/media_library/domain/entities/dance_pack.h"

#include "core/errors.h"
#include "core/fs/library_bounds.h"
#include "core/fs/paths.h"

namespace vantelo {

namespace {

// An absent key or a value that is no array gives an empty list, and elements that are not objects
// are skipped: [{…}, 3, null] yields one item. An error thrown by T::fromJson for an object
// element still reaches the caller.
template <typename T>
QList<T> readLenientList(const Json& object, const char* key) {
  QList<T> out;
  const Json* list = json::field(object, key);
  if (!list || !list->is_array()) return out;
  for (const Json& element : *list) {
    if (element.is_object()) out.append(T::fromJson(element));
  }
  return out;
}

template <typename T>
Json listJson(const QList<T>& items) {
  Json list = Json::array();
  list.get_ref<Json::array_t&>().reserve(static_cast<std::size_t>(items.size()));
  for (const T& item : items) list.push_back(item.toJson());
  return list;
}

// Absent and unparsable dates both come back as nullopt, so the caller chooses the fallback.
std::optional<DateTime> readDate(const Json& object, const char* key) {
  const auto text = json::optString(object, key);
  if (!text) return std::nullopt;
  return DateTime::tryParse(*text);
}

// Accepts 0, 3 or 5 and turns everything else into 0. The comparison is made on the double, before
// the conversion, so 3.5 becomes 0 instead of being cut down to 3.
int readPreparationSeconds(const Json& object) {
  const Json* v = json::field(object, "preparationSeconds");
  if (!v || !v->is_number()) return 0;
  const double d = v->get<double>();
  if (d != 0 && d != 3 && d != 5) return 0;
  return static_cast<int>(json::asInt(*v, "preparationSeconds"));
}

}  // namespace

// An unset member of the change keeps the current value. Since unset cannot also mean "remove",
// removal has flags of its own, and a flag wins over a value given in the same change. Optional
// fields without a flag, such as coverPath or trainingPlan, can be replaced here but not emptied.
DancePack DancePack::copyWith(const DancePackChange& c) const {
  DancePack n = *this;
  if (c.title) n.title = *c.title;
  if (c.videoPath) n.videoPath = *c.videoPath;
  if (c.updatedAt) n.updatedAt = c.updatedAt;
  if (c.slots) n.slots = *c.slots;
  if (c.lastSpeed) n.lastSpeed = *c.lastSpeed;
  if (c.preparationSeconds) n.preparationSeconds = *c.preparationSeconds;
  if (c.countIn) n.countIn = *c.countIn;
  if (c.lastPositionMs) n.lastPositionMs = *c.lastPositionMs;
  if (c.lastLoopMode) n.lastLoopMode = *c.lastLoopMode;
  if (c.muted) n.muted = *c.muted;
  if (c.mirrorDefault) n.mirrorDefault = *c.mirrorDefault;
  if (c.lastSlotId) n.lastSlotId = c.lastSlotId;
  if (c.lastFollowRecordingPath) n.lastFollowRecordingPath = c.lastFollowRecordingPath;
  // The take id qualifies the compare video, so both go together; a path or take id in the same
  // change is ignored.
  if (c.clearCompareVideo) {
    n.compareVideoPath.reset();
    n.compareTakeId.reset();
  } else {
    if (c.compareVideoPath) n.compareVideoPath = c.compareVideoPath;
    // A new compare path alone keeps the old take id, and mediaPaths would go on listing the file
    // as a take. A change to a video that is no take must therefore set clearCompareTake.
    if (c.clearCompareTake) {
      n.compareTakeId.reset();
    } else if (c.compareTakeId) {
      n.compareTakeId = c.compareTakeId;
    }
  }
  if (c.compareOffsetSec) n.compareOffsetSec = *c.compareOffsetSec;
  if (c.compareListen) n.compareListen = *c.compareListen;
  if (c.coverPath) n.coverPath = c.coverPath;
  if (c.beats) n.beats = *c.beats;
  if (c.angles) n.angles = *c.angles;
  if (c.clearActiveAngle) {
    n.activeAngleId.reset();
  } else if (c.activeAngleId) {
    n.activeAngleId = c.activeAngleId;
  }
  if (c.progressMarks) n.progressMarks = *c.progressMarks;
  if (c.annotations) n.annotations = *c.annotations;
  if (c.trainingPlan) n.trainingPlan = c.trainingPlan;
  if (c.videoFocus) n.videoFocus = *c.videoFocus;
  return n;
}

// An active id that matches no angle falls back to the main video, so a stale id does no harm.
QString DancePack::activeVideoPath() const {
  if (!activeAngleId) return videoPath;
  for (const PackAngle& a : angles) {
    if (a.id == *activeAngleId) return a.videoPath;
  }
  return videoPath;
}

// Level 0 has no cell of its own: a missing cell reads as 0.
int DancePack::progressLevel(const QString& slotId, double speed) const {
  for (const ProgressCell& c : progressMarks) {
    if (c.slotId == slotId && sameSpeed(c.speed, speed)) return c.level;
  }
  return 0;
}

// Steps the level 0 → 1 → 2 → 0. From 2, (2 + 1) % 3 is 0 and the cell is removed; from 0 a cell
// with level 1 is appended.
DancePack DancePack::cycleProgress(const QString& slotId, double speed) const {
  const int next = (progressLevel(slotId, speed) + 1) % 3;
  QList<ProgressCell> marks = progressMarks;
  qsizetype found = -1;
  for (qsizetype i = 0; i < marks.size(); ++i) {
    // Has to be the same match as in progressLevel, or the level read and the cell replaced could
    // belong to different entries.
    if (marks[i].slotId == slotId && sameSpeed(marks[i].speed, speed)) {
      found = i;
      break;
    }
  }
  if (next != 0) {
    if (found < 0) {
      marks.append(ProgressCell{slotId, speed, next});
    } else {
      marks[found] = marks[found].copyWith(next);
    }
  } else if (found >= 0) {
    marks.removeAt(found);
  }
  // Designated initializers must follow the declaration order of DancePackChange.
  return copyWith({.progressMarks = std::move(marks), .updatedAt = DateTime::now()});
}

// Unset optionals and some empty values (annotations, videoFocus, countIn, progressMarks) are
// omitted, while slots, tags and angles are written even when empty.
Json DancePack::toJson() const {
  Json j = jsonObject(29);
  j["id"] = jsonString(id);
  j["title"] = jsonString(title);
  if (!annotations.isEmpty()) j["annotations"] = listJson(annotations);
  j["videoPath"] = jsonString(videoPath);
  j["createdAt"] = jsonString(createdAt.toIso8601());
  if (updatedAt) j["updatedAt"] = jsonString(updatedAt->toIso8601());
  j["slots"] = listJson(slots);
  if (trainingPlan) j["trainingPlan"] = trainingPlan->toJson();
  if (!videoFocus.isEmpty()) j["videoFocus"] = videoFocus.toJson();
  j["preparationSeconds"] = preparationSeconds;
  if (!countIn.isEmpty()) j["countIn"] = jsonString(countIn);
  j["lastSpeed"] = lastSpeed;
  j["lastPositionMs"] = lastPositionMs;
  j["lastLoopMode"] = jsonString(lastLoopMode);
  j["muted"] = muted;
  j["mirrorDefault"] = mirrorDefault;
  if (lastSlotId) j["lastSlotId"] = jsonString(*lastSlotId);
  if (lastFollowRecordingPath) j["lastFollowRecordingPath"] = jsonString(*lastFollowRecordingPath);
  if (compareVideoPath) j["compareVideoPath"] = jsonString(*compareVideoPath);
  if (compareTakeId) j["compareTakeId"] = jsonString(*compareTakeId);
  j["compareOffsetSec"] = compareOffsetSec;
  j["compareListen"] = jsonString(compareListen);
  if (coverPath) j["coverPath"] = jsonString(*coverPath);
  Json tagList = Json::array();
  for (const QString& t : tags) tagList.push_back(jsonString(t));
  j["tags"] = std::move(tagList);
  j["beats"] = beats.toJson();
  j["angles"] = listJson(angles);
  if (activeAngleId) j["activeAngleId"] = jsonString(*activeAngleId);
  if (!progressMarks.isEmpty()) j["progressMarks"] = listJson(progressMarks);
  if (motionDatasetPath) j["motionDatasetPath"] = jsonString(*motionDatasetPath);
  if (motionSourceHash) j["motionSourceHash"] = jsonString(*motionSourceHash);
  return j;
}

// Lists the non-empty media paths. A media field missing here is invisible to refersTo, so the
// clean-up could take its file for unused, and the path repair would pass it over.
QList<PackMediaPath> DancePack::mediaPaths() const {
  QList<PackMediaPath> out;
  out.reserve(4 + angles.size());
  const auto add = [&](PackMediaKind kind, const std::optional<QString>& p, qsizetype angle = -1) {
    if (p && !p->isEmpty()) out.append(PackMediaPath{kind, *p, angle});
  };
  add(PackMediaKind::MainVideo, videoPath);
  add(PackMediaKind::Cover, coverPath);
  // The take id alone decides the kind; the path is not looked at.
  add(compareTakeId ? PackMediaKind::TakeCompareVideo : PackMediaKind::CompareVideo, compareVideoPath);
  add(PackMediaKind::FollowRecording, lastFollowRecordingPath);
  // The index is the position in `angles`, not in the result: if angle 0 has an empty path, the
  // first angle entry carries 1.
  for (qsizetype i = 0; i < angles.size(); ++i) add(PackMediaKind::AngleVideo, angles[i].videoPath, i);
  return out;
}

// Compares with path::equals, not as plain strings; listUses relies on this answer before a file
// is removed.
bool DancePack::refersTo(const QString& file) const {
  for (const PackMediaPath& media : mediaPaths()) {
    if (path::equals(media.path, file)) return true;
  }
  return false;
}

// Replaces only the path, leaving updatedAt and the take id alone. The number and order of angles
// stay the same, so entries taken from the original pack still fit after several replacements, as
// repairedPack needs.
DancePack DancePack::withMediaPath(const PackMediaPath& entry, const QString& path) const {
  DancePack n = *this;
  switch (entry.kind) {
    case PackMediaKind::MainVideo:
      n.videoPath = path;
      break;
    case PackMediaKind::Cover:
      n.coverPath = path;
      break;
    case PackMediaKind::CompareVideo:
    case PackMediaKind::TakeCompareVideo:
      n.compareVideoPath = path;
      break;
    case PackMediaKind::FollowRecording:
      n.lastFollowRecordingPath = path;
      break;
    case PackMediaKind::AngleVideo:
      // An index outside this pack's angles yields an unchanged copy.
      if (entry.angleIndex >= 0 && entry.angleIndex < n.angles.size()) n.angles[entry.angleIndex].videoPath = path;
      break;
  }
  return n;
}

// Strict about the id and annotations, lenient about much of the rest, where defaults stand in. An
// exception from here ends decodePackIndex, so one rejected pack fails the whole index.
DancePack DancePack::fromJson(const Json& object) {
  json::requireObject(object, "pack");
  DancePack p;
  p.id = requireSafeRecordId(json::reqString(object, "id"), "pack");
  p.title = json::optString(object, "title").value_or(QStringLiteral("未命名舞段"));
  p.videoPath = json::optString(object, "videoPath").value_or(QString());
  // A missing or unreadable creation date becomes the time of loading, and so differs between
  // loads until the pack is saved.
  p.createdAt = readDate(object, "createdAt").value_or(DateTime::now());
  p.updatedAt = readDate(object, "updatedAt");
  p.slots = readLenientList<PracticeSlot>(object, "slots");
  p.preparationSeconds = readPreparationSeconds(object);
  p.countIn = json::optString(object, "countIn").value_or(QString());
  p.lastSpeed = json::optNumber(object, "lastSpeed").value_or(1.0);
  p.lastPositionMs = json::optInt(object, "lastPositionMs").value_or(0);
  p.lastLoopMode = json::optString(object, "lastLoopMode").value_or(QStringLiteral("auto"));
  p.muted = json::optBool(object, "muted").value_or(true);
  p.mirrorDefault = json::optBool(object, "mirrorDefault").value_or(false);
  p.lastSlotId = json::optString(object, "lastSlotId");
  p.lastFollowRecordingPath = json::optString(object, "lastFollowRecordingPath");
  p.compareVideoPath = json::optString(object, "compareVideoPath");
  p.compareTakeId = json::optString(object, "compareTakeId");
  p.compareOffsetSec = json::optNumber(object, "compareOffsetSec").value_or(0.0);
  p.compareListen = json::optString(object, "compareListen").value_or(QStringLiteral("left"));
  p.coverPath = json::optString(object, "coverPath");
  if (const Json* tags = json::optList(object, "tags")) {
    for (const Json& t : *tags) {
      if (t.is_string()) p.tags.append(qstr(t.get_ref<const std::string&>()));
    }
  }
  if (const Json* beats = json::field(object, "beats"); beats && beats->is_object()) {
    p.beats = PackBeats::fromJson(*beats);
  }
  p.angles = readLenientList<PackAngle>(object, "angles");
  p.activeAngleId = json::optString(object, "activeAngleId");
  p.progressMarks = readLenientList<ProgressCell>(object, "progressMarks");
  // Unlike slots and angles, an element here goes through requireObject and is not silently
  // skipped.
  if (const Json* list = json::optList(object, "annotations")) {
    for (const Json& a : *list) {
      json::requireObject(a, "annotations");
      p.annotations.append(PracticeAnnotation::fromJson(a));
    }
  }
  // A plan that is not an object counts as no plan.
  if (const Json* plan = json::field(object, "trainingPlan"); plan && plan->is_object()) {
    p.trainingPlan = TrainingPlan::fromJson(*plan);
  }
  if (const Json* focus = json::optMap(object, "videoFocus")) p.videoFocus = VideoFocusMap::fromJson(*focus);
  p.motionDatasetPath = json::optString(object, "motionDatasetPath");
  p.motionSourceHash = json::optString(object, "motionSourceHash");
  return p;
}

}  // namespace vantelo
