#pragma once

// The stored JSON form of a take, as kept in the takes index and written into backups.

#include "core/json/json_io.h"
#include "features/recording/domain/practice_take.h"

namespace vantelo {

class PracticeTakeDto {
 public:
  // Keys in order: id, packId, videoPath, referencePath, createdAt, referenceStartMs,
  // referenceEndMs, referenceSpeed, referenceMirrored, selfieMirrored, alignmentEstimated,
  // alignmentKnown, manualOffsetSec, then alignment only when present.
  static Json encode(const PracticeTake& take);
  // Required: the four paths/ids and createdAt (strings; createdAt ISO-8601, else
  // FormatError("Invalid date format")), referenceStartMs/referenceEndMs (integers),
  // referenceSpeed (number). Optional: referenceMirrored (false), selfieMirrored (true),
  // alignmentEstimated (true), alignmentKnown (true), manualOffsetSec (0). A wrong type fails with
  // a TypeError; "alignment" is read only when it is an object. The take's validation then runs.
  static PracticeTake decode(const Json& object);
};

}  // namespace vantelo
