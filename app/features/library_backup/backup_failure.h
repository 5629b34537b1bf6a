#pragma once

// Short constructors for the backup's exceptions, so that each check reads as one line.

#include "core/errors.h"

namespace vantelo::backup {

[[noreturn]] inline void fail(const char* code, const QString& message) {
  throw LibraryBackupException(QString::fromLatin1(code), message);
}
[[noreturn]] inline void failInvalidBackup(const QString& message) { fail("invalid_backup", message); }
[[noreturn]] inline void failInvalidJournal(const QString& message) { fail("invalid_journal", message); }

}  // namespace vantelo::backup
