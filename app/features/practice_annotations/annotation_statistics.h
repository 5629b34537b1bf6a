#pragma once

// Figures computed from a pack's annotations: covered time, overlaps, per-member statistics and
// the CSV export. Every figure is in milliseconds of the video itself.

#include <QList>
#include <QMap>
#include <QString>

#include "core/json/json_io.h"
#include "features/practice_annotations/practice_annotation.h"

namespace vantelo {

// A time range in milliseconds of the video.
struct AnnotationRange {
  qint64 startMs = 0;
  qint64 endMs = 0;
  friend bool operator==(const AnnotationRange&, const AnnotationRange&) = default;
};

// The union of the annotations' ranges, sorted by start; touching ranges merge.
QList<AnnotationRange> annotationUnion(const QList<PracticeAnnotation>& annotations);
// Total time covered by the annotations (overlaps counted once).
qint64 annotationDuration(const QList<PracticeAnnotation>& annotations);
// Time covered by both lists.
qint64 annotationIntersection(const QList<PracticeAnnotation>& a, const QList<PracticeAnnotation>& b);

struct MemberStatistics {
  qint64 centerMs = 0;        // in the centre
  qint64 soloMs = 0;          // singing solo
  qint64 rapMs = 0;           // rapping
  qint64 groupMs = 0;         // singing in a group
  qint64 vocalMs = 0;         // any vocal, overlaps counted once
  qint64 intersectionMs = 0;  // in the centre while singing

  // {"centerMs","soloMs","rapMs","groupMs","vocalMs","intersectionMs"}
  Json toJson() const;
  friend bool operator==(const MemberStatistics&, const MemberStatistics&) = default;
};

// Every member named in any annotation, in ascending order, with the figures of the annotations
// that name them (a member named only in notes, sections or movements gets zeros).
QMap<QString, MemberStatistics> memberStatistics(const QList<PracticeAnnotation>& annotations);

// CSV text: a header row "kind","start_ms","end_ms","label","members","provenance","source_id",
// then one row per annotation (members joined by ";" or "unknown", provenance "manual"). Every
// cell is quoted with inner quotes doubled; rows joined by CR LF, no line break after the last.
QString annotationsCsv(const QList<PracticeAnnotation>& annotations);

}  // namespace vantelo
