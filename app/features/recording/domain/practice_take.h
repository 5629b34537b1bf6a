#pragma once

// A take: one video the user recorded of themself while following a pack's reference video, and
// where it sits against the reference. Always valid once built.

#include <QString>
#include <optional>

#include "core/time/local_date_time.h"
#include "core/time/recording_alignment.h"
#include "core/time/time_mapping.h"

namespace vantelo {

// Construction arguments of a take (designated initializers in this order).
struct PracticeTakeFields {
  QString id;  // ASCII letters, digits, "_" and "-" only
  QString packId;
  QString videoPath;      // the recorded video
  QString referencePath;  // the reference video that played
  DateTime createdAt;
  qint64 referenceStartMs = 0;  // reference position where recording began
  qint64 referenceEndMs = 0;    // reference position where it ended
  double referenceSpeed = 1.0;  // reference rate during recording
  bool referenceMirrored = false;
  bool selfieMirrored = false;
  bool alignmentEstimated = true;  // carried through, no behaviour depends on it
  bool alignmentKnown = true;      // false: old takes calibrated by hand (mapping is identity)
  double manualOffsetSec = 0.0;    // added to the mapped position
  std::optional<RecordingAlignment> alignment;

  friend bool operator==(const PracticeTakeFields&, const PracticeTakeFields&) = default;
};

// Arguments of PracticeTake::copyWith (designated initializers in this order); everything else,
// the alignment included, is carried over.
struct PracticeTakeChange {
  std::optional<QString> videoPath;
  std::optional<QString> referencePath;
  std::optional<qint64> referenceEndMs;
  std::optional<bool> referenceMirrored;
  std::optional<bool> selfieMirrored;
  std::optional<double> manualOffsetSec;
};

class PracticeTake {
 public:
  // Fails with ArgumentError("Invalid take metadata") unless the id is a non-empty run of
  // [A-Za-z0-9_-], 0 <= referenceStartMs <= referenceEndMs, referenceSpeed is finite and > 0,
  // manualOffsetSec is finite, and an alignment's speed is within 0.001 of referenceSpeed.
  explicit PracticeTake(PracticeTakeFields fields);

  const PracticeTakeFields& fields() const { return _f; }
  const QString& id() const { return _f.id; }
  const QString& packId() const { return _f.packId; }
  const QString& videoPath() const { return _f.videoPath; }
  const QString& referencePath() const { return _f.referencePath; }
  const DateTime& createdAt() const { return _f.createdAt; }
  qint64 referenceStartMs() const { return _f.referenceStartMs; }
  qint64 referenceEndMs() const { return _f.referenceEndMs; }
  double referenceSpeed() const { return _f.referenceSpeed; }
  bool referenceMirrored() const { return _f.referenceMirrored; }
  bool selfieMirrored() const { return _f.selfieMirrored; }
  bool alignmentEstimated() const { return _f.alignmentEstimated; }
  bool alignmentKnown() const { return _f.alignmentKnown; }
  double manualOffsetSec() const { return _f.manualOffsetSec; }
  const std::optional<RecordingAlignment>& alignment() const { return _f.alignment; }

  // The result passes the same validation.
  PracticeTake copyWith(const PracticeTakeChange& change) const;

  // alignment.offsetFor(referenceStartMs × 1000) with an alignment, else 0 (microseconds).
  qint64 automaticOffsetUs() const;
  // offset = automaticOffsetUs + round(−referenceStartMs × 1000 ÷ referenceSpeed) µs,
  // scale = 1 ÷ referenceSpeed.
  TimeMapping mapping() const;
  // The take position, in microseconds, matching the reference position p (milliseconds):
  // mapping().targetTime(p) when alignmentKnown, else p; plus round(manualOffsetSec × 1000) ms.
  // Negative results lie before the take's start.
  qint64 mappedPositionUs(qint64 referencePositionMs) const;
  // The same in whole milliseconds, truncated towards zero.
  qint64 mappedPosition(qint64 referencePositionMs) const;

  // True for a non-empty id of ASCII letters, digits, "_" and "-".
  static bool isValidId(const QString& id);
  // pack id with every character outside [A-Za-z0-9_-] replaced by "_" (legacy and ghost ids).
  static QString sanitizeIdPart(const QString& text);

  friend bool operator==(const PracticeTake&, const PracticeTake&) = default;

 private:
  PracticeTakeFields _f;
};

}  // namespace vantelo
