#pragma once
// Shared helpers of vantelo-cli's command groups.
#include <QString>
#include <QStringList>
#include <exception>
#include <optional>

#include "core/errors.h"

namespace vantelo::cli {

// Removes "--root DIR" from args and returns DIR when it was given.
// Throws ArgumentError when --root has no value.
std::optional<QString> takeRootOption(QStringList& args);

// The library folder the commands work on: DIR of "--root DIR", else the normal storage root,
// with symbolic links resolved (see storageRootOr).
QString libraryRoot(const std::optional<QString>& rootOption);

// Opens the library at `root` (absent: the normal storage root) the way the program's start
// does, before a command reads or changes it: settles an interrupted restore, then removes what
// interrupted work left. Returns the library folder (absolute, normalised, links resolved).
// Throws what the recovery throws (a LibraryBackupException); the command must not run then.
QString openLibrary(const std::optional<QString>& root);

// Writes a line to standard output / standard error as UTF-8.
void printOut(const QString& line);
void printErr(const QString& line);

// Usage failure: prints the message and returns exit status 64.
int usageError(const QString& message);

// Whether the arguments ask for help ("--help" or "-h" anywhere): the command then prints its
// usage and does nothing else.
bool helpRequested(const QStringList& args);
// Prints `usage` on standard output and returns exit status 0.
int printUsage(const QString& usage);

// A failure found by a command itself (a pack that is not there, a file that is missing), with
// the code it is reported under.
class CliError : public VanteloError {
 public:
  CliError(QString code, QString message) : VanteloError(std::move(message)), _code(std::move(code)) {}
  const QString& code() const { return _code; }

 private:
  QString _code;
};

// Every failed command ends the same way: "code: message" on standard error, exit status 2.
constexpr int kFailureStatus = 2;
// The "code: message" line of a failure. Errors that carry a code keep it (the backup's
// "invalid_backup", a busy library's "library_busy", a channel's code, …); the others get the
// code of their kind: "io_error" (file system), "unreadable_index" (stored data of the wrong
// shape), "bad_args", "invalid_state", "failed".
QString failureLine(const std::exception& error);
// Prints failureLine(error) and returns kFailureStatus.
int reportFailure(const std::exception& error);

}  // namespace vantelo::cli
