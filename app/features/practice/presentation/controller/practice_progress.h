#pragma once

// The progress marks part of the practice workspace: "练过标记" opens the matrix of slots ×
// speeds, and each tap there cycles one mark (none → practised → passed → none) and writes the
// pack.

#include <QPointer>
#include <functional>
#include <qcoro/qcorotask.h>

#include "features/media_library/domain/entities/dance_pack.h"
#include "features/practice/presentation/controller/practice_workspace.h"
#include "features/practice/presentation/widgets/progress_matrix_sheet.h"

namespace vantelo {

class PracticeProgress : public PracticePart {
  Q_OBJECT

 public:
  using MatrixSheet = std::function<QCoro::Task<void>(QWidget* context, ProgressCycle cycle, DancePack pack)>;

  explicit PracticeProgress(PracticeWorkspace& workspace, QObject* parent = nullptr);

  // Test seam: the sheet that is shown (empty: the real one over the dialog parent).
  void setMatrixSheet(MatrixSheet sheet);

  // Shows the matrix while there is a pack; completes when it closes.
  QCoro::Task<void> openProgressMatrix();
  // Cycles the mark of (slot id, speed), writes the pack and answers it. Fails with the state
  // error "舞段未就绪" before the pack is loaded, and with the write's error (the pack copy is
  // then left as it was).
  QCoro::Task<DancePack> cycleProgressMark(QString slotId, double speed);

  void describe(PracticeState& state) const override;

 private:
  MatrixSheet _sheet;
};

}  // namespace vantelo
