/*
 * Connects the progress matrix sheet with the workspace's pack. openProgressMatrix gives the sheet
 * a pack and a callback; each tap comes back through cycleProgressMark, which writes the changed
 * pack, puts it into the workspace and returns it to the sheet.
 */
#include "features/practice/presentation/controller/practice_progress.h"

#include "core/errors.h"
#include "features/practice/presentation/controller/practice_state.h"

namespace vantelo {

PracticeProgress::PracticeProgress(PracticeWorkspace& workspace, QObject* parent) : PracticePart(workspace, parent) {
  // Installs the default sheet, so _sheet is callable from the start.
  setMatrixSheet({});
}

void PracticeProgress::setMatrixSheet(MatrixSheet sheet) {
  _sheet = sheet ? std::move(sheet) : MatrixSheet([](QWidget* context, ProgressCycle cycle, DancePack pack) {
    return showProgressMatrixSheet(context, std::move(cycle), std::move(pack));
  });
}

void PracticeProgress::describe(PracticeState& state) const {
  const auto& pack = workspace().pack();
  state.progress.markCount = pack ? int(pack->progressMarks.size()) : 0;
}

QCoro::Task<void> PracticeProgress::openProgressMatrix() {
  const auto pack = workspace().pack();
  if (!pack) co_return;
  QPointer<PracticeProgress> self(this);
  // The sheet's taps reach this part only while it still exists.
  ProgressCycle cycle = [self](QString slotId, double speed) -> QCoro::Task<DancePack> {
    if (!self) throw StateError(QStringLiteral("舞段未就绪"));
    return self->cycleProgressMark(std::move(slotId), speed);
  };
  QCoro::Task<void> shown = _sheet(workspace().dialogParent(), std::move(cycle), *pack);
  co_await std::move(shown);
}

QCoro::Task<DancePack> PracticeProgress::cycleProgressMark(QString slotId, double speed) {
  QPointer<PracticeProgress> self(this);
  // Read anew on each call, not taken from the sheet, so a tap builds on the marks that earlier
  // finished taps have written.
  const auto pack = workspace().pack();
  if (!pack || !workspace().canWritePack()) throw StateError(QStringLiteral("舞段未就绪"));
  const DancePack next = pack->cycleProgress(slotId, speed);
  QCoro::Task<void> write = workspace().writePack(next);
  co_await std::move(write);
  // The answer is the written pack whether or not the workspace is still there.
  if (self) {
    // Replaced only after the write: if that throws, this line is not reached and the error goes
    // to the caller.
    workspace().replacePack(next);
    workspace().requestRebuild();
  }
  co_return next;
}

}  // namespace vantelo
