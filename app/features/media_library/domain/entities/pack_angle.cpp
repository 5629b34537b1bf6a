/*
 * Writes a camera angle to its stored JSON object and reads one back, filling absent keys with
 * defaults.
 */
#include "features/media_library/domain/entities/pack_angle.h"

#include "core/fs/library_bounds.h"
#include "core/time/clock.h"

namespace vantelo {

Json PackAngle::toJson() const {
  Json j = jsonObject(3);
  j["id"] = jsonString(id);
  j["label"] = jsonString(label);
  j["videoPath"] = jsonString(videoPath);
  return j;
}

PackAngle PackAngle::fromJson(const Json& object) {
  json::requireObject(object, "angle");
  PackAngle a;
  // The id generated from the clock when the key is absent passes through the same check as a
  // stored one.
  a.id = requireSafeRecordId(
      json::optString(object, "id").value_or(QStringLiteral("angle_") + QString::number(nowMillis())), "angle");
  a.label = json::optString(object, "label").value_or(QStringLiteral("机位"));
  a.videoPath = json::optString(object, "videoPath").value_or(QString());
  return a;
}

}  // namespace vantelo
