#pragma once

// The blocking bodies of export and estimate; LibraryBackupService runs them on a worker
// inside its exclusive run.

#include <QString>
#include <QtGlobal>

#include "core/async/progress.h"

namespace vantelo::backup {

// Writes the archive of the library at `root` (absolute, normalised) to `target` and returns
// the resolved target path. Nothing named like the partial file remains after a failure.
QString exportLibrary(const QString& root, const QString& target, const ProgressSink& progress = {});

// The size the archive of the library would have now (reads no media content).
qint64 estimateExportSize(const QString& root);

}  // namespace vantelo::backup
