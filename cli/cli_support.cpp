/*
 * Gives the command groups one way to choose and open a library, print lines and end with a
 * status. openLibrary resolves the folder and waits for the recovery of interrupted work before a
 * command touches the data. Failures travel as exceptions to reportFailure, which has failureLine
 * choose the code and prints the result on standard error. Usage errors take a separate path with
 * their own status, so a script can tell a wrong call from a failed one.
 */
#include "cli_support.h"

#include "cli_await.h"
#include "core/errors.h"
#include "core/fs/library_lock.h"
#include "features/library_backup/library_backup_service.h"
#include "infrastructure/storage/storage_root.h"

#include <cstdio>
#include <cstring>

namespace vantelo::cli {

// Both entries are removed, so callers can check the remaining arguments by position: `--root /d
// list` returns `/d` and leaves `list`. On the error args stays unchanged.
std::optional<QString> takeRootOption(QStringList& args) {
  const int at = args.indexOf(QStringLiteral("--root"));
  if (at < 0) return std::nullopt;
  if (at + 1 >= args.size()) throw ArgumentError("--root needs a folder");
  QString root = args.at(at + 1);
  args.remove(at, 2);
  return root;
}

QString libraryRoot(const std::optional<QString>& rootOption) { return storageRootOr(rootOption.value_or(QString())); }

QString openLibrary(const std::optional<QString>& root) {
  const QString folder = libraryRoot(root);
  LibraryBackupService service(folder);
  // Blocks until the recovery ends; if it throws, the folder is never returned and the caller
  // cannot go on.
  awaitTask(service.settleInterruptedWork());
  return folder;
}

void printOut(const QString& line) {
  const QByteArray bytes = line.toUtf8();
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
  std::fputc('\n', stdout);
}

void printErr(const QString& line) {
  const QByteArray bytes = line.toUtf8();
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
  std::fputc('\n', stderr);
}

int usageError(const QString& message) {
  printErr(message);
  return 64;
}

bool helpRequested(const QStringList& args) {
  return args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"));
}

int printUsage(const QString& usage) {
  printOut(usage);
  return 0;
}

namespace {

// Appends the path and the system's reason only when they are set, giving for example
// `message：/a/b（No such file or directory）`.
QString fileSystemMessage(const FileSystemError& error) {
  QString out = error.message();
  if (!error.path().isEmpty()) out += QStringLiteral("：") + error.path();
  if (error.osError() != 0)
    out += QStringLiteral("（") + QString::fromLocal8Bit(std::strerror(error.osError())) + u'）';
  return out;
}

QString line(const QString& code, const QString& message) { return code + QStringLiteral(": ") + message; }

}  // namespace

// The first matching type decides, so an error class derived from another one listed here has to
// be tested before its base. The pointer form of dynamic_cast yields null on a mismatch instead of
// throwing.
QString failureLine(const std::exception& error) {
  if (auto* e = dynamic_cast<const CliError*>(&error)) return line(e->code(), e->message());
  if (auto* e = dynamic_cast<const LibraryBusyError*>(&error)) return line(e->code(), e->message());
  if (auto* e = dynamic_cast<const LibraryBackupException*>(&error)) return line(e->code(), e->message());
  if (auto* e = dynamic_cast<const StorageRootError*>(&error)) return line(e->code(), e->message());
  if (auto* e = dynamic_cast<const PlatformException*>(&error)) return line(e->code(), e->message());
  if (auto* e = dynamic_cast<const FileSystemError*>(&error))
    return line(QStringLiteral("io_error"), fileSystemMessage(*e));
  if (auto* e = dynamic_cast<const FormatError*>(&error)) return line(QStringLiteral("unreadable_index"), e->message());
  if (auto* e = dynamic_cast<const TypeError*>(&error)) return line(QStringLiteral("unreadable_index"), e->message());
  if (auto* e = dynamic_cast<const ArgumentError*>(&error)) return line(QStringLiteral("bad_args"), e->message());
  if (auto* e = dynamic_cast<const StateError*>(&error)) return line(QStringLiteral("invalid_state"), e->message());
  // A new error type with its own code ends up here, and loses that code, unless it or a base of
  // it is tested above.
  return line(QStringLiteral("failed"), errorText(error));
}

int reportFailure(const std::exception& error) {
  printErr(failureLine(error));
  return kFailureStatus;
}

}  // namespace vantelo::cli
