#pragma once

#include <QString>

namespace vantelo {

// Result of LibraryBackupService::exportTo: the archive file written.
struct BackupExportResult {
  QString file;
};

// Result of LibraryBackupService::restore: success is the absence of an error.
struct RestoreResult {};

}  // namespace vantelo
