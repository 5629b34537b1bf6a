#pragma once

// "添加人工标注" / "编辑标注": the editor dialog of one annotation — kind, label, start and end in
// seconds of the video, and the members. "保存" closes it with the annotation only when the
// fields make a valid one; otherwise it says what to fix and stays open.

#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

#include "features/practice_annotations/practice_annotation.h"
#include "features/practice_annotations/presentation/annotation_sheet_model.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vantelo {

struct AnnotationEditorInput {
  // The annotation edited; none for a new one.
  std::optional<PracticeAnnotation> existing;
  qint64 defaultPositionMs = 0;  // start and end of a new annotation
  qint64 maxEndMs = 0;           // the video's length
  QString sourceId;
};

class AnnotationEditor : public QWidget {
  Q_OBJECT

 public:
  explicit AnnotationEditor(AnnotationEditorInput input, QWidget* parent = nullptr);

  // Test seam: the clock that names new annotations (microseconds since the epoch).
  void setNowMicros(std::function<qint64()> now) { _nowMicros = std::move(now); }

  // Reads the fields; true (and `result()` set) when they make an annotation, else the error
  // texts are shown.
  bool trySave();
  const std::optional<PracticeAnnotation>& result() const { return _result; }

  QComboBox* kindBox() const { return _kind; }
  QLineEdit* labelField() const { return _label; }
  QLineEdit* startField() const { return _start; }
  QLineEdit* endField() const { return _end; }
  QLineEdit* membersField() const { return _members; }
  QLabel* labelError() const { return _labelError; }
  QLabel* errorText() const { return _error; }

 private:
  AnnotationEditorInput _input;
  std::function<qint64()> _nowMicros;
  std::optional<PracticeAnnotation> _result;
  QComboBox* _kind;
  QLineEdit* _label;
  QLabel* _labelError;
  QLineEdit* _start;
  QLineEdit* _end;
  QLineEdit* _members;
  QLabel* _error;
};

// Shows the editor in a VaDialog (width 520) over `context`; the annotation, or none when
// cancelled.
QCoro::Task<std::optional<PracticeAnnotation>> showAnnotationEditor(QWidget* context, AnnotationEditorInput input);

}  // namespace vantelo
