#pragma once

// Opens the platform's file-open dialog for one video file (the practice screen's "change
// video" and the library's repair of a moved video use it).

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

#include "core/ports/file_dialog_port.h"

namespace vantelo {

// The chosen file (its path may be empty: callers treat that as an unreadable choice), or
// absent when the user cancelled. `dialogs` must outlive the call (null: MissingPluginException);
// `dialogTitle`, when given, titles the dialog.
QCoro::Task<std::optional<PickedFile>> pickPracticeVideo(FileDialogPort* dialogs,
                                                         std::optional<QString> dialogTitle = std::nullopt);

}  // namespace vantelo
