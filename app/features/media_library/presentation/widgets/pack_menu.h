#pragma once

// The card menu of the library: rename, relocate the main video, delete, cancel. Answers the
// chosen word ("rename", "relocate", "delete"), or an empty text for cancel and dismissal.

#include <QString>
#include <qcoro/qcorotask.h>

class QWidget;

namespace vantelo {

QCoro::Task<QString> showPackMenu(QWidget* context);

}  // namespace vantelo
