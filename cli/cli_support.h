#pragma once
// Shared helpers of vantelo-cli's command groups.
#include <QString>
#include <QStringList>
#include <optional>

namespace vantelo::cli {

// Removes "--root DIR" from args and returns DIR when it was given.
// Throws ArgumentError when --root has no value.
std::optional<QString> takeRootOption(QStringList& args);

// Opens the library at `root` (absent: the normal storage root) the way the program's start
// does, before a command reads or changes it: settles an interrupted restore, then removes what
// interrupted work left. Returns the library folder (absolute, normalised). Throws what the
// recovery throws (a LibraryBackupException); the command must not run then.
QString openLibrary(const std::optional<QString>& root);

// Writes a line to standard output / standard error as UTF-8.
void printOut(const QString& line);
void printErr(const QString& line);

// Usage failure: prints the message and returns exit status 64.
int usageError(const QString& message);

}  // namespace vantelo::cli
