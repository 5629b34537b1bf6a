/*
 * Turns a list of annotations into covered-time figures and CSV text. Durations rest on
 * annotationUnion(), which reduces ranges that may overlap to sorted, disjoint ones so that no
 * millisecond counts twice. memberStatistics() sorts each member's annotations into groups and
 * measures every group that way, while annotationsCsv() writes the annotations one by one,
 * unmerged and in list order. Nothing is kept between calls.
 */
#include "features/practice_annotations/annotation_statistics.h"

#include <algorithm>
#include <QSet>

namespace vantelo {

// Sorts by start, then sweeps once, so a range can meet just the last merged one. 0–1000,
// 1000–2000 and 3000–4000 become 0–2000 and 3000–4000.
QList<AnnotationRange> annotationUnion(const QList<PracticeAnnotation>& annotations) {
  QList<AnnotationRange> ranges;
  ranges.reserve(annotations.size());
  for (const PracticeAnnotation& a : annotations) ranges.append(AnnotationRange{a.startMs(), a.endMs()});
  std::stable_sort(ranges.begin(), ranges.end(),
                   [](const AnnotationRange& x, const AnnotationRange& y) { return x.startMs < y.startMs; });
  QList<AnnotationRange> merged;
  for (const AnnotationRange& r : ranges) {
    if (!merged.isEmpty() && r.startMs <= merged.last().endMs) {
      // The maximum matters for a nested range: after 0–5000, a range 1000–2000 must not pull the
      // end back to 2000.
      merged.last().endMs = std::max(merged.last().endMs, r.endMs);
    } else {
      merged.append(r);
    }
  }
  return merged;
}

qint64 annotationDuration(const QList<PracticeAnnotation>& annotations) {
  qint64 total = 0;
  for (const AnnotationRange& r : annotationUnion(annotations)) total += r.endMs - r.startMs;
  return total;
}

qint64 annotationIntersection(const QList<PracticeAnnotation>& a, const QList<PracticeAnnotation>& b) {
  // Both unions are sorted and disjoint, so one walk over them visits every overlapping pair.
  const QList<AnnotationRange> u = annotationUnion(a);
  const QList<AnnotationRange> v = annotationUnion(b);
  qint64 total = 0;
  qsizetype i = 0;
  qsizetype j = 0;
  while (i < u.size() && j < v.size()) {
    // Zero or negative when the two ranges don't meet: 0–1000 against 3000–4000 gives -2000, which
    // must not be added.
    const qint64 overlap = std::min(u[i].endMs, v[j].endMs) - std::max(u[i].startMs, v[j].startMs);
    if (overlap > 0) total += overlap;
    // The range that ends first can't reach anything later in the other list, so it is dropped.
    // With equal ends either may go, since the next range on each side starts after that end.
    if (u[i].endMs < v[j].endMs) {
      ++i;
    } else {
      ++j;
    }
  }
  return total;
}

Json MemberStatistics::toJson() const {
  Json j = jsonObject(6);
  j["centerMs"] = centerMs;
  j["soloMs"] = soloMs;
  j["rapMs"] = rapMs;
  j["groupMs"] = groupMs;
  j["vocalMs"] = vocalMs;
  j["intersectionMs"] = intersectionMs;
  return j;
}

QMap<QString, MemberStatistics> memberStatistics(const QList<PracticeAnnotation>& annotations) {
  QSet<QString> names;
  for (const PracticeAnnotation& a : annotations) {
    for (const QString& m : a.members()) names.insert(m);
  }
  QMap<QString, MemberStatistics> out;  // ordered by QString's code-unit comparison
  for (const QString& member : names) {
    QList<PracticeAnnotation> center, solo, rap, group, vocal;
    for (const PracticeAnnotation& a : annotations) {
      if (!a.members().contains(member)) continue;
      switch (a.kind()) {
        case AnnotationKind::center:
          center.append(a);
          break;
        case AnnotationKind::vocalSolo:
          solo.append(a);
          break;
        case AnnotationKind::vocalRap:
          rap.append(a);
          break;
        case AnnotationKind::vocalGroup:
          group.append(a);
          break;
        default:
          break;
      }
      // Collected besides the kind's own list, so a solo and a rap that overlap count once in
      // vocalMs, which can thus be less than soloMs + rapMs + groupMs.
      if (a.isVocal()) vocal.append(a);
    }
    MemberStatistics s;
    s.centerMs = annotationDuration(center);
    s.soloMs = annotationDuration(solo);
    s.rapMs = annotationDuration(rap);
    s.groupMs = annotationDuration(group);
    s.vocalMs = annotationDuration(vocal);
    // Centre 0–10000 and a solo 5000–15000 give 5000.
    s.intersectionMs = annotationIntersection(center, vocal);
    out.insert(member, s);
  }
  return out;
}

namespace {
// Quoting lets a label hold commas, quotes or line breaks without splitting the row: a "b" becomes
// "a ""b""".
QString cell(const QString& text) {
  QString quoted = text;
  quoted.replace(u'"', QStringLiteral("\"\""));
  return u'"' + quoted + u'"';
}
}  // namespace

QString annotationsCsv(const QList<PracticeAnnotation>& annotations) {
  QStringList rows;
  const QStringList header = {QStringLiteral("kind"),     QStringLiteral("start_ms"), QStringLiteral("end_ms"),
                              QStringLiteral("label"),    QStringLiteral("members"),  QStringLiteral("provenance"),
                              QStringLiteral("source_id")};
  QStringList cells;
  for (const QString& h : header) cells.append(cell(h));
  rows.append(cells.join(u','));
  for (const PracticeAnnotation& a : annotations) {
    cells = {cell(annotationKindName(a.kind())),
             cell(QString::number(a.startMs())),
             cell(QString::number(a.endMs())),
             cell(a.label()),
             cell(a.members().isEmpty() ? QStringLiteral("unknown") : a.members().join(u';')),
             cell(QStringLiteral("manual")),
             cell(a.sourceId())};
    rows.append(cells.join(u','));
  }
  return rows.join(QStringLiteral("\r\n"));
}

}  // namespace vantelo
