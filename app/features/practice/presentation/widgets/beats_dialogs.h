#pragma once

// The two small dialogs of the beats flows: the explanation shown when the eight-count loop is
// asked for without a usable grid, and the progress dialog of the tempo analysis, which the
// dancer cannot dismiss.

#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

class QWidget;

namespace vantelo {

// "cancel", "bpm" or "count1"; empty when dismissed.
QCoro::Task<QString> showEightCountIntro(QWidget* context);

// Shows the progress dialog over `context`; the answer closes it (once; later calls do nothing).
std::function<void()> showBeatsAnalysisProgress(QWidget* context);

}  // namespace vantelo
