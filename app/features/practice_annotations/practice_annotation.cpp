/*
 * Builds, checks and stores a single annotation, and maps its kind to and from text. The
 * constructor holds all the rules and throws on the first one broken; fromJson() ends in that
 * constructor, so stored data meets the same rules as typed data. Kinds travel through JSON by
 * name rather than by number, which keeps stored data independent of the enum's order.
 */
#include "features/practice_annotations/practice_annotation.h"

#include "core/errors.h"
#include "core/fs/library_bounds.h"

namespace vantelo {

// These texts are the stored form: changing one makes annotationKindFromName() reject records
// written with the old text.
QString annotationKindName(AnnotationKind kind) {
  switch (kind) {
    case AnnotationKind::note:
      return QStringLiteral("note");
    case AnnotationKind::musicSection:
      return QStringLiteral("musicSection");
    case AnnotationKind::movement:
      return QStringLiteral("movement");
    case AnnotationKind::center:
      return QStringLiteral("center");
    case AnnotationKind::vocalSolo:
      return QStringLiteral("vocalSolo");
    case AnnotationKind::vocalRap:
      return QStringLiteral("vocalRap");
    case AnnotationKind::vocalGroup:
      return QStringLiteral("vocalGroup");
  }
  // Reached just for a value outside the enumerators, for example one cast from an integer.
  return QStringLiteral("note");
}

QString annotationKindLabel(AnnotationKind kind) {
  switch (kind) {
    case AnnotationKind::note:
      return QStringLiteral("动作备注");
    case AnnotationKind::musicSection:
      return QStringLiteral("音乐段落 / Break");
    case AnnotationKind::movement:
      return QStringLiteral("元素 / 难点");
    case AnnotationKind::center:
      return QStringLiteral("C位");
    case AnnotationKind::vocalSolo:
      return QStringLiteral("独唱");
    case AnnotationKind::vocalRap:
      return QStringLiteral("说唱");
    case AnnotationKind::vocalGroup:
      return QStringLiteral("合唱");
  }
  return {};
}

// Searches through annotationKindName(), so both directions share one table. The match is exact:
// "vocalsolo" finds nothing. A kind left out of kAllAnnotationKinds could be written but not read
// back.
std::optional<AnnotationKind> annotationKindFromName(const QString& name) {
  for (AnnotationKind k : kAllAnnotationKinds) {
    if (annotationKindName(k) == name) return k;
  }
  return std::nullopt;
}

bool isVocal(AnnotationKind kind) {
  return kind == AnnotationKind::vocalSolo || kind == AnnotationKind::vocalRap || kind == AnnotationKind::vocalGroup;
}

// The arguments are moved into the fields first, so the checks below must read the fields; the
// moved-from parameters no longer hold the values.
PracticeAnnotation::PracticeAnnotation(QString id, AnnotationKind kind, qint64 startMs, qint64 endMs, QString label,
                                       QString sourceId, QStringList members)
    : _id(std::move(id)),
      _kind(kind),
      _startMs(startMs),
      _endMs(endMs),
      _label(std::move(label)),
      _sourceId(std::move(sourceId)),
      _members(std::move(members)) {
  // A note may mark a single instant: 5000–5000 passes as a note but throws for a centre. The
  // label is tested trimmed yet stored as given, with any outer spaces.
  if (_id.isEmpty() || _sourceId.isEmpty() || _startMs < 0 || _endMs < _startMs || _label.trimmed().isEmpty() ||
      (_endMs == _startMs && _kind != AnnotationKind::note)) {
    throw ArgumentError(QStringLiteral("Invalid annotation bounds or label"));
  }
  // Member lists are a handful of names: a pairwise check beats building a hash set for each of
  // the thousands of annotations an index load constructs.
  for (qsizetype i = 0; i < _members.size(); ++i) {
    const QString& m = _members[i];
    bool repeated = false;
    // Compares with the earlier names and stops at the first match. Names are not trimmed here, so
    // "A" and "A " count as two members.
    for (qsizetype k = 0; k < i && !repeated; ++k) repeated = _members[k] == m;
    if (repeated || m.trimmed().isEmpty()) throw ArgumentError(QStringLiteral("Invalid members"));
  }
  const qsizetype n = _members.size();
  if (_kind == AnnotationKind::center && n > 2) throw ArgumentError(QStringLiteral("At most two centers"));
  if ((_kind == AnnotationKind::vocalSolo || _kind == AnnotationKind::vocalRap) && n > 1) {
    throw ArgumentError(QStringLiteral("Solo/rap attribution must be a single member or unknown"));
  }
  // No members passes, as that means unknown; exactly one contradicts a group.
  if (_kind == AnnotationKind::vocalGroup && n == 1) {
    throw ArgumentError(QStringLiteral("A group needs two members or unknown"));
  }
}

Json PracticeAnnotation::toJson() const {
  Json j = jsonObject(7);
  j["id"] = jsonString(_id);
  j["kind"] = jsonString(annotationKindName(_kind));
  j["startMs"] = _startMs;
  j["endMs"] = _endMs;
  j["label"] = jsonString(_label);
  j["sourceId"] = jsonString(_sourceId);
  Json members = Json::array();
  for (const QString& m : _members) members.push_back(jsonString(m));
  j["members"] = std::move(members);
  return j;
}

// Shape and types are checked here, ranges and member rules in the constructor. Either failure
// leaves as an exception, so no half-read annotation is returned.
PracticeAnnotation PracticeAnnotation::fromJson(const Json& object) {
  json::requireObject(object, "annotation");
  QString id = requireSafeRecordId(json::reqString(object, "id"), "annotation");
  const QString kindName = json::reqString(object, "kind");
  const auto kind = annotationKindFromName(kindName);
  if (!kind) throw ArgumentError(QStringLiteral("No enum value with that name"), QStringLiteral("kind"));
  const qint64 startMs = json::reqInt(object, "startMs");
  const qint64 endMs = json::reqInt(object, "endMs");
  QString label = json::reqString(object, "label");
  // The default stands in for an absent value; an empty string that is read stays empty and is
  // refused by the constructor.
  QString sourceId = json::optString(object, "sourceId").value_or(QStringLiteral("primary"));
  QStringList members;
  if (const Json* list = json::optList(object, "members")) {
    for (const Json& v : *list) members.append(json::asString(v, "members"));
  }
  return PracticeAnnotation(std::move(id), *kind, startMs, endMs, std::move(label), std::move(sourceId),
                            std::move(members));
}

}  // namespace vantelo
