#pragma once

// A hand-made mark on a time range of one of a pack's videos: a note, a music section, a
// movement element, who stands in the centre, or who sings. Always valid once built.

#include <QString>
#include <QStringList>
#include <optional>

#include "core/json/json_io.h"

namespace vantelo {

// In the order the editor lists them.
enum class AnnotationKind { note, musicSection, movement, center, vocalSolo, vocalRap, vocalGroup };

inline constexpr AnnotationKind kAllAnnotationKinds[] = {
    AnnotationKind::note,      AnnotationKind::musicSection, AnnotationKind::movement,  AnnotationKind::center,
    AnnotationKind::vocalSolo, AnnotationKind::vocalRap,     AnnotationKind::vocalGroup};

// The value's name as stored in JSON and CSV ("vocalSolo").
QString annotationKindName(AnnotationKind kind);
// The label the screens show ("独唱").
QString annotationKindLabel(AnnotationKind kind);
// The kind of a stored name; nothing for any other text.
std::optional<AnnotationKind> annotationKindFromName(const QString& name);
// True for vocalSolo, vocalRap and vocalGroup.
bool isVocal(AnnotationKind kind);

class PracticeAnnotation {
 public:
  // Checks, in this order, failing with ArgumentError and the message shown:
  //  "Invalid annotation bounds or label": empty id or sourceId, startMs < 0, endMs < startMs,
  //     blank label, or endMs == startMs for any kind but note;
  //  "Invalid members": a blank member or a name given twice (names compare exactly);
  //  "At most two centers": a center with more than 2 members;
  //  "Solo/rap attribution must be a single member or unknown": vocalSolo/vocalRap with > 1;
  //  "A group needs two members or unknown": vocalGroup with exactly 1 member.
  PracticeAnnotation(QString id, AnnotationKind kind, qint64 startMs, qint64 endMs, QString label,
                     QString sourceId = QStringLiteral("primary"), QStringList members = {});

  const QString& id() const { return _id; }
  AnnotationKind kind() const { return _kind; }
  qint64 startMs() const { return _startMs; }
  qint64 endMs() const { return _endMs; }
  const QString& label() const { return _label; }
  // "primary" for the main video, else the id of an extra angle.
  const QString& sourceId() const { return _sourceId; }
  // Empty means unknown.
  const QStringList& members() const { return _members; }
  bool isVocal() const { return vantelo::isVocal(_kind); }

  // {"id","kind","startMs","endMs","label","sourceId","members"}
  Json toJson() const;
  // id, kind, label required strings (kind one of the names); startMs, endMs required
  // integers; sourceId optional (default "primary"); members optional list of strings.
  static PracticeAnnotation fromJson(const Json& object);

  friend bool operator==(const PracticeAnnotation&, const PracticeAnnotation&) = default;

 private:
  QString _id;
  AnnotationKind _kind;
  qint64 _startMs;
  qint64 _endMs;
  QString _label;
  QString _sourceId;
  QStringList _members;
};

}  // namespace vantelo
