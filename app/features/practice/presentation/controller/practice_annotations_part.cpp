/*
 * Hands the annotation sheet a snapshot of the shown source's notes, together with save and seek
 * callbacks that lead back into this part. The source id is fixed when the sheet opens, so a later
 * save is still filed under that source even if another angle has become active. The part can be
 * destroyed while a coroutine is suspended, so a QPointer is checked after an await before members
 * are used again.
 */
#include "features/practice/presentation/controller/practice_annotations_part.h"

#include "core/errors.h"
#include "core/logging.h"
#include "core/ports/media_player_controller.h"
#include "features/practice_annotations/presentation/annotation_sheet_model.h"

namespace vantelo {

PracticeAnnotations::PracticeAnnotations(PracticeWorkspace& workspace, PracticeSaveFile saveFile, QObject* parent)
    : PracticePart(workspace, parent), _saveFile(std::move(saveFile)) {
  // An empty argument selects the default sheet, so _sheet is callable from construction on.
  setSheet({});
}

void PracticeAnnotations::setSheet(Sheet sheet) {
  _sheet = sheet ? std::move(sheet) : Sheet([](QWidget* context, AnnotationSheetInput input) {
    return showAnnotationSheet(context, std::move(input));
  });
}

QCoro::Task<void> PracticeAnnotations::openAnnotationSheet() {
  QPointer<PracticeAnnotations> self(this);
  workspace().cancelPreparation();
  workspace().cancelTraining();
  if (workspace().recordingActive()) co_return;
  if (MediaPlayerController* primary = workspace().primary()) {
    try {
      QCoro::Task<void> pause = primary->pause();
      co_await std::move(pause);
    } catch (...) {
      // The sheet opens over a player that may still run; the notes do not depend on it.
      logCaught(lcPractice, "pausing before the annotations");
    }
    if (!self) co_return;  // the workspace closed while pausing
  }
  // Read after the pause, because the pack may have changed during that wait.
  const std::optional<DancePack> pack = workspace().pack();
  if (!pack || !workspace().canWritePack()) co_return;
  // Position and duration below come from the primary; with another video loaded they would not
  // fit this source's notes.
  if (workspace().currentReferencePath() != pack->activeVideoPath()) {
    workspace().flash(QStringLiteral("请先切回当前示范视频再添加标注"));
    co_return;
  }
  const QString sourceId = annotationSourceOf(*pack);
  AnnotationSheetInput input;
  input.annotations = annotationsOfSource(*pack, sourceId);
  input.durationMs = workspace().primaryDurationMs();
  input.positionMs = workspace().primaryPositionMs();
  input.sourceId = sourceId;
  // This lambda is no coroutine: its throw leaves the call itself, not the returned task.
  input.save = [self, sourceId](QList<PracticeAnnotation> entries) -> QCoro::Task<void> {
    if (!self) throw StateError(QStringLiteral("舞段未就绪"));
    return self->saveAnnotations(sourceId, std::move(entries));
  };
  input.seek = [self](qint64 ms) -> QCoro::Task<void> {
    if (!self) throw StateError(QStringLiteral("舞段未就绪"));
    return self->seekTo(ms);
  };
  input.saveFile = _saveFile;
  QCoro::Task<void> shown = _sheet(workspace().dialogParent(), std::move(input));
  co_await std::move(shown);
}

QCoro::Task<void> PracticeAnnotations::saveAnnotations(QString sourceId, QList<PracticeAnnotation> entries) {
  QPointer<PracticeAnnotations> self(this);
  const std::optional<DancePack> stored = workspace().storedPack();
  if (!stored || !workspace().canWritePack()) throw StateError(QStringLiteral("舞段未就绪"));
  // Merges into the stored pack, not the workspace's copy.
  const DancePack next = stored->copyWith({.annotations = annotationsWithSource(*stored, sourceId, entries)});
  QCoro::Task<void> write = workspace().writePack(next);
  co_await std::move(write);
  if (!self) co_return;  // the workspace closed while writing; the pack is stored
  // Runs only after the write succeeded; a failed write throws past this and leaves the
  // workspace's copy as it was.
  workspace().replacePack(next);
  workspace().requestRebuild();
}

QCoro::Task<void> PracticeAnnotations::seekTo(qint64 ms) {
  QPointer<PracticeAnnotations> self(this);
  MediaPlayerController* primary = workspace().primary();
  if (!primary) co_return;
  // Unlike when opening the sheet, a failed pause reaches the caller and the seek is skipped.
  QCoro::Task<void> pause = primary->pause();
  co_await std::move(pause);
  if (!self) co_return;  // closed while pausing
  QCoro::Task<void> seek = workspace().seekReference(ms);
  co_await std::move(seek);
}

}  // namespace vantelo
