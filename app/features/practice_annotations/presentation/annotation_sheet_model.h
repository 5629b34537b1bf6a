#pragma once

// What the annotation sheet and its editor show and decide, without widgets: the texts of the
// cards and statistics lines, the lists a save commits, the CSV file's bytes, which annotations
// belong to the video that is shown, and the editor's reading of its fields.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "features/media_library/domain/entities/dance_pack.h"
#include "features/practice_annotations/annotation_statistics.h"
#include "features/practice_annotations/practice_annotation.h"

namespace vantelo {

// The source id of the main video.
inline constexpr char kPrimaryAnnotationSource[] = "primary";
// The CSV file the export suggests.
inline constexpr char kAnnotationsCsvName[] = "vantelo-annotations.csv";
inline constexpr char kAnnotationsCsvType[] = "text/csv";

// Milliseconds as seconds with two decimals ("12.35").
QString annotationSeconds(qint64 ms);
// The kind's label + " · " + the label.
QString annotationCardTitle(const PracticeAnnotation& annotation);
// "start–end 秒 · " + the members joined by "、", or "成员未知".
QString annotationCardSubtitle(const PracticeAnnotation& annotation);
// member + "：C位 x秒；独唱 x秒；说唱 x秒；合唱 x秒；演唱去重 x秒；C位且演唱 x秒".
QString memberStatisticsLine(const QString& member, const MemberStatistics& figures);

// The list without the annotation of `id`.
QList<PracticeAnnotation> annotationsWithout(const QList<PracticeAnnotation>& entries, const QString& id);
// The list without any entry of the annotation's id, plus the annotation, ordered by start (entries
// with the same start keep their order).
QList<PracticeAnnotation> annotationsWithPlaced(const QList<PracticeAnnotation>& entries,
                                                const PracticeAnnotation& annotation);
// The CSV export's bytes: the UTF-8 byte order mark, then the CSV text in UTF-8.
QByteArray annotationsCsvFile(const QList<PracticeAnnotation>& entries);

// The source id of the video a pack shows: its active angle's id, or "primary".
QString annotationSourceOf(const DancePack& pack);
// The pack's annotations of one source, in stored order.
QList<PracticeAnnotation> annotationsOfSource(const DancePack& pack, const QString& sourceId);
// The pack's annotations of the other sources, in their order, followed by `entries`.
QList<PracticeAnnotation> annotationsWithSource(const DancePack& pack, const QString& sourceId,
                                                const QList<PracticeAnnotation>& entries);

// The members text split at ",", "，" or "、": parts trimmed, empty parts dropped, a repeated
// name kept at its first place only.
QStringList splitAnnotationMembers(const QString& text);

// The editor's fields as typed.
struct AnnotationEditorFields {
  AnnotationKind kind = AnnotationKind::note;
  QString label;
  QString start;  // seconds
  QString end;    // seconds
  QString members;
};

// The editor's reading of its fields: the annotation, or what to show under the label field
// (`labelError`) or below the form (`error`).
struct AnnotationEditorOutcome {
  std::optional<PracticeAnnotation> annotation;
  QString labelError;
  QString error;
};

inline constexpr char kAnnotationLabelMissing[] = "请填写名称";
inline constexpr char kAnnotationEditorError[] =
    "检查起止秒数和成员：区间须有效，C位最多两人，独唱/说唱最多一人，合唱至少两人；未知留空。";

// Builds the annotation the editor saves: `existing` keeps its id and source; a new one gets
// "mark_" + `nowMicros` and `sourceId`. The end may not pass `maxEndMs` (the video's length).
AnnotationEditorOutcome annotationFromEditor(const AnnotationEditorFields& fields,
                                             const std::optional<PracticeAnnotation>& existing, const QString& sourceId,
                                             qint64 maxEndMs, qint64 nowMicros);

}  // namespace vantelo
