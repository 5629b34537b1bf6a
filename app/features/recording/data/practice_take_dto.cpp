/*
 * Turns a take into the JSON object that is stored for it, and back. Decoding collects the values
 * in a plain PracticeTakeFields and builds the take as its last step, so stored data meets the
 * same validation as a new take. The first value that fails ends the decode with an exception, and
 * no partly filled take gets out.
 */
#include "features/recording/data/practice_take_dto.h"

#include "core/errors.h"
#include "core/fs/library_bounds.h"

namespace vantelo {

Json PracticeTakeDto::encode(const PracticeTake& t) {
  Json j = jsonObject(14);
  j["id"] = jsonString(t.id());
  j["packId"] = jsonString(t.packId());
  j["videoPath"] = jsonString(t.videoPath());
  j["referencePath"] = jsonString(t.referencePath());
  j["createdAt"] = jsonString(t.createdAt().toIso8601());
  j["referenceStartMs"] = t.referenceStartMs();
  j["referenceEndMs"] = t.referenceEndMs();
  j["referenceSpeed"] = t.referenceSpeed();
  j["referenceMirrored"] = t.referenceMirrored();
  j["selfieMirrored"] = t.selfieMirrored();
  j["alignmentEstimated"] = t.alignmentEstimated();
  j["alignmentKnown"] = t.alignmentKnown();
  j["manualOffsetSec"] = t.manualOffsetSec();
  // No alignment is stored as a missing key, never as null.
  if (t.alignment()) j["alignment"] = t.alignment()->toJson();
  return j;
}

PracticeTake PracticeTakeDto::decode(const Json& object) {
  json::requireObject(object, "take");
  PracticeTakeFields f;
  f.id = requireSafeRecordId(json::reqString(object, "id"), "take");
  f.packId = json::reqString(object, "packId");
  f.videoPath = json::reqString(object, "videoPath");
  f.referencePath = json::reqString(object, "referencePath");
  const QString created = json::reqString(object, "createdAt");
  const auto createdAt = DateTime::tryParse(created);
  if (!createdAt) throw FormatError(QStringLiteral("Invalid date format"));
  f.createdAt = *createdAt;
  f.referenceStartMs = json::reqInt(object, "referenceStartMs");
  f.referenceEndMs = json::reqInt(object, "referenceEndMs");
  f.referenceSpeed = json::reqNumber(object, "referenceSpeed");
  f.referenceMirrored = json::optBool(object, "referenceMirrored").value_or(false);
  // The default differs from PracticeTakeFields, where this flag starts as false: an object
  // without the key decodes to true.
  f.selfieMirrored = json::optBool(object, "selfieMirrored").value_or(true);
  f.alignmentEstimated = json::optBool(object, "alignmentEstimated").value_or(true);
  f.alignmentKnown = json::optBool(object, "alignmentKnown").value_or(true);
  f.manualOffsetSec = json::optNumber(object, "manualOffsetSec").value_or(0.0);
  if (const Json* a = json::field(object, "alignment"); a && a->is_object()) {
    // An alignment that parses can still be refused by the constructor below: with referenceSpeed
    // 1.0, one made for 0.5 fails the 0.001 tolerance.
    f.alignment = RecordingAlignment::fromJson(*a);
  }
  return PracticeTake(std::move(f));
}

}  // namespace vantelo
