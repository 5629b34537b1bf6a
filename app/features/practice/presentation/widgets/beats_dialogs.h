#pragma once

// The two small dialogs of the beats flows: the explanation shown when the eight-count loop is
// asked for without a usable grid, and the progress dialog of the tempo analysis, which the
// dancer cannot dismiss.

#include <QString>
#include <QtGlobal>
#include <functional>
#include <qcoro/qcorotask.h>

class QWidget;

namespace vantelo {

// "cancel", "bpm" or "count1"; empty when dismissed.
QCoro::Task<QString> showEightCountIntro(QWidget* context);

// The analysis's progress dialog: `update` shows how far it got (done of total), `close` closes it
// (once; later calls do nothing). Either may be empty.
struct BeatsAnalysisProgress {
  std::function<void()> close;
  std::function<void(qint64 done, qint64 total)> update;
};

// Shows the progress dialog over `context`.
BeatsAnalysisProgress showBeatsAnalysisProgress(QWidget* context);

}  // namespace vantelo
