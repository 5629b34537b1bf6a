/*
 * Turns annotation records into the texts, lists and CSV bytes the sheet needs, and typed editor
 * fields back into a record. The functions keep no state of their own and change none of their
 * arguments: the list functions build new lists. An edit goes through annotationFromEditor, whose
 * record annotationsWithPlaced can put into one source's list; annotationsWithSource then merges
 * such a list back into the whole pack's.
 */
#include "features/practice_annotations/presentation/annotation_sheet_model.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "core/errors.h"

namespace vantelo {

namespace {

// Ten million hours: anything longer is no position of a video.
constexpr double kLongestSeconds = 3.6e10;

std::optional<qint64> secondsToMs(const QString& text) {
  bool ok = false;
  const double seconds = text.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(seconds) || std::abs(seconds) > kLongestSeconds) return std::nullopt;
  return qint64(std::llround(seconds * 1000.0));
}

}  // namespace

// Two decimals drop the last millisecond digit, so the text doesn't round-trip: 12345 ms shows as
// "12.35", which secondsToMs reads as 12350.
QString annotationSeconds(qint64 ms) { return QString::number(double(ms) / 1000.0, 'f', 2); }

QString annotationCardTitle(const PracticeAnnotation& annotation) {
  return annotationKindLabel(annotation.kind()) + QStringLiteral(" · ") + annotation.label();
}

QString annotationCardSubtitle(const PracticeAnnotation& annotation) {
  const QString who = annotation.members().isEmpty() ? QStringLiteral("成员未知")
                                                     : annotation.members().join(QStringLiteral("、"));
  return annotationSeconds(annotation.startMs()) + QStringLiteral("–") + annotationSeconds(annotation.endMs()) +
         QStringLiteral(" 秒 · ") + who;
}

QString memberStatisticsLine(const QString& member, const MemberStatistics& f) {
  return member + QStringLiteral("：C位 ") + annotationSeconds(f.centerMs) + QStringLiteral("秒；独唱 ") +
         annotationSeconds(f.soloMs) + QStringLiteral("秒；说唱 ") + annotationSeconds(f.rapMs) +
         QStringLiteral("秒；合唱 ") + annotationSeconds(f.groupMs) + QStringLiteral("秒；演唱去重 ") +
         annotationSeconds(f.vocalMs) + QStringLiteral("秒；C位且演唱 ") + annotationSeconds(f.intersectionMs) +
         QStringLiteral("秒");
}

QList<PracticeAnnotation> annotationsWithout(const QList<PracticeAnnotation>& entries, const QString& id) {
  QList<PracticeAnnotation> out;
  for (const PracticeAnnotation& a : entries)
    if (a.id() != id) out.append(a);
  return out;
}

QList<PracticeAnnotation> annotationsWithPlaced(const QList<PracticeAnnotation>& entries,
                                                const PracticeAnnotation& annotation) {
  // Removing the old entry first makes this serve both add and edit. An edited entry is appended
  // again, so it ends up behind others with the same start.
  QList<PracticeAnnotation> out = annotationsWithout(entries, annotation.id());
  out.append(annotation);
  std::stable_sort(out.begin(), out.end(),
                   [](const PracticeAnnotation& a, const PracticeAnnotation& b) { return a.startMs() < b.startMs(); });
  return out;
}

QByteArray annotationsCsvFile(const QList<PracticeAnnotation>& entries) {
  return QByteArray("\xEF\xBB\xBF", 3) + annotationsCsv(entries).toUtf8();
}

QString annotationSourceOf(const DancePack& pack) {
  return pack.activeAngleId.value_or(QString::fromLatin1(kPrimaryAnnotationSource));
}

QList<PracticeAnnotation> annotationsOfSource(const DancePack& pack, const QString& sourceId) {
  QList<PracticeAnnotation> out;
  for (const PracticeAnnotation& a : pack.annotations)
    if (a.sourceId() == sourceId) out.append(a);
  return out;
}

// `entries` must be the source's complete list, since stored annotations of that source missing
// from it are dropped. Their own source ids are not checked.
QList<PracticeAnnotation> annotationsWithSource(const DancePack& pack, const QString& sourceId,
                                                const QList<PracticeAnnotation>& entries) {
  QList<PracticeAnnotation> out;
  for (const PracticeAnnotation& a : pack.annotations)
    if (a.sourceId() != sourceId) out.append(a);
  out.append(entries);
  return out;
}

// "A, B，A、" gives A and B: the second A is a repeat and the part after the last separator is
// empty.
QStringList splitAnnotationMembers(const QString& text) {
  static const QRegularExpression separators(QStringLiteral("[,，、]"));
  QStringList out;
  for (const QString& part : text.split(separators)) {
    const QString name = part.trimmed();
    if (!name.isEmpty() && !out.contains(name)) out.append(name);
  }
  return out;
}

AnnotationEditorOutcome annotationFromEditor(const AnnotationEditorFields& fields,
                                             const std::optional<PracticeAnnotation>& existing, const QString& sourceId,
                                             qint64 maxEndMs, qint64 nowMicros) {
  AnnotationEditorOutcome outcome;
  if (fields.label.trimmed().isEmpty()) {
    outcome.labelError = QString::fromUtf8(kAnnotationLabelMissing);
    return outcome;
  }
  const std::optional<qint64> start = secondsToMs(fields.start);
  const std::optional<qint64> end = secondsToMs(fields.end);
  // An end equal to the limit passes: with 10000 ms, "10.00" is accepted and "10.01" refused.
  // Start and end are not compared here.
  if (!start || !end || *end > maxEndMs) {
    outcome.error = QString::fromUtf8(kAnnotationEditorError);
    return outcome;
  }
  const QString id = existing ? existing->id() : QStringLiteral("mark_") + QString::number(nowMicros);
  const QString source = existing ? existing->sourceId() : sourceId;
  try {
    // If the constructor throws, the optional stays empty, so a refused record leaves only the
    // error set. Exceptions other than ArgumentError reach the caller.
    outcome.annotation.emplace(id, fields.kind, *start, *end, fields.label.trimmed(), source,
                               splitAnnotationMembers(fields.members));
  } catch (const ArgumentError&) {
    // The record's own checks refused it; the editor says what to look at.
    outcome.error = QString::fromUtf8(kAnnotationEditorError);
  }
  return outcome;
}

}  // namespace vantelo
