#pragma once

// The annotations part of the practice workspace: "标注 / 音乐段落 / 成员统计" opens the sheet of
// the annotations of the video that is shown (the main video or the active angle), whose saves
// keep the pack's annotations of the other videos, and whose cards put the primary at their
// start.

#include <QByteArray>
#include <QPointer>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

#include "features/practice/presentation/controller/practice_workspace.h"
#include "features/practice_annotations/presentation/annotation_sheet.h"

namespace vantelo {

// The file-save dialog that writes `bytes` under a suggested name and type; the written path,
// none when cancelled.
using PracticeSaveFile =
    std::function<QCoro::Task<std::optional<QString>>(QString name, QString type, QByteArray bytes)>;

class PracticeAnnotations : public PracticePart {
  Q_OBJECT

 public:
  using Sheet = std::function<QCoro::Task<void>(QWidget* context, AnnotationSheetInput input)>;

  PracticeAnnotations(PracticeWorkspace& workspace, PracticeSaveFile saveFile, QObject* parent = nullptr);

  // Test seam: the sheet that is shown (empty: the real one over the dialog parent).
  void setSheet(Sheet sheet);

  // The opening sequence: stops a countdown and a training run, refuses while recording, pauses,
  // and checks that the primary shows the pack's current video before the sheet opens.
  QCoro::Task<void> openAnnotationSheet();
  // The sheet's save action: the stored pack's annotations of other sources, then `entries`.
  QCoro::Task<void> saveAnnotations(QString sourceId, QList<PracticeAnnotation> entries);
  // The sheet's seek action.
  QCoro::Task<void> seekTo(qint64 ms);

 private:
  PracticeSaveFile _saveFile;
  Sheet _sheet;
};

}  // namespace vantelo
